/*
 * Wraps one folder handle in CHeldFolder, whose state becomes Held only after Hold has checked
 * through GetFileInformationByHandle that the handle is a real folder and, where an index was
 * expected, the expected one. Each operation that lists, opens, creates, renames, links, replaces
 * or deletes first checks that state, then works relative to the held handle so that names resolve
 * inside that folder. Deletion opens the entry, lets the caller's ready callback judge it by its
 * handle, then deletes and closes. HoldFoldersBelow chains the Making constructor down a list of
 * names.
 */
#include "HeldFolder.h"

#include "platform/FolderDraft.h"

#include <algorithm>
#include <cstddef>

namespace {

using folder_chain::IsGone;
using folder_chain::kHoldAccess;
using folder_chain::kShareAll;

// The block that names one name of the folder for a rename or a link, whose records begin alike.
template <typename Naming>
std::vector<unsigned char> NamingBlock(HANDLE folder, const std::wstring& name, bool replace)
{
    // FileName is declared inside the record, so the block is at least the record's size and grows
    // to the name's end. The name is unterminated, since FileNameLength gives its byte length, and
    // the vector starts zeroed.
    std::vector<unsigned char> buffer(
        std::max(sizeof(Naming), offsetof(Naming, FileName) + name.size() * sizeof(WCHAR)));
    auto* naming = reinterpret_cast<Naming*>(buffer.data());
    naming->ReplaceIfExists = replace;
    // RootDirectory makes the target name resolve inside the held folder rather than as a path.
    naming->RootDirectory = folder;
    naming->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::copy(name.begin(), name.end(), naming->FileName);
    return buffer;
}

} // namespace

