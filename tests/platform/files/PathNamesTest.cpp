/*
 * Exercises the Windows layer's path handling: GetFullPathNameW folding and completion,
 * confinement to a drive's root, the current folder, long and short names, final paths through
 * host symlinks and temporary file names. It also covers the C runtime's wide _wfopen and _wopen
 * calls on drive paths. Three helpers wrap the calls whose buffers need care and return empty text
 * on failure. Tests that rely on the current folder set it themselves first.
 */
#include "FileTestSupport.h"

#include "platform/Machine.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <unistd.h>

using files_test::Root;
using files_test::WriteText;

namespace {

// Returns empty when the call fails (0) or reports a required size of MAX_PATH or more, since then
// the buffer holds no full path.
std::wstring FullPath(const wchar_t* path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(path, MAX_PATH, buffer, nullptr);
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

// The return value is ignored, so on failure the zeroed buffer yields an empty result.
std::wstring CurrentFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

// Reads the whole file through _wfopen in 256-byte chunks until fread returns 0, and a file that
// cannot be opened reads as empty text.
std::string ReadStream(const wchar_t* path)
{
    FILE* stream = _wfopen(path, L"rb");
    if (!stream)
        return {};
    std::string text;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), stream)) > 0)
        text.append(buffer, n);
    std::fclose(stream);
    return text;
}

} // namespace

TEST(PathNames, FullPathsFoldDotsAndCompleteRelativeNames)
{
    EXPECT_EQ(FullPath(L"C:\\a\\..\\b\\.\\c.txt"), L"C:\\b\\c.txt");
    // Forward slashes become backslashes, the drive letter is upper-cased and a trailing separator
    // is kept.
    EXPECT_EQ(FullPath(L"c:/x/y/"), L"C:\\x\\y\\");
    // ".." at a drive root stays at the root instead of climbing past it.
    EXPECT_EQ(FullPath(L"C:\\..\\..\\up"), L"C:\\up");
    EXPECT_EQ(FullPath(L"\\\\?\\C:\\long\\name"), L"C:\\long\\name");
    // A drive-relative name is completed against that drive's current folder, here its root.
    EXPECT_EQ(FullPath(L"D:relative"), L"D:\\relative");
    // The \\server\share part of a UNC path is its root, so ".." cannot remove it.
    EXPECT_EQ(FullPath(L"\\\\server\\share\\..\\..\\x"), L"\\\\server\\share\\x");

    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\Users"));
    EXPECT_EQ(FullPath(L"sub\\f.txt"), L"C:\\Users\\sub\\f.txt");
    // "C:.." climbs from C:'s current folder, C:\Users, to C:\.
    EXPECT_EQ(FullPath(L"C:..\\x"), L"C:\\x");
    EXPECT_EQ(FullPath(L"."), L"C:\\Users");

    wchar_t small[4];
    LPWSTR filePart = nullptr;
    // With a buffer too small the result is the size needed including the NUL: the 15 characters
    // of C:\dir\file.txt plus 1 give 16. On success it is 15, the length without the NUL.
    EXPECT_EQ(GetFullPathNameW(L"C:\\dir\\file.txt", 4, small, &filePart), 16u);
    wchar_t buffer[MAX_PATH];
    EXPECT_EQ(GetFullPathNameW(L"C:\\dir\\file.txt", MAX_PATH, buffer, &filePart), 15u);
    EXPECT_STREQ(filePart, L"file.txt");
    // A name ending in a separator has no file part, so filePart is set to null.
    EXPECT_EQ(GetFullPathNameW(L"C:\\dir\\", MAX_PATH, buffer, &filePart), 7u);
    EXPECT_EQ(filePart, nullptr);
}

