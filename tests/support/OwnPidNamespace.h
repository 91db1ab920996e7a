// A process-id namespace of the test's own, with its /proc: its processes and threads are numbered
// apart from the host's, from 1, and its ids can be handed out again at will.
#pragma once

#include "support/ForkedChild.h"

#include <functional>

namespace testing_support {

// Runs body in the first process of a new process-id namespace, in mounts of its own where that
// namespace's /proc is mounted. Skips where no such namespace can be made (it needs root, or user
// namespaces), and returns as InForkedChild does.
bool InOwnPidNamespace(const std::function<void(const ChildCheck& check)>& body);

// Makes the next process or thread of the calling process's namespace get the id, once no thread has
// it; false where the host does not let this process choose.
bool HandOutNext(pid_t id);

} // namespace testing_support
