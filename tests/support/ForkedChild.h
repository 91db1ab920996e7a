// A forked child of the test's own, whose checks fail the test: for a body that needs mounts or
// namespaces of its own, which nothing of the test's process or the host sees.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// One check of the child's: a failed one fails the test with what it says.
using ChildCheck = std::function<void(bool ok, const char* what)>;

// Runs body in a forked child once enter, run in that child, made the child's place; the child's
// failed checks fail the test. Where enter fails the test is skipped with whyNot. A skip here returns
// only from this call: whether the body ran is returned, and a caller that got false returns at once.
bool InForkedChild(const std::function<bool()>& enter, const std::function<void(const ChildCheck& check)>& body,
                   const std::string& whyNot);

// Gives the calling (single-threaded, forked) process mounts of its own, nothing of which reaches the
// host; as a user other than root, in a user namespace of its own where it is root.
bool EnterOwnMounts();

} // namespace testing_support