TEST(PathNames, NamesNeverLeaveTheirDrive)
{
    // The machine root holds machine.ini next to drive_c: ".." from the root of C: stays on C:.
    ASSERT_TRUE(WriteText(L"C:\\probe.txt", "x"));
    // C:\..\machine.ini resolves to C:\machine.ini, which does not exist, so the host file beside
    // drive_c stays out of reach. C:\..\probe.txt finds C:\probe.txt.
    EXPECT_EQ(GetFileAttributesW(L"C:\\..\\machine.ini"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"C:\\..\\probe.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

TEST(PathNames, TheCurrentFolderIsShownAsWindowsShowsIt)
{
    // Kept as it was given, whatever folder the host reaches through it.
    ASSERT_TRUE(SetCurrentDirectoryW(L"c:\\Windows\\System32\\"));
    // The trailing backslash is dropped and the drive letter upper-cased.
    EXPECT_EQ(CurrentFolder(), L"C:\\Windows\\System32");
    wchar_t small[3];
    // 19 characters plus the NUL give 20, the size asked for when 3 is too small, while the narrow
    // call succeeds and returns 19.
    EXPECT_EQ(GetCurrentDirectoryW(3, small), 20u);
    char narrow[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, narrow), 19u);
    EXPECT_STREQ(narrow, "C:\\Windows\\System32");

    // A relative name lands in the current folder.
    ASSERT_TRUE(WriteText(L"here.txt", "relative"));
    EXPECT_NE(GetFileAttributesW(L"C:\\Windows\\System32\\here.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(SetCurrentDirectoryW(L"C:\\missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A file cannot become the current folder, so the call fails with ERROR_DIRECTORY and the
    // folder stays unchanged.
    EXPECT_FALSE(SetCurrentDirectoryW(L"here.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_EQ(CurrentFolder(), L"C:\\Windows\\System32");
}

TEST(PathNames, LongAndShortFormsAreThePathOfAnExistingFile)
{
    wchar_t buffer[MAX_PATH];
    // C:\Program Files is 16 characters and comes back unchanged in both long and short form. With
    // room for only 5 the call returns 17, the size including the NUL.
    EXPECT_EQ(GetLongPathNameW(L"C:\\Program Files", buffer, MAX_PATH), 16u);
    EXPECT_STREQ(buffer, L"C:\\Program Files");
    EXPECT_EQ(GetShortPathNameW(L"C:\\Program Files", buffer, MAX_PATH), 16u);
    EXPECT_EQ(GetLongPathNameW(L"C:\\Program Files", buffer, 5), 17u);
    EXPECT_EQ(GetLongPathNameW(L"C:\\Nothing Here", buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(PathNames, AHandlesFinalPathIsWhereTheLinksOnTheWayLed)
{
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Data", nullptr) && CreateDirectoryW(L"C:\\Data\\Real", nullptr));
    ASSERT_TRUE(WriteText(L"C:\\Data\\Real\\a.txt", "x"));
    // The link is made on the host with a relative target, so C:\Docs leads into C:\Data\Real.
    ASSERT_EQ(symlink("Data/Real", (Root() + "/drive_c/Docs").c_str()), 0);
    const auto finalPath = [](const wchar_t* path, DWORD flags = FILE_NAME_NORMALIZED) {
        files_test::HandleGuard file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        wchar_t buffer[MAX_PATH] = {};
        // FILE_FLAG_BACKUP_SEMANTICS lets folders open too. A failed open, or a result that does
        // not fit MAX_PATH, gives empty text.
        const DWORD length = file.valid() ? GetFinalPathNameByHandleW(file.get(), buffer, MAX_PATH, flags) : 0;
        return length && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
    };
    EXPECT_EQ(finalPath(L"C:\\Docs\\a.txt"), L"\\\\?\\C:\\Data\\Real\\a.txt");
    // A lowercase name still finds the link, and the result uses the stored names and an
    // upper-case drive letter.
    EXPECT_EQ(finalPath(L"c:\\docs"), L"\\\\?\\C:\\Data\\Real");
    EXPECT_EQ(finalPath(L"C:\\"), L"\\\\?\\C:\\");
    EXPECT_EQ(finalPath(L"C:\\Docs", VOLUME_NAME_DOS | FILE_NAME_OPENED), L"\\\\?\\C:\\Data\\Real");
    // This volume name form is refused with ERROR_INVALID_PARAMETER, and nothing is returned.
    EXPECT_EQ(finalPath(L"C:\\Docs", 1 /* VOLUME_NAME_GUID */), L"");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // FILE_SHARE_DELETE lets the file be deleted below while this handle stays open.
    files_test::HandleGuard file(CreateFileW(L"C:\\Docs\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    wchar_t small[4];
    // \\?\C:\Data\Real\a.txt is 22 characters, so the too-small buffer gets back 23, counting the
    // NUL.
    EXPECT_EQ(GetFinalPathNameByHandleW(file.get(), small, 4, FILE_NAME_NORMALIZED), 23u);
    // A file linked nowhere any more has no path.
    ASSERT_TRUE(DeleteFileW(L"C:\\Data\\Real\\a.txt"));
    wchar_t buffer[MAX_PATH];
    // Once deleted, the open file has no path left, so the call fails with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFinalPathNameByHandleW(file.get(), buffer, MAX_PATH, FILE_NAME_NORMALIZED), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(PathNames, TemporaryFileNamesAreMadeOnceEach)
{
    wchar_t first[MAX_PATH] = {};
    wchar_t second[MAX_PATH] = {};
    // With unique 0 each call picks an unused number and creates the file, whether or not the
    // folder ends in a backslash. Only the first three letters of the prefix appear in the name.
    const UINT a = GetTempFileNameW(L"C:\\Windows\\Temp", L"quarnel", 0, first);
    const UINT b = GetTempFileNameW(L"C:\\Windows\\Temp\\", L"quarnel", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::wstring(first).rfind(L"C:\\Windows\\Temp\\qua", 0), 0u);
    EXPECT_EQ(std::wstring(first).substr(std::wcslen(first) - 4), L".tmp");
    EXPECT_EQ(GetFileAttributesW(first), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesW(second), FILE_ATTRIBUTE_ARCHIVE);

    wchar_t named[MAX_PATH] = {};
    // A nonzero unique value is used as given and written in hex, and the file is only named, not
    // created.
    EXPECT_EQ(GetTempFileNameW(L"C:\\Windows\\Temp", L"ab", 0x1A2B, named), 0x1A2Bu);
    EXPECT_STREQ(named, L"C:\\Windows\\Temp\\ab1A2B.tmp");
    EXPECT_EQ(GetFileAttributesW(named), INVALID_FILE_ATTRIBUTES);
    // A folder that does not exist fails with ERROR_DIRECTORY.
    EXPECT_EQ(GetTempFileNameW(L"C:\\Missing", L"ab", 0, named), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(CRuntimeFiles, WideStreamsOpenThroughTheDriveMap)
{
    FILE* stream = _wfopen(L"C:\\log.txt", L"wt");
    ASSERT_NE(stream, nullptr);
    std::fputs("first\n", stream);
    std::fclose(stream);
    // Different case and slashes name the same file, and mode "ab" appends after "first\n".
    ASSERT_EQ(_wfopen_s(&stream, L"c:/LOG.TXT", L"ab"), 0);
    std::fputs("second\n", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadStream(L"C:\\log.txt"), "first\nsecond\n");

    EXPECT_EQ(_wfopen(L"C:\\missing.txt", L"r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // A ccs= encoding in the mode is refused with EINVAL.
    EXPECT_EQ(_wfopen(L"C:\\log.txt", L"r, ccs=UTF-8"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_wfopen_s(nullptr, L"C:\\log.txt", L"r"), EINVAL);

    ASSERT_TRUE(SetFileAttributesW(L"C:\\log.txt", FILE_ATTRIBUTE_READONLY));
    // A read-only file cannot be opened to append or be removed, both giving EACCES, but it can be
    // renamed. Once its attribute is cleared it is removed, and a second remove fails with ENOENT.
    EXPECT_EQ(_wfopen(L"C:\\log.txt", L"a"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(_wremove(L"C:\\log.txt"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(_wrename(L"C:\\log.txt", L"C:\\renamed.txt"), 0);
    ASSERT_TRUE(SetFileAttributesW(L"C:\\renamed.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(_wremove(L"C:\\renamed.txt"), 0);
    EXPECT_EQ(_wremove(L"C:\\renamed.txt"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(CRuntimeFiles, DescriptorsOpenAsTheRuntimeFlagsSay)
{
    // Writes the whole text and closes fd. If the open failed, fd is -1, the write falls short and
    // the expectation fails.
    const auto write = [](int fd, const std::string& text) {
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    };
    write(_wopen(L"C:\\d.txt", _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY), "one\n");
    EXPECT_EQ(_wopen(L"C:\\d.txt", _O_WRONLY | _O_CREAT | _O_EXCL), -1);
    EXPECT_EQ(errno, EEXIST);
    // Appending writes at the end whatever the position.
    write(_wopen(L"c:/D.TXT", _O_WRONLY | _O_APPEND), "two\n");
    EXPECT_EQ(ReadStream(L"C:\\d.txt"), "one\ntwo\n");
    write(_wopen(L"C:\\d.txt", _O_RDWR | _O_TRUNC), "three\n");
    EXPECT_EQ(ReadStream(L"C:\\d.txt"), "three\n");

    EXPECT_EQ(_wopen(L"C:\\missing.txt", _O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    // Asking for both write-only and read-write access is refused with EINVAL.
    EXPECT_EQ(_wopen(L"C:\\d.txt", _O_WRONLY | _O_RDWR), -1);
    EXPECT_EQ(errno, EINVAL);
    // Without the write permission a new file is read-only.
    const int readOnly = _wopen(L"C:\\ro.txt", _O_WRONLY | _O_CREAT, _S_IREAD);
    ASSERT_GE(readOnly, 0);
    close(readOnly);
    EXPECT_TRUE(GetFileAttributesW(L"C:\\ro.txt") & FILE_ATTRIBUTE_READONLY);
}
