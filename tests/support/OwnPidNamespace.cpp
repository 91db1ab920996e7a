#include "support/OwnPidNamespace.h"

#include "support/WaitUntil.h"

#include "platform/Machine.h"

#include <cerrno>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The namespace's first process runs on as the caller; its parent only passes its end on.
bool EnterOwnPidNamespace()
{
    if (!EnterOwnMounts() || unshare(CLONE_NEWPID) != 0)
        return false;
    const pid_t first = fork();
    if (first < 0)
        return false;
    if (first > 0) {
        int status = 0;
        while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return false;
    platform::ReloadMachine();
    return true;
}

} // namespace

bool InOwnPidNamespace(const std::function<void(const ChildCheck& check)>& body)
{
    return InForkedChild(EnterOwnPidNamespace, body,
                         "no process-id namespace can be made here (needs root, or user namespaces)");
}

bool HandOutNext(pid_t id)
{
    // A joined thread's id stays taken until the host has let the thread go, which /proc shows.
    const std::string entry = "/proc/" + std::to_string(id);
    if (!WaitUntil([&] { return access(entry.c_str(), F_OK) != 0 && errno == ENOENT; }))
        return false;
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << id - 1;
    return static_cast<bool>(last.flush());
}

} // namespace testing_support
