/*
 * Implements the object behind a file handle: reading, writing and flushing through its
 * descriptor, removing or renaming the name it was opened through, giving a draft its name, and
 * checking share modes. Opens whose share the kernel keeps no lock for are listed in a
 * process-wide vector under g_mutex. JoinOpenFiles adds them to it, the destructor takes them out,
 * and HeldAgainstDelete searches it. Status keeps the last status read under statusLock_ so that
 * DeleteNow can skip a second read. DeleteNow and RenameNow act only after checking that the name
 * still leads to the opened device and inode.
 */
#include "FileObject.h"

#include "DosAttributeStore.h"
#include "Drives.h"
#include "FilePaths.h"
#include "FileStatus.h"
#include "ShareModes.h"

#include "core/DraftFile.h"

#include "platform/win/Errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::files {

namespace {

// Guards the open-files vector and the device, inode and listed fields read through it.
std::mutex g_mutex;
// Holds only the objects JoinOpenFiles listed, as raw pointers that each destructor removes.
std::vector<const FileObject*>& OpenFiles()
{
    static auto* files = new std::vector<const FileObject*>; // outlives every static destructor
    return *files;
}

} // namespace

FileObject::FileObject(int fd, Place place, DWORD access, DWORD shareMode)
    : fd_(fd), place_(std::move(place)), access_(access), share_(shareMode), serial_(place_.volumeSerial)
{
}

FileObject::FileObject(std::unique_ptr<CDraftFile> draft, Place folder)
    : fd_(draft->Descriptor()), draft_(std::move(draft)), place_(std::move(folder)),
      access_(GENERIC_WRITE | FILE_WRITE_ATTRIBUTES), share_(0), serial_(place_.volumeSerial)
{
    // An empty name marks an unplaced draft; PlaceDraft refuses any object whose name is set and
    // gives it one on success.
    place_.name.clear();
}

