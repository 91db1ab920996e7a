// A network of the test's own where no name ever resolves: a child process in network and mount
// namespaces of its own, whose only name server listens on the loopback and never answers. What
// a transfer does while its name resolves is seen there, with no network and no name server of
// the host touched.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct SilentResolverRun {
    bool ran = false;      // false: no such network can be made here (why says why)
    std::string failure;   // what the body found wrong; empty when all held
    std::string why;
};

// Runs body in the child with the name server's socket, where the queries arrive; its result is
// the failure it found ("" when none). The child is killed
// when it has not ended within the patience of a test.
SilentResolverRun WithSilentResolver(const std::function<std::string(int nameServer)>& body);

} // namespace testing_support
