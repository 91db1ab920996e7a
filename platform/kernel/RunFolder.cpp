#include "RunFolder.h"

#include "core/DraftFile.h"
#include "core/FileIdentity.h"
#include "core/MachineRoot.h"

#include "platform/Machine.h"
#include "platform/win/Errors.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kRunName = "run";
// A file that is removed while it is opened, again and again, makes an open give up after this
// many tries rather than spin.
constexpr int kOpenTries = 64;

bool OwnedByEither(const struct stat& st, uid_t first, uid_t second) { return st.st_uid == first || st.st_uid == second; }

bool MayHaveWritten(const struct stat& st, RunWriters writers, uid_t folderOwner)
{
    return OwnedByEither(st, geteuid(), writers == RunWriters::Shared ? folderOwner : 0);
}

// Whether the folder holds nothing.
bool IsEmptyFolder(int fd)
{
    const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

// Opens the file that a descriptor only names again, with the access asked.
int Reopen(int pathFd, int flags)
{
    char proc[64];
    std::snprintf(proc, sizeof(proc), "/proc/self/fd/%d", pathFd);
    return open(proc, flags | O_CLOEXEC | O_NOCTTY);
}

} // namespace

std::string RunFolder()
{
    static std::mutex mutex;
    static std::string root, folder;
    const std::string& current = Machine().root;
    std::lock_guard<std::mutex> lock(mutex);
    if (current != root) {
        folder = current + "/" + kRunName;
        root = current;
    }
    return folder;
}

CRunFolder::~CRunFolder()
{
    if (fd_ >= 0)
        close(fd_);
}

CRunFolder::CRunFolder(CRunFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), ownerUid_(other.ownerUid_), ownerGid_(other.ownerGid_)
{
    other.fd_ = -1;
}

CRunFolder& CRunFolder::operator=(CRunFolder&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        ownerUid_ = other.ownerUid_;
        ownerGid_ = other.ownerGid_;
        other.fd_ = -1;
    }
    return *this;
}

void CRunFolder::GiveToOwner(int fd) const
{
    if (geteuid() == 0 && ownerUid_ != 0)
        (void)!fchown(fd, ownerUid_, ownerGid_);
}

