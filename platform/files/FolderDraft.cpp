/*
 * Writes files into a folder given by a Windows handle, through a draft made in that folder and
 * then put in place under a name. FolderPlace turns the handle into the place of the folder
 * itself, and PlaceIn adds one checked host name to it. ReplaceInFolder writes the whole content
 * into a draft, syncs it and puts it in place, while CreateDraftInFolder returns a handle to an
 * unnamed draft that PlaceDraft names later. Both making calls first refuse write-protected places
 * and act with the rights the place calls for.
 */
#include "platform/FolderDraft.h"

#include "FileObject.h"
#include "FilePaths.h"
#include "FolderCache.h"
#include "HostNames.h"

#include "core/DraftFile.h"
#include "core/FileIdentity.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::files;

namespace {

// The place of the folder of the handle as the folder that names are made in, no name in it yet;
// false with the Windows error set.
bool FolderPlace(HANDLE folder, Place& place, FileObject*& root)
{
    root = FileObject::FromHandle(folder);
    if (!root)
        return false;
    place = root->Where();
    place.parent = root->AsFolder();
    if (!place.parent)
        return Fail(ERROR_DIRECTORY);
    // No name is chosen yet, so nothing kept from the folder's own place may claim that an entry
    // exists, that its status was read, or that a watch applies to it.
    place.exists = false;
    place.statusRead = false;
    place.watch = -1;
    return true;
}

// The place of one name in the folder of the handle; false with the Windows error set.
bool PlaceIn(HANDLE folder, const std::wstring& name, Place& target)
{
    FileObject* root = nullptr;
    std::string hostName;
    if (!FolderPlace(folder, target, root))
        return false;
    if (!SingleHostName(name.c_str(), name.size(), hostName))
        return Fail(ERROR_INVALID_NAME);
    target.host += "/" + hostName;
    target.name = hostName;
    return true;
}

} // namespace

bool platform::ReplaceInFolder(HANDLE folder, const std::wstring& name, const void* bytes, DWORD size)
{
    Place target;
    if (!PlaceIn(folder, name, target) || RefuseWhenWriteProtected(target))
        return false;
    const OwnRights rights(target.own);
    struct stat existing {};
    // An existing folder of that name (links not followed) is refused with access denied before
    // any draft is made.
    if (fstatat(target.parent->Fd(), target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    CDraftFile draft(target.parent->Fd());
    const int fd = draft.Descriptor();
    // Each step must succeed in turn: the draft is written whole and synced before it is put in
    // place, and the first failure is reported from errno.
    if (draft.IsOpen() && platform::WriteWhole(fd, static_cast<const char*>(bytes), size) && fsync(fd) == 0 &&
        draft.PutInPlace(target.name, true))
        return true;
    return FailFromErrno(target);
}

HANDLE platform::CreateDraftInFolder(HANDLE folder)
{
    Place place;
    FileObject* root = nullptr;
    if (!FolderPlace(folder, place, root) || RefuseWhenWriteProtected(place))
        return nullptr;
    const OwnRights rights(place.own);
    auto draft = std::make_unique<CDraftFile>(place.parent->Fd());
    if (!draft->IsOpen()) {
        FailFromErrno(place);
        return nullptr;
    }
    // The file object takes over the draft and the folder's place; the volume serial is copied
    // from the folder's object, so the draft's handle reports the folder's volume.
    auto* file = new FileObject(std::move(draft), std::move(place));
    file->TakeVolumeSerial(root->VolumeSerial());
    return HandleOf(file);
}

bool platform::PlaceDraft(HANDLE draft, const std::wstring& name)
{
    FileObject* file = FileObject::FromHandle(draft);
    if (!file)
        return false;
    std::string hostName;
    if (!SingleHostName(name.c_str(), name.size(), hostName))
        return Fail(ERROR_INVALID_NAME);
    Place target = file->Where();
    if (!target.parent)
        return Fail(ERROR_ACCESS_DENIED);
    // An existing name that equals the given one ignoring case lends its case: "Readme.txt" placed
    // where "README.TXT" exists ends up as "README.TXT".
    target.name = NameToMake(*target.parent, hostName);
    target.host += "/" + target.name;
    return file->PlaceDraft(std::move(target));
}
