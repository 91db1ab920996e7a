#include "support/SmallDisk.h"

#include "support/ForkedChild.h"

#include "platform/Machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

bool OnSmallDisk(const std::string& folder, const std::function<void(const DiskCheck& check)>& body, size_t bytes)
{
    // The disk keeps the rights of the folder it covers: a tmpfs is open to all by default, which an
    // elevated machine refuses.
    struct stat covered {};
    if (stat(folder.c_str(), &covered) != 0) {
        ADD_FAILURE() << "no folder " << folder;
        return false;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(covered.st_mode & 07777));
    const std::string options = "size=" + std::to_string(bytes) + ",mode=" + mode;
    const auto enter = [&] {
        if (!EnterOwnMounts() || mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        // The layer holds the machine root as this process's mounts showed it before.
        platform::ReloadMachine();
        return true;
    };
    return InForkedChild(enter, body,
                         "no small file system can be mounted here (needs mount and user namespaces), so a full "
                         "disk cannot be made");
}

void FillDisk(const std::string& folder)
{
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    static const char block[4096] = {};
    while (write(fd, block, sizeof(block)) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
}

} // namespace testing_support