CRunFolder CRunFolder::Held(int parent, const std::string& parentPath, const std::string& name, uid_t owner, gid_t group)
{
    const OwnRights rights;
    const bool made = mkdirat(parent, name.c_str(), 0755) == 0;
    if (!made && errno != EEXIST) {
        SetLastErrorFromErrno();
        return {};
    }
    CRunFolder held(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), parentPath + "/" + name,
                    owner, group);
    struct stat st {};
    if (!held.IsOpen() || fstat(held.fd_, &st) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    // What the name leads to now may have been put there since the mkdirat: only a folder of
    // this process's user that holds nothing can be the one just made.
    if (made && st.st_uid == geteuid() && IsEmptyFolder(held.fd_)) {
        held.GiveToOwner(held.fd_);
    } else if (!OwnedByEither(st, geteuid(), owner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return held;
}

CRunFolder CRunFolder::Subfolder(const std::string& name) const
{
    if (!IsOpen() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    return Held(fd_, path_, name, ownerUid_, ownerGid_);
}

int CRunFolder::CreateShared(const std::string& name) const
{
    const OwnRights rights;
    const int fd = openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        GiveToOwner(fd);
    return fd;
}

int CRunFolder::PutFile(const std::string& name, const std::string& bytes) const
{
    return Put(name, bytes, false, true, nullptr);
}

int CRunFolder::PutSharedFile(const std::string& name, const std::string& bytes, bool replace,
                              const std::function<bool(int fd)>& ready) const
{
    return Put(name, bytes, true, replace, ready);
}

int CRunFolder::Put(const std::string& name, const std::string& bytes, bool shared, bool replace,
                    const std::function<bool(int fd)>& ready) const
{
    const OwnRights rights;
    CDraftFile draft(fd_);
    const int written = draft.Descriptor();
    // Whatever the process's umask, no one else may write what tells whom to reach.
    const bool whole = draft.IsOpen() && fchmod(written, 0644) == 0 && WriteWhole(written, bytes);
    if (whole && shared)
        GiveToOwner(written);
    const bool placed = whole && (!ready || ready(written)) && draft.PutInPlace(name, replace);
    const int fd = placed ? fcntl(written, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0)
        SetLastErrorFromErrno();
    return fd;
}

int CRunFolder::OpenFile(const std::string& name, bool write, RunWriters writers) const
{
    const OwnRights rights;
    // Only named first, so that nothing but a file is ever opened: a FIFO would block the open,
    // a device node would act on it.
    const int named = openat(fd_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) {
        SetLastErrorFromErrno();
        return -1;
    }
    struct stat st {};
    int fd = -1;
    const bool stated = fstat(named, &st) == 0;
    if (stated && S_ISREG(st.st_mode) && st.st_nlink == 1 && MayHaveWritten(st, writers, ownerUid_))
        fd = Reopen(named, write ? O_RDWR : O_RDONLY);
    // A file its last user removed since it was named is gone, not refused: a name in use by many
    // processes comes and goes, and its next user makes it afresh.
    if (fd < 0)
        SetLastError(stated && st.st_nlink == 0 ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    close(named);
    return fd;
}

int CRunFolder::OpenSharedFile(const std::string& name, bool& created) const
{
    for (int tries = 0; tries < kOpenTries; ++tries) {
        int fd = CreateShared(name);
        created = fd >= 0;
        if (created)
            return fd;
        if (errno != EEXIST) {
            SetLastErrorFromErrno();
            return -1;
        }
        fd = OpenFile(name, true, RunWriters::Shared);
        if (fd >= 0 || GetLastError() != ERROR_FILE_NOT_FOUND)
            return fd;
        // removed by its last user in between: made afresh
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    return -1;
}

bool CRunFolder::IsFileAt(int fd, const std::string& name) const
{
    const OwnRights rights;
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && fstatat(fd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool CRunFolder::Remove(const std::string& name) const
{
    const OwnRights rights;
    return unlinkat(fd_, name.c_str(), 0) == 0;
}

void CRunFolder::RemoveIfFileAt(int fd, const std::string& name) const
{
    if (IsFileAt(fd, name))
        Remove(name);
}

std::vector<std::string> CRunFolder::Names() const
{
    const OwnRights rights;
    std::vector<std::string> names;
    const int listing = IsOpen() ? openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(listing < 0 ? nullptr : fdopendir(listing), closedir);
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

namespace {

sockaddr_un AddressOf(int fd, const std::string& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d%s%s", fd, name.empty() ? "" : "/",
                  name.c_str());
    return address;
}

// The socket node at the name, looked at without following a link; -1 when it is none.
int SocketNode(int folder, const std::string& name)
{
    const int node = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (node >= 0 && (fstat(node, &st) != 0 || !S_ISSOCK(st.st_mode))) {
        close(node);
        errno = ECONNREFUSED;
        return -1;
    }
    return node;
}

} // namespace

int CRunFolder::Listen(const std::string& name) const
{
    const OwnRights rights;
    unlinkat(fd_, name.c_str(), 0);
    const sockaddr_un address = AddressOf(fd_, name);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool listening = listener >= 0 && bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Only the node just made is opened to all: a socket of this user's with no other name.
    const int node = listening ? SocketNode(fd_, name) : -1;
    struct stat st {};
    listening = node >= 0 && fstat(node, &st) == 0 && st.st_uid == geteuid() && st.st_nlink == 1 &&
                chmod(AddressOf(node, "").sun_path, 0666) == 0 && listen(listener, SOMAXCONN) == 0;
    const int err = errno;
    if (node >= 0)
        close(node);
    if (!listening && listener >= 0) {
        close(listener);
        errno = err;
        return -1;
    }
    return listener;
}

int CRunFolder::Connect(const std::string& name) const
{
    const OwnRights rights;
    const int node = SocketNode(fd_, name);
    if (node < 0)
        return -1;
    const sockaddr_un address = AddressOf(node, "");
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int err = errno;
        close(fd);
        fd = -1;
        errno = err;
    }
    const int err = errno;
    close(node);
    errno = err;
    return fd;
}

CRunFolder OpenRunFolder()
{
    const MachineDescription& machine = Machine();
    return OpenRunFolderIn(machine.heldRoot, machine.root);
}

// The machine is not asked here: a child's reaper, which may outlive main, removes its record so.
CRunFolder OpenRunFolder(const std::string& machineRoot)
{
    return OpenRunFolderIn(HeldMachineRoot(machineRoot, false), machineRoot);
}

CRunFolder OpenRunFolderIn(int root, const std::string& machineRoot)
{
    const OwnRights rights;
    // The machine root is the folder its name led to when it was held: nothing of run/ is reached
    // through the name again, and below it nothing is taken through a link.
    struct stat st {};
    if (root < 0 || fstat(root, &st) != 0) {
        SetLastError(root < 0 ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return {};
    }
    CRunFolder run = CRunFolder::Held(root, machineRoot, kRunName, st.st_uid, st.st_gid);
    if (run.IsOpen() && fstat(run.fd_, &st) == 0) {
        // what an elevated process makes in run/ for all goes to whoever owns run/
        run.ownerUid_ = st.st_uid;
        run.ownerGid_ = st.st_gid;
    }
    return run;
}

CRunFolder OpenRunSubfolder(const std::string& name) { return OpenRunFolder().Subfolder(name); }

CRunFolder OpenRunFolderOf(const std::string& filePath, std::string& name)
{
    const std::string suffix = std::string("/") + kRunName;
    const auto endsWithRun = [&](const std::string& path) {
        return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos || slash + 1 == filePath.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    name = filePath.substr(slash + 1);
    const std::string folder = filePath.substr(0, slash);
    // run/ has no folder called run: a folder path ending so is run/ itself
    if (endsWithRun(folder))
        return OpenRunFolder(folder.substr(0, folder.size() - suffix.size()));
    const size_t above = folder.rfind('/');
    if (above == std::string::npos || !endsWithRun(folder.substr(0, above))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    return OpenRunFolder(folder.substr(0, above - suffix.size())).Subfolder(folder.substr(above + 1));
}

} // namespace platform
