// Path names and the current folder.
#include "FileObject.h"
#include "FilePaths.h"

#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/win/Errors.h"
#include "platform/win/Files.h"
#include "platform/win/Handles.h"

#include <cstdio>
#include <cstring>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::files;

namespace {

// One number for each of the four hex digits' values; 0 is skipped when numbers are tried, since a
// unique of 0 asks for one to be found.
constexpr UINT kUniqueNumbers = 0x10000;

// The path as given, once it names something that exists: short names are not kept, so a path is
// its own long and short form.
DWORD ExistingPathAsGiven(LPCWSTR path, LPWSTR buffer, DWORD bufferLength)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring text = path;
    Place place;
    if (!ResolvePath(path, place))
        return 0;
    if (!place.exists) {
        // The place was resolved but holds nothing, so not-found is reported through errno, as for
        // any other failure.
        errno = ENOENT;
        FailFromErrno(place);
        return 0;
    }
    return CopyToBuffer(text, buffer, bufferLength);
}

} // namespace

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::wstring full = FullWindowsPath(fileName);
    const DWORD result = CopyToBuffer(full, buffer, bufferLength);
    // Set only when the whole path fitted. For "C:\dir\a.txt" it points at "a.txt"; for "C:\dir\"
    // it is null; with no backslash, npos + 1 wraps to 0 and it points at the buffer's start.
    if (filePart && result == full.size()) {
        const size_t slash = full.find_last_of(L'\\');
        *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return result;
}

DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR filePath, DWORD filePathLength, DWORD flags)
{
    // Zero and FILE_NAME_OPENED are the only flags taken.
    if (flags & ~FILE_NAME_OPENED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const FileObject* object = FileObject::FromHandle(file);
    if (!object)
        return 0;
    // The path comes from the kernel's own name for the descriptor; it is empty for a file with no
    // links left or one outside the machine's areas, which reports path not found.
    const std::wstring path = platform::WindowsPath(MachineHostPathOf(object->Descriptor()));
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyToBuffer(L"\\\\?\\" + path, filePath, filePathLength);
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength)
{
    return ExistingPathAsGiven(shortPath, longPath, bufferLength);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength)
{
    return ExistingPathAsGiven(longPath, shortPath, bufferLength);
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer)
{
    return CopyToBuffer(CurrentWindowsFolder(), buffer, bufferLength);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    const std::string folder = platform::ToUtf8(CurrentWindowsFolder());
    // Too small a buffer gets the size the NUL included, a large enough one the length without it:
    // for "C:\x", 4 returns 5 and 5 copies and returns 4.
    if (!buffer || bufferLength <= folder.size())
        return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName)
{
    Place place;
    if (!ResolvePath(pathName, place))
        return FALSE;
    // Opened only to read the status through the resolver's walk, and closed before the folder is
    // changed.
    const int fd = place.Open(O_PATH);
    struct stat st {};
    const bool known = fd >= 0 && fstat(fd, &st) == 0;
    if (fd >= 0)
        close(fd);
    if (!known)
        return FailFromErrno(place);
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    return ChangeCurrentFolder(pathName, place) || FailFromErrno(place);
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName)
{
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Place place;
    // The folder must resolve and open as a folder; any failure on the way is reported as
    // ERROR_DIRECTORY.
    const int fd = ResolvePath(pathName, place) ? place.Open(O_PATH | O_DIRECTORY) : -1;
    if (fd < 0) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    close(fd);
    std::wstring stem = pathName;
    if (!stem.empty() && stem.back() != L'\\' && stem.back() != L'/')
        stem += L'\\';
    // A separator is added unless one ends the path, and the prefix is cut to three characters:
    // "C:\tmp" with "abcd" gives "C:\tmp\abc" followed by the hex number and ".tmp".
    stem += std::wstring(prefixString ? prefixString : L"").substr(0, 3);
    const auto nameOf = [&stem](UINT number) {
        wchar_t digits[8];
        std::swprintf(digits, 8, L"%X", number);
        return stem + digits + L".tmp";
    };
    // The longest name, with "FFFF", must fit in MAX_PATH, so every number tried below fits.
    if (nameOf(0xFFFF).size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (unique) {
        // Only the low 16 bits count, and no file is made: 0x12345 gives "…2345.tmp" and returns
        // 0x2345.
        unique &= 0xFFFF;
        CopyToBuffer(nameOf(unique), tempFileName, MAX_PATH);
        return unique;
    }
    // Numbers are tried from a start that differs between calls, and the file is made, so that the
    // name is this caller's alone.
    const UINT start = static_cast<UINT>(std::clock() ^ getpid() ^ std::time(nullptr));
    for (UINT i = 0; i < kUniqueNumbers; ++i) {
        // The numbers wrap around: from a start of 0xFFFE, FFFE and FFFF are tried, 0 is skipped,
        // then 1 follows.
        const UINT number = (start + i) % kUniqueNumbers;
        if (!number)
            continue;
        const std::wstring name = nameOf(number);
        // CREATE_NEW fails where the name is taken, so the file made here, left empty, is the
        // claim on the name.
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            CopyToBuffer(name, tempFileName, MAX_PATH);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // A taken or locked name moves on to the next number; any other error ends the search with
        // that error set.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ACCESS_DENIED)
            return 0;
    }
    // All 65535 numbers were taken.
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
