#include "MachineRoot.h"

#include "NameChangers.h"

#include "platform/Machine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int kMostLinks = 40;

// For the calling thread only, while it lives: the file-system identity of the user a missing root
// is made for.
class MakingAs {
public:
    MakingAs(uid_t uid, gid_t gid) : wanted_(uid != 0)
    {
        if (!wanted_)
            return;
        oldGid_ = static_cast<gid_t>(setfsgid(gid));
        oldUid_ = static_cast<uid_t>(setfsuid(uid));
    }
    ~MakingAs()
    {
        if (!wanted_)
            return;
        setfsuid(oldUid_);
        setfsgid(oldGid_);
    }
    MakingAs(const MakingAs&) = delete;
    MakingAs& operator=(const MakingAs&) = delete;

private:
    bool wanted_;
    uid_t oldUid_ = 0;
    gid_t oldGid_ = 0;
};

enum class Making {
    Never,         // a missing root is left missing
    InOthersOnly,  // made only where the folder it goes in is another user's
    Always,
};

struct Walked {
    int fd = -1;         // the root held; -1 when missing or not reached (error tells)
    int error = 0;
    struct stat status {};
};

// Walks the path from "/", one name at a time and never through a link by the kernel: each link is
// read, its owner noted, and its target walked in its place. Missing folders are made as making
// says, by whoever owns the folder they go in.
Walked Walk(const std::string& path, Making making, CNameChangers& changers)
{
    Walked walked;
    std::deque<std::string> names;
    for (std::string& name : HostPathNames(path))
        names.push_back(std::move(name));
    int current = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    int links = 0;
    while (current >= 0 && !names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        struct stat folder {};
        if (fstat(current, &folder) != 0)
            break;
        changers.NoteWay(folder);
        int next = openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && name != ".." &&
            (making == Making::Always || (making == Making::InOthersOnly && folder.st_uid != 0))) {
            // At the start, before the identity is taken, the folder's owner makes what goes in it;
            // later the calling thread's rights do.
            const MakingAs as(making == Making::InOthersOnly ? folder.st_uid : 0, folder.st_gid);
            mkdirat(current, name.c_str(), 0755);
            next = openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        struct stat st {};
        if (next < 0 || fstat(next, &st) != 0) {
            walked.error = errno;
            if (next >= 0)
                close(next);
            close(current);
            return walked;
        }
        if (S_ISLNK(st.st_mode)) {
            changers.NoteLink(st);
            char target[PATH_MAX];
            const ssize_t length = readlinkat(next, "", target, sizeof(target) - 1);
            close(next);
            if (length <= 0 || ++links > kMostLinks) {
                walked.error = length <= 0 ? errno : ELOOP;
                close(current);
                return walked;
            }
            const std::string text(target, static_cast<size_t>(length));
            const std::vector<std::string> parts = HostPathNames(text);
            names.insert(names.begin(), parts.begin(), parts.end());
            if (text.front() == '/') {
                close(current);
                current = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            close(next);
            close(current);
            walked.error = ENOTDIR;
            return walked;
        }
        close(current);
        current = next;
    }
    if (current >= 0 && fstat(current, &walked.status) != 0) {
        close(current);
        current = -1;
    }
    walked.fd = current;
    walked.error = current < 0 ? errno : 0;
    return walked;
}

MachineUser Decide(const Walked& walked, CNameChangers& changers)
{
    MachineUser user = changers.Decide(walked.fd, walked.status);
    if (walked.fd < 0 && walked.error != ENOENT && !user.refused) {
        user.refused = true;
        user.why = std::strerror(walked.error);
    }
    return user;
}

// The roots held, by name: every descriptor is kept for the process's life. With the start's root
// and user, and whether the start left the root to be made at its first use. Made at the first
// call, which comes before main.
struct Holds {
    std::mutex mutex;
    std::map<std::string, std::pair<int, ino_t>> byRoot;  // the descriptor, and the mounts it was held in
    std::string startRoot;
    bool startPending = false;
    MachineUser startUser;
};

Holds& TheHolds()
{
    static Holds* holds = new Holds;
    return *holds;
}

// The mount namespace the process is in now: a folder held in another shows that one's mounts.
ino_t MountsNow()
{
    struct stat st {};
    return stat("/proc/self/ns/mnt", &st) == 0 ? st.st_ino : 0;
}

[[noreturn]] void EndStart(const std::string& root, const std::string& why)
{
    std::fprintf(stderr, "the machine folder %s cannot be worked on elevated: %s\n", root.c_str(), why.c_str());
    std::_Exit(1);
}

} // namespace

std::string ConfiguredMachineRoot()
{
    std::string root;
    if (const char* env = std::getenv("QUARNEL_MACHINE"); env && *env)
        root = env;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        root = std::string(xdg) + "/orvane/machine";
    else if (const char* home = std::getenv("HOME"); home && *home)
        root = std::string(home) + "/.local/share/orvane/machine";
    else
        root = "/tmp/orvane/machine";
    if (root.front() != '/') {
        char current[4096];
        root = std::string(getcwd(current, sizeof(current)) ? current : "/") + "/" + root;
    }
    return FoldedHostPath(root);
}

MachineUser HoldMachineRootAtStart()
{
    const std::string root = ConfiguredMachineRoot();
    CNameChangers changers;
    const Walked walked = Walk(root, Making::InOthersOnly, changers);
    MachineUser user = Decide(walked, changers);
    if (user.refused) {
        if (walked.fd >= 0)
            close(walked.fd);
        EndStart(root, user.why);
    }
    Holds& holds = TheHolds();
    std::lock_guard<std::mutex> lock(holds.mutex);
    holds.startRoot = root;
    holds.startUser = user;
    holds.startPending = walked.fd < 0;
    if (walked.fd >= 0)
        holds.byRoot[root] = {walked.fd, MountsNow()};
    return user;
}

int HeldMachineRoot(const std::string& root, bool make)
{
    Holds& holds = TheHolds();
    std::lock_guard<std::mutex> lock(holds.mutex);
    auto& [held, mounts] = holds.byRoot.emplace(root, std::make_pair(-1, ino_t(0))).first->second;
    const bool start = root == holds.startRoot;
    // A root removed since it was held, or held before the process took mounts of its own, is held
    // anew; the start's stays as it was held.
    struct stat st {};
    const ino_t now = MountsNow();
    if (held >= 0 && (!make || start || (fstat(held, &st) == 0 && st.st_nlink > 0 && mounts == now)))
        return held;
    CNameChangers changers;
    const Walked walked = Walk(root, make ? Making::Always : Making::Never, changers);
    if (start && holds.startPending && walked.fd >= 0) {
        // Made now by root in folders of root's alone: still root's alone, unless another user
        // came first.
        holds.startPending = false;
        const MachineUser user = Decide(walked, changers);
        if (user.refused || user.uid != holds.startUser.uid)
            EndStart(root, user.refused ? user.why : "another user made it meanwhile");
    }
    held = walked.fd;
    mounts = now;
    errno = walked.error;
    return held;
}

std::string HeldPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

} // namespace platform