FileObject::~FileObject()
{
    // Only a listed object is in the vector, so an unlisted one skips the lock.
    if (listed_) {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto& files = OpenFiles();
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
    FileStatus status;
    // The status is read by descriptor, so RemoveOpenedName can refuse when the name now leads
    // elsewhere; a failure at close is dropped.
    if (deleteOnClose_ && StatusOfDescriptor(fd_, status))
        RemoveOpenedName(status);
    if (entries_)
        closedir(entries_);
    // Where the descriptor was readable, lockFd_ is fd_ itself and is closed once, below.
    if (lockFd_ >= 0 && lockFd_ != fd_)
        close(lockFd_);
    // A draft's descriptor belongs to the CDraftFile, which closes it with the draft.
    if (!draft_)
        close(fd_);
}

bool FileObject::DeleteNow()
{
    if (!(access_ & kDeleteRights) || !place_.parent || place_.name == ".")
        return Fail(ERROR_ACCESS_DENIED);
    if (RefuseWhenWriteProtected(place_))
        return false;
    // Where the handle's status was read before (its check by the caller) and the name still leads
    // to that file unchanged, one look at the name serves both; otherwise the file is read by its
    // handle and the name checked after.
    FileStatus status;
    bool nameChecked = false;
    {
        std::lock_guard<std::mutex> lock(statusLock_);
        // Under the lock the kept status is read and compared with the name's; false leaves the
        // full read below to do the work.
        nameChecked = status_ && UnchangedStatusOfName(place_.parent->Fd(), place_.name.c_str(), *status_, status);
    }
    // With reuse, the kept status is offered to StatusOfDescriptor, so an unchanged inode is not
    // read in full again.
    if (!nameChecked && !Status(status, true)) {
        platform::SetLastErrorFromErrno();
        return false;
    }
    // A read-only file is refused unless it is a reparse point, and so is the folder of a drive
    // itself.
    if (((status.attributes & FILE_ATTRIBUTE_READONLY) && !status.reparseTag) ||
        (status.directory && IsDriveFolder(place_.host)))
        return Fail(ERROR_ACCESS_DENIED);
    // A name already matched to the kept status is unlinked at once; otherwise its device and
    // inode are compared first.
    return nameChecked ? UnlinkOpenedName(status) : RemoveOpenedName(status);
}

bool FileObject::RemoveOpenedName(const FileStatus& status)
{
    if (!place_.parent || place_.name == ".")
        return Fail(ERROR_ACCESS_DENIED);
    // The name must still lead to the opened file; between this look and the removal only a name
    // swapped inside this very folder can take its place.
    struct stat entry {};
    if (fstatat(place_.parent->Fd(), place_.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return FailFromErrno(place_);
    // A different inode means the name was swapped since the open: the other file is left alone
    // and reported missing.
    if (entry.st_dev != status.device || entry.st_ino != status.inode)
        return Fail(ERROR_FILE_NOT_FOUND);
    return UnlinkOpenedName(status);
}

bool FileObject::RenameNow(Place target, bool replace)
{
    if (!(access_ & kDeleteRights) || !place_.parent || place_.name == "." || !target.parent)
        return Fail(ERROR_ACCESS_DENIED);
    if (RefuseWhenWriteProtected(place_) || RefuseWhenWriteProtected(target))
        return false;
    const OwnRights rights(place_.own || target.own);
    FileStatus status;
    if (!Status(status)) {
        platform::SetLastErrorFromErrno();
        return false;
    }
    struct stat entry {};
    if (fstatat(place_.parent->Fd(), place_.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return FailFromErrno(place_);
    if (entry.st_dev != status.device || entry.st_ino != status.inode)
        return Fail(ERROR_FILE_NOT_FOUND);
    // The host refuses a file put onto a folder itself (EISDIR), but puts a folder onto an empty one.
    struct stat existing {};
    // Example: moving a folder with replace onto an existing empty folder would succeed on the
    // host, so it is refused here.
    if (replace && status.directory &&
        fstatat(target.parent->Fd(), target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (!PutInPlace(place_.parent->Fd(), place_.name.c_str(), target, replace)) {
        const int err = errno;
        // ENOTEMPTY comes from a folder target that holds entries and is reported like a taken
        // name.
        return Fail(err == EEXIST || err == ENOTEMPTY ? ERROR_ALREADY_EXISTS
                    : err == EXDEV                    ? ERROR_NOT_SAME_DEVICE
                                                      : platform::ErrorFromErrno(err));
    }
    place_ = std::move(target);
    return true;
}

bool FileObject::PlaceDraft(Place target)
{
    if (!draft_ || !place_.name.empty())
        return Fail(ERROR_ACCESS_DENIED);
    if (RefuseWhenWriteProtected(target))
        return false;
    const OwnRights rights(target.own);
    // A free name takes the draft in one step; a taken one is replaced.
    if (!draft_->PutInPlace(target.name, false) && (errno != EEXIST || !draft_->PutInPlace(target.name, true))) {
        const int err = errno;
        // EISDIR and ENOTEMPTY mean a folder holds the name, which is never replaced.
        return Fail(err == EISDIR || err == ENOTEMPTY ? ERROR_ACCESS_DENIED : platform::ErrorFromErrno(err));
    }
    place_ = std::move(target);
    return true;
}

bool FileObject::UnlinkOpenedName(const FileStatus& status)
{
    const OwnRights rights(place_.own);
    if (unlinkat(place_.parent->Fd(), place_.name.c_str(), status.directory ? AT_REMOVEDIR : 0) != 0)
        return FailFromErrno(place_);
    // Cleared so that the destructor does not try to remove the name again.
    deleteOnClose_ = false;
    // Attributes are forgotten only with the last link: a file with 2 links still has another name
    // that carries them.
    if (status.links <= 1 || status.directory)
        DosAttributeStore::ForgetOpened(fd_, status.Id());
    return true;
}

bool FileObject::Status(FileStatus& status, bool reuse)
{
    std::lock_guard<std::mutex> lock(statusLock_);
    if (!StatusOfDescriptor(fd_, status, reuse ? status_.get() : nullptr))
        return false;
    if (mountPoint_) {
        // A handle opened on a mount point reports the mount point, whatever the file's own
        // attributes.
        status.attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        status.reparseTag = IO_REPARSE_TAG_MOUNT_POINT;
    }
    // The copy kept here is what reuse and DeleteNow compare against next time.
    if (!status_)
        status_ = std::make_unique<FileStatus>();
    *status_ = status;
    return true;
}

DWORD FileObject::VolumeSerial()
{
    int64_t serial = serial_;
    // -1 means not yet known; an unknown drive stores 0, so the lookup runs at most once per
    // handle.
    if (serial < 0) {
        const platform::DriveInfo* drive = DriveOfHostPath(place_.host);
        serial_ = serial = drive ? drive->serial : 0;
    }
    return static_cast<DWORD>(serial);
}

std::shared_ptr<files::Descriptor> FileObject::AsFolder()
{
    std::call_once(folderOnce_, [this] {
        // A duplicate of its own lets the shared Descriptor outlive this handle's descriptor; if
        // it fails, folder_ stays null and is never tried again.
        const int own = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (own >= 0)
            folder_ = std::make_shared<files::Descriptor>(own);
    });
    return folder_;
}

DIR* FileObject::Entries(bool restart)
{
    if (!entries_) {
        // A description of its own, so that reading entries moves no offset another user shares.
        const int own = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (own < 0 || !(entries_ = fdopendir(own))) {
            if (own >= 0)
                close(own);
            return nullptr;
        }
    } else if (restart) {
        // Restarting rewinds the stream kept open from earlier calls instead of opening a new one.
        rewinddir(entries_);
    }
    return entries_;
}

bool FileObject::JoinOpenFiles(bool readable)
{
    const FileUse mine(access_, share_);
    // An open that touches no data cannot conflict with another open's share.
    if (!mine.TouchesData())
        return true;
    // A descriptor opened for writing only gets a read-only companion through its path, on which
    // the share is claimed.
    lockFd_ = readable ? fd_ : open(PathOf(fd_).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const ShareClaim claim = lockFd_ >= 0 ? ClaimShare(lockFd_, mine) : ShareClaim::kUnkept;
    // Where the kernel keeps the share, its answer is final; only kUnkept falls through to the
    // in-process list.
    if (claim != ShareClaim::kUnkept)
        return claim == ShareClaim::kAdmitted;
    // Where the kernel keeps no lock for the file, the process's own opens are still checked
    // against each other.
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return false;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& files = OpenFiles();
    for (const FileObject* other : files) {
        if (other->device_ != device_ || other->inode_ != inode_)
            continue;
        const FileUse theirs(other->access_, other->share_);
        // Each listed open of the same file must allow ours and ours must allow it; one refusal in
        // either direction fails the join.
        if (!(theirs.Allows(mine) && mine.Allows(theirs)))
            return false;
    }
    // Listing makes this open visible to later joins and to HeldAgainstDelete.
    files.push_back(this);
    listed_ = true;
    return true;
}

bool FileObject::CanWrite() const { return access_ & kWriteRights; }

bool FileObject::Read(void* buffer, DWORD size, DWORD& done)
{
    done = 0;
    if (!(access_ & kReadRights)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    auto* bytes = static_cast<char*>(buffer);
    // Reads until size bytes arrive or end of file; a short count means end of file, and EINTR is
    // retried.
    while (done < size) {
        const ssize_t n = read(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    return true;
}

bool FileObject::Write(const void* buffer, DWORD size, DWORD& done)
{
    done = 0;
    if (!CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes would loop forever, so it is reported as a full disk.
            if (n == 0)
                errno = ENOSPC;
            SetLastErrorFromErrno();
            return false;
        }
        done += static_cast<DWORD>(n);
    }
    return true;
}

bool FileObject::Flush()
{
    if (!CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (fsync(fd_) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

FileObject* FileObject::FromHandle(HANDLE handle)
{
    auto* file = dynamic_cast<FileObject*>(ObjectOf(handle));
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

bool FileObject::HeldAgainstDelete(dev_t device, ino_t inode)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only listed opens are searched: those the kernel's own locks could not keep.
    for (const FileObject* file : OpenFiles())
        if (file->device_ == device && file->inode_ == inode && !(file->share_ & FILE_SHARE_DELETE))
            return true;
    return false;
}

} // namespace platform::files
