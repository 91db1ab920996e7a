#include "ThreadView.h"

#include "RunFolder.h"

#include "platform/win/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* kRecordPrefix = "threads.";
// A process that makes the record anew holds it alone for a few calls. One that finds it so looks again
// a millisecond later, and gives up after this many looks: only a holder that keeps it alone for good,
// which no process of the layer does, makes it wait so long.
constexpr int kLooks = 5000;

void Nap()
{
    const timespec millisecond {0, 1000000};
    nanosleep(&millisecond, nullptr);
}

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

// A lock over the whole record, of this descriptor's open file alone: F_RDLCK while a process of the
// recorded view runs, F_WRLCK while one makes the record anew.
bool Lock(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Where the host keeps no locks on the machine's file system (an NFS mount whose lock service is down),
// the record binds as first made, as it did before processes held it.
bool NoLocksHere(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

bool Hold(int fd) { return Lock(fd, F_RDLCK) || NoLocksHere(errno); }

// The kind of lock another holds that keeps the one asked for off; F_UNLCK where none does any more.
short LockInTheWay(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &range) == 0 ? range.l_type : F_UNLCK;
}

// No thread of an earlier boot runs, whatever its record said.
void RemoveEarlierBoots(const CRunFolder& run, const std::string& name)
{
    for (const std::string& other : run.Names())
        if (other.rfind(kRecordPrefix, 0) == 0 && other != name)
            run.Remove(other);
}

// This boot's record, held: made from the own view where there is none, or where nobody holds the record
// of another view. -1 with the last error set; where a process of the recorded view runs,
// ERROR_NOT_SUPPORTED and the record's text in refusedBy.
int HoldRecord(const CRunFolder& run, const std::string& name, const std::string& own,
               std::optional<std::string>& refusedBy)
{
    for (int look = 0; look < kLooks; ++look) {
        const int fd = run.OpenFile(name, true, RunWriters::Shared);
        if (fd < 0) {
            if (GetLastError() != ERROR_FILE_NOT_FOUND)
                return -1;
            RemoveEarlierBoots(run, name);
            const int made = run.PutSharedFile(name, own, false, Hold);
            if (made >= 0 || errno != EEXIST)
                return made;
            continue;
        }
        const std::string recorded = ReadSmallFile(fd);
        if (!IsView(recorded)) {
            // spoilt by the machine's user, who can write it: it names no view to keep, and is made again
            run.RemoveIfFileAt(fd, name);
            close(fd);
            continue;
        }
        const short wanted = recorded == own ? F_RDLCK : F_WRLCK;
        if (wanted == F_RDLCK ? Hold(fd) : Lock(fd, wanted)) {
            // What was opened may have been made anew since: that file holds nobody.
            if (!run.IsFileAt(fd, name)) {
                close(fd);
                continue;
            }
            if (wanted == F_RDLCK)
                return fd;
            // The new record is in place before the old one is let go, so nobody finds neither.
            const int made = run.PutSharedFile(name, own, true, Hold);
            close(fd);
            return made;
        }
        const int error = errno;
        const bool othersLock = error == EAGAIN || error == EACCES;
        // without locks the record binds as first made, as though a process of its view held it
        const short inTheWay = othersLock ? LockInTheWay(fd, wanted) : F_RDLCK;
        const bool current = run.IsFileAt(fd, name);
        close(fd);
        if (!othersLock && !NoLocksHere(error)) {
            errno = error;
            SetLastErrorFromErrno();
            return -1;
        }
        if (inTheWay == F_RDLCK && current) {
            refusedBy = recorded;
            SetLastError(ERROR_NOT_SUPPORTED);
            return -1;
        }
        // being made anew by another process, which takes a few calls
        if (inTheWay == F_WRLCK)
            Nap();
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    return -1;
}

// A record this process holds, of the run/ folder at that path.
struct HeldRecord {
    std::string folder;
    int fd;
};

// Lets go of the records whose names are gone, as with the machine they were of: they hold nothing, and
// a machine made anew at the same path is looked at anew.
void ForgetRemoved(std::vector<HeldRecord>& held)
{
    for (auto record = held.begin(); record != held.end();) {
        struct stat st {};
        if (fstat(record->fd, &st) == 0 && st.st_nlink > 0) {
            ++record;
            continue;
        }
        close(record->fd);
        record = held.erase(record);
    }
}

} // namespace

bool SharesMachinesThreadView()
{
    static std::mutex mutex;
    static pid_t seenBy = 0;
    static std::string own, boot;
    static std::vector<HeldRecord> held;
    const std::string folder = RunFolder();
    const std::lock_guard<std::mutex> lock(mutex);
    if (seenBy != getpid()) {
        // A forked child may have been given other namespaces than its parent: it sees anew, and keeps
        // none of the records its parent held for the parent's view.
        seenBy = getpid();
        own = OwnView();
        boot = BootId();
        for (const HeldRecord& record : held)
            close(record.fd);
        held.clear();
    }
    ForgetRemoved(held);
    if (std::any_of(held.begin(), held.end(), [&](const HeldRecord& record) { return record.folder == folder; }))
        return true;
    if (boot.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const CRunFolder run = OpenRunFolder();
    if (!run.IsOpen())
        return false;
    std::optional<std::string> recorded;
    const int fd = HoldRecord(run, kRecordPrefix + boot, own, recorded);
    if (fd >= 0) {
        held.push_back({folder, fd});
        return true;
    }
    if (recorded) {
        static std::once_flag told;
        std::call_once(told, [&] {
            std::fprintf(stderr,
                         "Mutexes are refused while the machine's processes of other namespaces run: they see "
                         "the host's threads in %.64s, this process in %s\n",
                         recorded->c_str(), own.c_str());
        });
    }
    return false;
}

} // namespace platform
