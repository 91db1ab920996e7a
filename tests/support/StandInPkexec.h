// A stand-in for pkexec, which no test may ask the host's own: a script laid over /usr/bin in the
// mounts of a forked child of the test's own (see SmallDisk.h), where the test's body runs and
// whatever it starts finds the stand-in. Nothing of it reaches the host.
#pragma once

#include "support/SmallDisk.h"

#include <functional>
#include <string>

namespace testing_support {

// Runs body with the script as /usr/bin/pkexec; folder (made here) holds the script. Skips where the
// test does not run as root, and as OnSmallDisk skips; returns, as it does, whether the body ran: a
// caller that got false returns.
bool WithStandInPkexec(const std::string& folder, const std::string& script,
                       const std::function<void(const DiskCheck& check)>& body);

} // namespace testing_support
