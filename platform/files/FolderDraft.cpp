#include "platform/FolderDraft.h"

#include "FileObject.h"
#include "FilePaths.h"
#include "HostNames.h"

#include "core/DraftFile.h"
#include "core/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::files;

bool platform::ReplaceInFolder(HANDLE folder, const std::wstring& name, const void* bytes, DWORD size)
{
    FileObject* root = FileObject::FromHandle(folder);
    if (!root)
        return false;
    std::string hostName;
    if (!SingleHostName(name.c_str(), name.size(), hostName))
        return Fail(ERROR_INVALID_NAME);
    Place target = root->Where();
    target.parent = root->AsFolder();
    if (!target.parent)
        return Fail(ERROR_DIRECTORY);
    target.host += "/" + hostName;
    target.name = hostName;
    target.exists = false;
    target.statusRead = false;
    target.watch = -1;
    if (RefuseWhenWriteProtected(target))
        return false;
    const OwnRights rights(target.own);
    struct stat existing {};
    if (fstatat(target.parent->Fd(), hostName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    CDraftFile draft(target.parent->Fd());
    const int fd = draft.Descriptor();
    if (draft.IsOpen() && platform::WriteWhole(fd, static_cast<const char*>(bytes), size) && fsync(fd) == 0 &&
        draft.PutInPlace(hostName, true))
        return true;
    return FailFromErrno(target);
}
