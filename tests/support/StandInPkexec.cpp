#include "support/StandInPkexec.h"

#include "platform/Machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

bool WithStandInPkexec(const std::string& folder, const std::string& script,
                       const std::function<void(const DiskCheck& check)>& body)
{
    if (geteuid() != 0) {
        // The child would be root of a user namespace alone, where no folder of the host's is root's:
        // the layer's check of what root hands pkexec refuses everything there.
        [] { GTEST_SKIP() << "a stand-in pkexec needs root: root of a user namespace has no program of root's"; }();
        return false;
    }
    std::filesystem::create_directories(folder);
    return OnSmallDisk(folder, [&](const DiskCheck& check) {
        const std::string upper = folder + "/upper", work = folder + "/work",
                          options = "lowerdir=/usr/bin,upperdir=" + upper + ",workdir=" + work;
        const auto written = [&] {
            std::ofstream file(upper + "/pkexec");
            file << script;
            file.close();
            return !file.fail() && chmod((upper + "/pkexec").c_str(), 0755) == 0;
        };
        const bool laid = mkdir(upper.c_str(), 0755) == 0 && mkdir(work.c_str(), 0700) == 0 && written() &&
                          mount("overlay", "/usr/bin", "overlay", 0, options.c_str()) == 0;
        check(laid, "a stand-in pkexec over /usr/bin");
        if (!laid)
            return;
        platform::ReloadMachine();
        body(check);
    });
}

} // namespace testing_support
