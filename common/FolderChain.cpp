/*
 * Opens folders one name at a time relative to a parent handle through NtCreateFile, never
 * traversing a reparse point, and records each folder's volume serial and file index in a
 * FolderChain. Record splits a drive path and builds the chain from the drive's root down. Follow
 * lets CreateFileW resolve links first, then rebuilds the chain from the normalized final path and
 * keeps it only if the last file index matches. Reach replays a recorded chain, and Open compares
 * each folder to its recorded identity. Every failure returns a null Held with the Windows error
 * in the out parameter.
 */
#include "FolderChain.h"

#include <algorithm>
#include <cwctype>

namespace folder_chain {

namespace {

// A missing file and a missing path both become ERROR_PATH_NOT_FOUND, so callers test for one
// code; every other error passes through unchanged.
DWORD Refusal(DWORD error) { return IsGone(error) ? ERROR_PATH_NOT_FOUND : error; }

} // namespace

HANDLE CreateEntry(HANDLE folder, const std::wstring& name, DWORD access, ULONG disposition, ULONG options,
                   DWORD fileAttributes, ULONG attributes, DWORD& error)
{
    // UNICODE_STRING lengths are USHORT byte counts, so a name over 0xFFFF bytes is refused here
    // rather than cut short by the casts below.
    if (!folder || name.empty() || name.size() * sizeof(WCHAR) > 0xFFFF) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // The buffer is the string's own storage and needs no terminator, because both lengths are
    // exact byte counts.
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(WCHAR)), static_cast<USHORT>(name.size() * sizeof(WCHAR)),
                        const_cast<WCHAR*>(name.data())};
    OBJECT_ATTRIBUTES object{sizeof(OBJECT_ATTRIBUTES), folder, &text, attributes, nullptr, nullptr};
    IO_STATUS_BLOCK io{};
    HANDLE entry = nullptr;
    const NTSTATUS status = NtCreateFile(&entry, access, &object, &io, nullptr, fileAttributes, kShareAll, disposition,
                                         options | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
    if (!NT_SUCCESS(status)) {
        error = RtlNtStatusToDosError(status);
        return nullptr;
    }
    return entry;
}

HANDLE OpenEntry(HANDLE folder, const std::wstring& name, DWORD access, ULONG options, ULONG attributes, DWORD& error)
{
    // FILE_OPEN fails where the name is missing, and FILE_OPEN_REPARSE_POINT opens a link or mount
    // point as itself so the checks in Open can see it.
    return CreateEntry(folder, name, access, FILE_OPEN, options | FILE_OPEN_REPARSE_POINT, 0, attributes, error);
}

Held Open(HANDLE parent, FolderLink& link, DWORD& error)
{
    Held held;
    if (!parent) {
        // With no parent, link.name is a drive root such as "C:\" opened by path;
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
        const HANDLE drive = CreateFileW(link.name.c_str(), kHoldAccess, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (drive != INVALID_HANDLE_VALUE)
            held.reset(drive);
        else
            error = Refusal(GetLastError());
    } else {
        held.reset(OpenEntry(parent, link.name, kHoldAccess, FILE_DIRECTORY_FILE, OBJ_CASE_INSENSITIVE, error));
        if (!held)
            error = Refusal(error);
    }
    if (!held)
        return held;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(held.get(), &information)) {
        error = GetLastError();
        return Held();
    }
    // The open succeeds on a link too, because the reparse point is opened as itself, so its
    // attribute is what refuses it here.
    const bool realFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                            !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // A file index of 0 means nothing is recorded yet, so any real folder passes. Otherwise both
    // volume and index must match: a folder deleted and remade under the same name gets a new
    // index and yields ERROR_DIRECTORY.
    if (!realFolder || (link.fileIndex && (information.dwVolumeSerialNumber != link.volume ||
                                           FileIndexOf(information) != link.fileIndex))) {
        error = ERROR_DIRECTORY;
        return Held();
    }
    // For a fresh link this records the identity; for a recorded one it writes back the same
    // values just checked.
    link.volume = information.dwVolumeSerialNumber;
    link.fileIndex = FileIndexOf(information);
    return held;
}

