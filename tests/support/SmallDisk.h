// A full disk for tests: a small file system of the test's own, mounted in a forked child that has
// mounts of its own (nothing of them reaches the host), and filled to its last byte.
#pragma once

#include "support/ForkedChild.h"

#include <cstddef>
#include <functional>
#include <string>

namespace testing_support {

using DiskCheck = ChildCheck;

// Runs body in a forked child with a small file system (of 1 MiB unless bytes says otherwise)
// mounted at folder, which must exist; the child's failed checks fail the test. Programs the body
// starts see the same file system. Skips the test where no file system can be mounted (it needs
// root, or mount and user namespaces). A skip here returns only from this call: whether the body ran
// is returned, and a caller that got false returns at once (`if (!OnSmallDisk(...)) return;`), so
// that nothing after it checks what the body never made.
bool OnSmallDisk(const std::string& folder, const std::function<void(const DiskCheck& check)>& body,
                 size_t bytes = 1 << 20);

// Fills the file system of folder to its last byte, with the file "filler" in that folder.
void FillDisk(const std::string& folder);

} // namespace testing_support