CHeldFolder::CHeldFolder(const std::wstring& path, DWORD volume, uint64_t fileIndex)
{
    // FILE_FLAG_OPEN_REPARSE_POINT holds a link at the path's last name as itself, so Hold marks
    // it Changed. Any failure other than a missing name is Denied.
    const HANDLE handle = CreateFileW(path.c_str(), kHoldAccess, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        state_ = IsGone(GetLastError()) ? State::Gone : State::Denied;
    else
        Hold(handle, volume, fileIndex);
}

CHeldFolder::CHeldFolder(const CHeldFolder& parent, const std::wstring& name, DWORD volume, uint64_t fileIndex)
{
    DWORD error = ERROR_SUCCESS;
    // A parent that is not Held yields ERROR_INVALID_PARAMETER and so Denied; ERROR_DIRECTORY
    // counts as Changed.
    const HANDLE handle = parent.OpenEntry(name, kHoldAccess, FILE_DIRECTORY_FILE, error);
    if (!handle)
        state_ = IsGone(error) ? State::Gone : error == ERROR_DIRECTORY ? State::Changed : State::Denied;
    else
        Hold(handle, volume, fileIndex);
}

CHeldFolder::CHeldFolder(const FolderChain& chain)
{
    DWORD error = ERROR_SUCCESS;
    // Reach only succeeds on a non-empty chain, so back() is valid. release hands ownership to
    // this holder, and Hold checks the handle again against the last recorded identity.
    folder_chain::Held held = folder_chain::Reach(chain, error);
    if (!held)
        state_ = IsGone(error) ? State::Gone : error == ERROR_DIRECTORY ? State::Changed : State::Denied;
    else
        Hold(held.release(), chain.back().volume, chain.back().fileIndex);
}

CHeldFolder::CHeldFolder(const CHeldFolder& parent, const std::wstring& name, Making making)
{
    // New maps to FILE_CREATE, which fails where the name exists; IfMissing maps to FILE_OPEN_IF.
    // Any error is written straight into error_, and the state stays Denied by default. Index 0
    // lets Hold accept any real folder.
    const HANDLE handle = parent.CreateEntry(name, kHoldAccess, making == Making::New ? FILE_CREATE : FILE_OPEN_IF,
                                             FILE_DIRECTORY_FILE, 0, error_);
    if (handle)
        Hold(handle, 0, 0);
}

// owned_ false keeps the destructor from closing the caller's handle.
CHeldFolder::CHeldFolder(HANDLE borrowed) : owned_(false) { Hold(borrowed, 0, 0); }

CHeldFolder::~CHeldFolder()
{
    // handle_ is set only by Hold, so a failed open is never closed, while a handle Hold marked
    // Changed or Denied still is.
    if (owned_ && handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

void CHeldFolder::Hold(HANDLE handle, DWORD volume, uint64_t fileIndex)
{
    // The handle is stored before the checks so the destructor closes it whatever state results.
    handle_ = handle;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle_, &information)) {
        state_ = State::Denied;
    } else if (!IsRealFolder(information.dwFileAttributes) ||
               (fileIndex && (information.dwVolumeSerialNumber != volume || FileIndexOf(information) != fileIndex))) {
        state_ = State::Changed;
    } else {
        // Volume and index are filled only when Held; in any other state they read 0.
        state_ = State::Held;
        volume_ = information.dwVolumeSerialNumber;
        fileIndex_ = FileIndexOf(information);
    }
}

bool CHeldFolder::ListNext(void* buffer, bool first) const
{
    // The restart class rewinds the listing to the first entry; later calls continue from there.
    // False means nothing is left or the call failed, which ends ForEachEntry either way.
    return state_ == State::Held &&
           GetFileInformationByHandleEx(handle_, first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer,
                                        kListingBytes);
}

HANDLE CHeldFolder::OpenEntry(const std::wstring& name, DWORD access, ULONG options, DWORD& error) const
{
    if (state_ != State::Held) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // Object attributes 0 make this lookup case-sensitive, unlike CreateEntry's
    // OBJ_CASE_INSENSITIVE below.
    return folder_chain::OpenEntry(handle_, name, access, options, 0, error);
}

HANDLE CHeldFolder::CreateEntry(const std::wstring& name, DWORD access, ULONG disposition, ULONG options,
                                DWORD attributes, DWORD& error) const
{
    if (state_ != State::Held) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return folder_chain::CreateEntry(handle_, name, access, disposition, options, attributes, OBJ_CASE_INSENSITIVE, error);
}

bool CHeldFolder::MoveHere(HANDLE entry, const std::wstring& name, bool replace) const
{
    if (state_ != State::Held) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The entry's handle must carry DELETE access; replace decides whether an existing target name
    // is overwritten.
    std::vector<unsigned char> rename = NamingBlock<FILE_RENAME_INFO>(handle_, name, replace);
    return SetFileInformationByHandle(entry, FileRenameInfo, rename.data(), static_cast<DWORD>(rename.size()));
}

bool CHeldFolder::LinkHere(HANDLE entry, const std::wstring& name) const
{
    if (state_ != State::Held) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::vector<unsigned char> link = NamingBlock<FILE_LINK_INFORMATION>(handle_, name, false);
    IO_STATUS_BLOCK status {};
    // The NTSTATUS is converted and set as the last error, so callers read failures exactly as
    // they do for MoveHere.
    const NTSTATUS linked =
        NtSetInformationFile(entry, &status, link.data(), static_cast<ULONG>(link.size()), FileLinkInformation);
    if (NT_SUCCESS(linked))
        return true;
    SetLastError(RtlNtStatusToDosError(linked));
    return false;
}

bool CHeldFolder::ReplaceEntry(const std::wstring& name, const void* bytes, DWORD size) const
{
    if (state_ != State::Held) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return platform::ReplaceInFolder(handle_, name, bytes, size);
}

HANDLE CHeldFolder::OpenForDeletion(const std::wstring& name, ULONG options, DWORD access,
                                    BY_HANDLE_FILE_INFORMATION& information, Deletion& failure) const
{
    DWORD error = ERROR_SUCCESS;
    // DELETE is added for DeleteByHandle and FILE_READ_ATTRIBUTES for the query below; OpenEntry
    // opens a link as itself, so the link, not its target, is what gets deleted.
    const HANDLE entry = OpenEntry(name, access | DELETE | FILE_READ_ATTRIBUTES, options, error);
    if (!entry) {
        failure = IsGone(error) ? Deletion::Gone : Deletion::Denied;
        return nullptr;
    }
    // The handle is closed on this failure, so a null return never leaves the caller anything to
    // close.
    if (!GetFileInformationByHandle(entry, &information)) {
        CloseHandle(entry);
        failure = Deletion::Denied;
        return nullptr;
    }
    return entry;
}

CHeldFolder::Deletion CHeldFolder::DeleteAndClose(HANDLE entry, bool wanted)
{
    // A ready callback that declines gives Changed. The handle is closed in every case, and that
    // close is when a marked entry goes.
    Deletion result = Deletion::Changed;
    if (wanted)
        result = DeleteByHandle(entry) ? Deletion::Deleted : IsGone(GetLastError()) ? Deletion::Gone : Deletion::Denied;
    CloseHandle(entry);
    return result;
}

bool DeleteByHandle(HANDLE entry)
{
    // DeleteFile TRUE marks the entry for deletion once its last handle closes; a folder that is
    // not empty is refused, which DeleteAndClose reports as Denied.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

std::unique_ptr<CHeldFolder> HoldFoldersBelow(const CHeldFolder& root, const std::vector<std::wstring>& names,
                                              DWORD& error)
{
    std::unique_ptr<CHeldFolder> folder;
    for (const std::wstring& name : names) {
        // Each step opens relative to the previous holder, or the root at first; the previous
        // holder is destroyed only when folder is reassigned, after next is open.
        auto next = std::make_unique<CHeldFolder>(folder ? *folder : root, name, CHeldFolder::Making::IfMissing);
        if (next->GetState() != CHeldFolder::State::Held) {
            // A folder that opened but failed Hold's checks leaves error_ at ERROR_SUCCESS, so
            // ERROR_DIRECTORY is reported instead.
            error = next->Error() != ERROR_SUCCESS ? next->Error() : ERROR_DIRECTORY;
            return nullptr;
        }
        folder = std::move(next);
    }
    // An empty name list holds nothing and is refused.
    if (!folder)
        error = ERROR_INVALID_PARAMETER;
    return folder;
}