Held Extend(HANDLE parent, const std::wstring& name, FolderChain& chain, DWORD& error)
{
    // Each step must be exactly one name below its parent, so names that stay in place, climb, or
    // contain a separator are refused.
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/") != std::wstring::npos) {
        error = ERROR_INVALID_NAME;
        return Held();
    }
    FolderLink link{name};
    Held held = Open(parent, link, error);
    if (held)
        chain.push_back(std::move(link));
    return held;
}

Held Record(const std::wstring& path, FolderChain& chain, DWORD& error)
{
    chain.clear();
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\' || !iswalpha(static_cast<wint_t>(path[0]))) {
        error = ERROR_INVALID_NAME;
        return Held();
    }
    FolderLink drive{path.substr(0, 3)};
    Held held = Open(nullptr, drive, error);
    if (!held)
        return held;
    chain.push_back(std::move(drive));
    // For "C:\a\b", start 3 finds the slash at 4 and opens "a"; start 5 finds none, takes the size
    // 6 and opens "b"; start 7 ends the loop. A trailing slash ends cleanly, but a doubled one
    // yields an empty name.
    for (size_t start = 3; held && start < path.size();) {
        const size_t slash = std::min(path.find(L'\\', start), path.size());
        held = Extend(held.get(), path.substr(start, slash - start), chain, error);
        start = slash + 1;
    }
    // No partial chain is left behind on failure.
    if (!held)
        chain.clear();
    return held;
}

Held Follow(const std::wstring& path, FolderChain& chain, DWORD& error)
{
    chain.clear();
    // Without FILE_FLAG_OPEN_REPARSE_POINT, links on the path are followed here, unlike in Open.
    const HANDLE opened = CreateFileW(path.c_str(), kHoldAccess, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = Refusal(GetLastError());
        return Held();
    }
    const Held followed(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    std::wstring named(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(opened, &named[0], static_cast<DWORD>(named.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small, the first call returns the size it needs, so the second call
    // gets a buffer that large.
    if (length >= named.size()) {
        named.resize(length);
        length = GetFinalPathNameByHandleW(opened, &named[0], static_cast<DWORD>(named.size()), FILE_NAME_NORMALIZED);
    }
    if (!length || length >= named.size() || !GetFileInformationByHandle(opened, &information)) {
        error = Refusal(GetLastError());
        return Held();
    }
    named.resize(length);
    const std::wstring prefix = L"\\\\?\\";
    // Stripping "\\?\" leaves "C:\..." for Record; a "UNC\..." remainder fails Record's drive
    // check with ERROR_INVALID_NAME.
    if (named.compare(0, prefix.size(), prefix) == 0)
        named.erase(0, prefix.size());
    // The file index alone tells the folder: a handle is of the drive whose path it was opened by.
    Held held = Record(named, chain, error);
    if (held && chain.back().fileIndex != FileIndexOf(information)) {
        chain.clear();
        error = ERROR_DIRECTORY;
        return Held();
    }
    return held;
}

// Each link is copied so that Open may write into it without changing the chain. The assignment
// opens the child before the old parent handle is closed. An empty chain skips the loop and is
// refused.
Held Reach(const FolderChain& chain, DWORD& error)
{
    Held held;
    for (const FolderLink& recorded : chain) {
        FolderLink link = recorded;
        held = Open(held.get(), link, error);
        if (!held)
            return held;
    }
    if (chain.empty())
        error = ERROR_INVALID_PARAMETER;
    return held;
}

std::wstring PathOf(const FolderChain& chain)
{
    std::wstring path;
    for (const FolderLink& link : chain) {
        // A separator is added only after a name that lacks one, so "C:\" then "a" gives "C:\a".
        if (!path.empty() && path.back() != L'\\')
            path += L'\\';
        path += link.name;
    }
    return path;
}

} // namespace folder_chain
