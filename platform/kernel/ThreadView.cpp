#include "ThreadView.h"

#include "RunFolder.h"

#include "platform/win/Errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kRecordPrefix = "threads.";

std::string ReadSmallFile(int fd)
{
    char buffer[256];
    ssize_t got;
    do
        got = pread(fd, buffer, sizeof(buffer), 0);
    while (got < 0 && errno == EINTR);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// The namespaces' names as the host gives them ("pid:[4026531836]"); a host without time namespaces
// has one time for all.
std::string OwnView()
{
    std::string view;
    for (const char* path : {"/proc/self/ns/pid", "/proc/self/ns/time"}) {
        char name[64] {};
        const ssize_t length = readlink(path, name, sizeof(name) - 1);
        if (!view.empty())
            view += ' ';
        view += length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string("one");
    }
    return view;
}

std::string BootId()
{
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string id = ReadSmallFile(fd);
    close(fd);
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id.find('/') == std::string::npos ? id : std::string();
}

// Whether a record reads as a view ("pid:[N] time:[N]", "one" for a namespace the host lacks).
bool IsView(const std::string& text)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return false;
    const auto isName = [](const std::string& name, const char* kind) {
        const std::string prefix = std::string(kind) + ":[";
        return name == "one" || (name.size() > prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 &&
                                 name.back() == ']' &&
                                 name.find_first_not_of("0123456789", prefix.size()) == name.size() - 1);
    };
    return isName(text.substr(0, blank), "pid") && isName(text.substr(blank + 1), "time");
}

// The record of this boot, made from the own view where there is none; none with the last error set.
std::optional<std::string> RecordedView(const CRunFolder& run, const std::string& name, const std::string& own)
{
    for (int tries = 0; tries < 2; ++tries) {
        const int fd = run.OpenFile(name, false, RunWriters::Shared);
        if (fd >= 0) {
            const std::string recorded = ReadSmallFile(fd);
            close(fd);
            if (IsView(recorded))
                return recorded;
            // spoilt by the machine's user, who can write it: it tells nothing, and is made again
            run.Remove(name);
        } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            // the first of this boot: no thread of an earlier boot runs, whatever its record said
            for (const std::string& other : run.Names())
                if (other.rfind(kRecordPrefix, 0) == 0 && other != name)
                    run.Remove(other);
        } else {
            return std::nullopt;
        }
        const int made = run.PutSharedFile(name, own);
        if (made >= 0) {
            close(made);
            return own;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    return std::nullopt;
}

} // namespace

bool SharesMachinesThreadView()
{
    // A forked child may have been given other namespaces than its parent: it sees anew.
    static pid_t seenBy = 0;
    static std::string own, boot;
    // A process keeps to the run/ folders it checked; a machine root that a process of another view
    // makes anew under the same path meanwhile is no case of the machine's processes.
    static std::string checked;
    static std::mutex mutex;
    const std::string folder = RunFolder();
    std::string view, bootId;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (seenBy != getpid()) {
            seenBy = getpid();
            own = OwnView();
            boot = BootId();
            checked.clear();
        }
        if (!checked.empty() && checked == folder)
            return true;
        view = own;
        bootId = boot;
    }
    if (bootId.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const CRunFolder run = OpenRunFolder();
    if (!run.IsOpen())
        return false;
    const std::optional<std::string> recorded = RecordedView(run, kRecordPrefix + bootId, view);
    if (!recorded)
        return false;
    if (*recorded != view) {
        static std::once_flag told;
        std::call_once(told, [&] {
            std::fprintf(stderr,
                         "Mutexes are refused: the machine's processes see the host's threads in other "
                         "namespaces (%.64s), this process in %s\n",
                         recorded->c_str(), view.c_str());
        });
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    checked = folder;
    return true;
}

} // namespace platform
