// Deleting what a listing found by one handle: links opened themselves, folders listed through
// their handles with each entry's file index, names opened, made and moved relative to a folder held
// open, and a delete by handle that removes exactly the opened file whatever was swapped on its path.
#include "FileTestSupport.h"
#include "FolderCache.h"

#include "platform/HostMode.h"
#include "platform/Windows.h"
#include "support/TempMachine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cwchar>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <vector>

using files_test::HandleGuard;
using files_test::ReadText;
using files_test::WriteText;

namespace {

// Every share mode, so a handle the test holds never makes another open of the same name fail; the
// one check that wants a sharing violation opens its file with read sharing alone.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// DELETE is the access Dispose needs, and FILE_READ_ATTRIBUTES lets InfoOf read the handle.
// FILE_FLAG_OPEN_REPARSE_POINT is always added, so a link is opened itself and never what it leads
// to, which the link checks rely on.
HANDLE OpenForDelete(const std::wstring& path, DWORD flags = 0)
{
    return CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder at all, and FILE_LIST_DIRECTORY is
// what Listed needs. With the reparse flag, a folder path that is a link gives the link's own
// handle. There is no DELETE access, so Dispose on such a handle fails with ERROR_ACCESS_DENIED.
HANDLE OpenFolder(const std::wstring& path)
{
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

BY_HANDLE_FILE_INFORMATION InfoOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // A failed query is recorded but still returns the zero-filled record, so the checks that
    // follow fail instead of reading garbage.
    EXPECT_TRUE(GetFileInformationByHandle(handle, &info));
    return info;
}

uint64_t IndexOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    // Joins the two 32-bit halves into the index a listing reports; for example, high 1 and low 5
    // give 0x100000005.
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

BOOL Dispose(HANDLE handle)
{
    // Marks the handle's file for deletion. The tests check the name gone right after this call,
    // while the handle is still held.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
}

NTSTATUS OpenIn(HANDLE folder, const std::wstring& name, HANDLE& opened, ULONG options, DWORD access = DELETE)
{
    // A counted string over the name's characters with no terminator, both lengths in bytes:
    // L"b.tmp" gives 10. Because the length comes from size(), an embedded NUL stays in the name,
    // as in the L"a\0b" case.
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(WCHAR)), static_cast<USHORT>(name.size() * sizeof(WCHAR)),
                        const_cast<WCHAR*>(name.data())};
    // RootDirectory is the held folder, so the name is looked up in that folder whatever its path
    // now names. No attribute flags are set, unlike CreateIn.
    OBJECT_ATTRIBUTES attributes{sizeof(OBJECT_ATTRIBUTES), folder, &text, 0, nullptr, nullptr};
    IO_STATUS_BLOCK io{};
    // FILE_READ_ATTRIBUTES is added to any access asked, so InfoOf works on the opened handle.
    return NtOpenFile(&opened, access | FILE_READ_ATTRIBUTES, &attributes, &io, kShareAll, options);
}

// Every entry the folder's handle lists, by name, with its file index and attributes.
std::map<std::wstring, std::pair<uint64_t, DWORD>> Listed(HANDLE folder, DWORD bufferSize = 4096)
{
    // Keyed by name, so the order of entries and where the call boundaries fall do not matter when
    // two listings are compared.
    std::map<std::wstring, std::pair<uint64_t, DWORD>> entries;
    // uint64_t elements keep the records 8-byte aligned. One element is added so the rounded size
    // covers bufferSize: 1024 bytes gives 129 elements, though only bufferSize is passed.
    std::vector<uint64_t> buffer(bufferSize / sizeof(uint64_t) + 1);
    // The first call uses the restart class, so each Listed starts from the first entry even on a
    // handle already listed to its end.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, buffer.data(), bufferSize)) {
        // Later calls continue where the previous buffer stopped.
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (size_t offset = 0;;) {
            // Entries are chained by NextEntryOffset in bytes, with 0 on the last entry in the
            // buffer. FileNameLength is in bytes and the name is not terminated: 14 bytes is 7
            // characters.
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            entries[std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR))] = {
                static_cast<uint64_t>(entry->FileId.QuadPart), entry->FileAttributes};
            if (!entry->NextEntryOffset)
                break;
            offset += entry->NextEntryOffset;
        }
    }
    // The loop also ends on any other failure, such as ERROR_MORE_DATA when not even one entry
    // fits; this check catches that.
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    return entries;
}

} // namespace

TEST(DeleteByHandle, AFolderIsListedThroughItsHandleWithEachEntrysFileIndex)
{
    testing_support::TempMachine machine;
    namespace fs = std::filesystem;
    const std::string folder = machine.Root() + "/drive_c/list";
    fs::create_directories(folder + "/sub");
    // Long names make each entry large, so a 1024-byte buffer holds only a few and the listing
    // takes many calls.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(WriteText(L"C:\\list\\file-with-a-long-name-" + std::to_wstring(i), "x"));
    fs::create_directory_symlink(folder + "/sub", folder + "/link");

    HandleGuard handle(OpenFolder(L"C:\\list"));
    ASSERT_TRUE(handle.valid());
    // A small buffer takes several calls; a restart lists everything again.
    const auto entries = Listed(handle.get(), 1024);
    // Whole-map equality shows that the small buffer lost or doubled nothing across call
    // boundaries and that a restart lists everything again.
    EXPECT_EQ(entries, Listed(handle.get(), 64 * 1024));
    // 300 files plus sub and link, with no "." or "..".
    ASSERT_EQ(302u, entries.size());
    EXPECT_EQ(0u, entries.count(L"."));
    HandleGuard file(OpenForDelete(L"C:\\list\\file-with-a-long-name-7"));
    // The index from the open handle matches the listing's FileId, so an entry found by listing
    // can be matched to a later open.
    EXPECT_EQ(IndexOf(InfoOf(file.get())), entries.at(L"file-with-a-long-name-7").first);
    EXPECT_TRUE(entries.at(L"link").second & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(entries.at(L"sub").second & FILE_ATTRIBUTE_DIRECTORY);

    char tiny[16];
    // Sixteen bytes cannot hold one entry, so the call fails with ERROR_MORE_DATA instead of
    // returning part of one.
    EXPECT_FALSE(GetFileInformationByHandleEx(handle.get(), FileIdBothDirectoryRestartInfo, tiny, sizeof(tiny)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetLastError());
    // A file handle lists nothing; only the failure is checked, not its error.
    EXPECT_FALSE(GetFileInformationByHandleEx(file.get(), FileIdBothDirectoryInfo, tiny, sizeof(tiny)));
    EXPECT_FALSE(GetFileInformationByHandleEx(nullptr, FileIdBothDirectoryInfo, tiny, sizeof(tiny)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(DeleteByHandle, TheOpenedFileGoesAndNothingThatTookItsNameOrPathSince)
{
    testing_support::TempMachine machine;
    namespace fs = std::filesystem;
    const std::string c = machine.Root() + "/drive_c";
    fs::create_directories(c + "/junk");
    fs::create_directories(c + "/docs");
    ASSERT_TRUE(WriteText(L"C:\\junk\\a.tmp", "junk"));
    ASSERT_TRUE(WriteText(L"C:\\junk\\b.tmp", "junk"));
    ASSERT_TRUE(WriteText(L"C:\\docs\\a.tmp", "document"));
    ASSERT_TRUE(WriteText(L"C:\\docs\\b.tmp", "document"));
    // A link in junk leading into docs: deleting through junk must leave docs alone.
    fs::create_symlink(c + "/docs/a.tmp", c + "/junk/link.tmp");

    // A link is opened itself and removed, never what it leads to.
    HandleGuard link(OpenForDelete(L"C:\\junk\\link.tmp"));
    ASSERT_TRUE(link.valid());
    EXPECT_TRUE(InfoOf(link.get()).dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(Dispose(link.get()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(c + "/junk/link.tmp")));
    EXPECT_EQ("document", ReadText(L"C:\\docs\\a.tmp"));

    // Another file renamed onto the opened name after its check by the handle: the delete refuses,
    // and takes neither.
    HandleGuard opened(OpenForDelete(L"C:\\junk\\a.tmp"));
    ASSERT_TRUE(opened.valid());
    // The opened file has this one name alone, so once the name is moved away and reused, no name
    // of the opened file is left at its path.
    EXPECT_EQ(1u, InfoOf(opened.get()).nNumberOfLinks);
    fs::rename(c + "/junk/a.tmp", c + "/moved.tmp");
    fs::copy_file(c + "/docs/a.tmp", c + "/junk/a.tmp");
    // The name now holds a different file; the delete fails with ERROR_FILE_NOT_FOUND, and both
    // the new a.tmp and the moved original stay, as the next two checks show.
    EXPECT_FALSE(Dispose(opened.get()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ("document", ReadText(L"C:\\junk\\a.tmp"));
    EXPECT_EQ("junk", testing_support::ReadFile(c + "/moved.tmp"));

    // The folder held open: after its path is swapped for a link to the documents, a name opened
    // relative to it is still the folder's own, and goes.
    HandleGuard folder(OpenFolder(L"C:\\junk"));
    ASSERT_TRUE(folder.valid());
    fs::rename(c + "/junk", c + "/junk-away");
    fs::create_directory_symlink(c + "/docs", c + "/junk");
    HANDLE entry = nullptr;
    // FILE_OPEN_REPARSE_POINT means that even a link named b.tmp would be opened itself.
    ASSERT_EQ(STATUS_SUCCESS, OpenIn(folder.get(), L"b.tmp", entry, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
    HandleGuard entryGuard(entry);
    EXPECT_TRUE(Dispose(entry));
    // The b.tmp removed is the one in the held folder's real place, now junk-away; the one in
    // docs, reached through the new link, stays.
    EXPECT_FALSE(fs::exists(c + "/junk-away/b.tmp"));
    EXPECT_EQ("document", ReadText(L"C:\\docs\\b.tmp"));

    // A folder handle whose path is now a link: the link itself, which lists nothing.
    HandleGuard swapped(OpenFolder(L"C:\\junk"));
    ASSERT_TRUE(swapped.valid());
    EXPECT_TRUE(InfoOf(swapped.get()).dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // Through the link's handle no entry can be opened, so nothing in docs is reached.
    EXPECT_FALSE(NT_SUCCESS(OpenIn(swapped.get(), L"b.tmp", entry, FILE_NON_DIRECTORY_FILE)));
    EXPECT_TRUE(fs::exists(c + "/docs/b.tmp"));
}

TEST(DeleteByHandle, BadRequestsGetClearErrorsAndDeleteNothing)
{
    testing_support::TempMachine machine;
    namespace fs = std::filesystem;
    const std::string c = machine.Root() + "/drive_c";
    fs::create_directories(c + "/f/sub");
    ASSERT_TRUE(WriteText(L"C:\\f\\a.tmp", "a"));
    ASSERT_TRUE(WriteText(L"C:\\f\\sub\\b.tmp", "b"));
    HandleGuard folder(OpenFolder(L"C:\\f"));
    ASSERT_TRUE(folder.valid());
    HANDLE entry = nullptr;
    // An empty name, "..", a name with a separator, and a name holding a NUL are all refused, so
    // only a plain single name inside the folder is accepted.
    for (const std::wstring& name : {std::wstring(), std::wstring(L".."), std::wstring(L"sub\\b.tmp"), std::wstring(L"a\0b", 3)})
        EXPECT_EQ(STATUS_OBJECT_NAME_INVALID, OpenIn(folder.get(), name, entry, 0));
    EXPECT_EQ(STATUS_OBJECT_NAME_NOT_FOUND, OpenIn(folder.get(), L"missing", entry, 0));
    EXPECT_EQ(STATUS_INVALID_HANDLE, OpenIn(nullptr, L"a.tmp", entry, 0));
    EXPECT_EQ(STATUS_FILE_IS_A_DIRECTORY, OpenIn(folder.get(), L"sub", entry, FILE_NON_DIRECTORY_FILE));
    EXPECT_EQ(STATUS_NOT_A_DIRECTORY, OpenIn(folder.get(), L"a.tmp", entry, FILE_DIRECTORY_FILE));
    // Ties the NT status seen here to the Win32 error that Dispose reports for the same case.
    EXPECT_EQ(static_cast<ULONG>(ERROR_FILE_NOT_FOUND), RtlNtStatusToDosError(STATUS_OBJECT_NAME_NOT_FOUND));

    // A folder that still holds something stays; a handle without DELETE access deletes nothing.
    ASSERT_EQ(STATUS_SUCCESS, OpenIn(folder.get(), L"sub", entry, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
    HandleGuard sub(entry);
    // sub still holds b.tmp, so it stays, with ERROR_DIR_NOT_EMPTY.
    EXPECT_FALSE(Dispose(sub.get()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), GetLastError());
    // The folder's handle came from OpenFolder, which has no DELETE access.
    EXPECT_FALSE(Dispose(folder.get()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    // A file held without leave to delete it cannot be opened for deletion.
    HandleGuard held(CreateFileW(L"C:\\f\\a.tmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(STATUS_SHARING_VIOLATION, OpenIn(folder.get(), L"a.tmp", entry, FILE_NON_DIRECTORY_FILE));
    // A file made read-only right after its check, within the change time's tick, is refused.
    ASSERT_TRUE(WriteText(L"C:\\f\\ro.tmp", "kept"));
    HandleGuard readOnly(OpenForDelete(L"C:\\f\\ro.tmp"));
    ASSERT_TRUE(readOnly.valid());
    EXPECT_FALSE(InfoOf(readOnly.get()).dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    fs::permissions(c + "/f/ro.tmp", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The handle was opened while the file was writable; the read-only bit is checked again when
    // the delete is made, so the delete is refused.
    EXPECT_FALSE(Dispose(readOnly.get()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(fs::exists(c + "/f/ro.tmp"));
    // Its attribute is cleared through a handle with leave to write attributes, times of zero left
    // as they are; then it goes.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // The handle from OpenForDelete lacks FILE_WRITE_ATTRIBUTES, so clearing the attribute through
    // it is denied.
    EXPECT_FALSE(SetFileInformationByHandle(readOnly.get(), FileBasicInfo, &basic, sizeof(basic)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    HandleGuard writable(CreateFileW(L"C:\\f\\ro.tmp", DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    ASSERT_TRUE(writable.valid());
    const BY_HANDLE_FILE_INFORMATION before = InfoOf(writable.get());
    EXPECT_TRUE(SetFileInformationByHandle(writable.get(), FileBasicInfo, &basic, sizeof(basic)));
    const BY_HANDLE_FILE_INFORMATION after = InfoOf(writable.get());
    EXPECT_FALSE(after.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    // All times in basic are zero, so the last write time read before and after must be the same.
    EXPECT_EQ(before.ftLastWriteTime.dwLowDateTime, after.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(before.ftLastWriteTime.dwHighDateTime, after.ftLastWriteTime.dwHighDateTime);
    EXPECT_TRUE(Dispose(writable.get()));
    FILE_DISPOSITION_INFO disposition{TRUE};
    // A length of 0 is too small for FILE_DISPOSITION_INFO. ERROR_INVALID_PARAMETER comes ahead of
    // the access denial this handle would otherwise get.
    EXPECT_FALSE(SetFileInformationByHandle(folder.get(), FileDispositionInfo, &disposition, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // None of the refused requests removed anything.
    EXPECT_TRUE(fs::exists(c + "/f/a.tmp"));
    EXPECT_TRUE(fs::exists(c + "/f/sub/b.tmp"));
}

namespace {

// Like OpenIn, but it makes or opens by disposition and hands back io.Information (FILE_CREATED,
// FILE_OVERWRITTEN or FILE_OPENED), so a caller can tell which path ran. OBJ_CASE_INSENSITIVE lets
// "A.TXT" meet "a.txt". The handle carries write access, DELETE for MoveTo and Dispose, and
// FILE_READ_ATTRIBUTES for InfoOf.
NTSTATUS CreateIn(HANDLE folder, const std::wstring& name, HANDLE& made, ULONG disposition, ULONG options,
                  ULONG_PTR& information)
{
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(WCHAR)), static_cast<USHORT>(name.size() * sizeof(WCHAR)),
                        const_cast<WCHAR*>(name.data())};
    OBJECT_ATTRIBUTES attributes{sizeof(OBJECT_ATTRIBUTES), folder, &text, OBJ_CASE_INSENSITIVE, nullptr, nullptr};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtCreateFile(&made, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, kShareAll, disposition, options, nullptr, 0);
    information = io.Information;
    return status;
}

BOOL MoveTo(HANDLE file, HANDLE folder, const std::wstring& name, bool replace)
{
    // FILE_RENAME_INFO ends in a one-character name array, so this size leaves one spare WCHAR;
    // the vector is zero-filled, so that character is 0. L"moved.txt" gives a FileNameLength of
    // 18.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(WCHAR));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace;
    // A null folder resolves the name in the file's current folder, as the move to again.txt
    // inside sub shows.
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::copy(name.begin(), name.end(), rename->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
}

} // namespace

TEST(DeleteByHandle, NamesAreMadeAndMovedInAHeldFolderNeverThroughALink)
{
    testing_support::TempMachine machine;
    namespace fs = std::filesystem;
    const std::string c = machine.Root() + "/drive_c";
    fs::create_directories(c + "/f/sub");
    fs::create_directories(c + "/docs");
    ASSERT_TRUE(WriteText(L"C:\\docs\\doc.txt", "document"));
    ASSERT_TRUE(WriteText(L"C:\\f\\a.txt", "old"));
    fs::create_symlink(c + "/docs/doc.txt", c + "/f/link.txt");
    fs::create_directory_symlink(c + "/docs", c + "/f/linkdir");
    // A host pipe, to show that a name that is not a regular file is never overwritten.
    ASSERT_EQ(0, mkfifo((c + "/f/fifo").c_str(), 0600));
    HandleGuard folder(OpenFolder(L"C:\\f"));
    ASSERT_TRUE(folder.valid());

    struct Case {
        const wchar_t* name;
        ULONG disposition;
        ULONG options;
        NTSTATUS status;
        ULONG_PTR information;
    };
    // Rows run in order in one folder, so names made by earlier rows (new.txt, made) are what
    // later rows and the moves below meet. link.txt collides under FILE_CREATE but is denied under
    // FILE_OVERWRITE_IF instead of being followed into docs. SUB opens the existing sub. The
    // disposition 7 is one the call rejects.
    const Case cases[] = {
        {L"new.txt", FILE_CREATE, FILE_NON_DIRECTORY_FILE, STATUS_SUCCESS, FILE_CREATED},
        {L"A.TXT", FILE_CREATE, FILE_NON_DIRECTORY_FILE, STATUS_OBJECT_NAME_COLLISION, 0},
        {L"link.txt", FILE_CREATE, FILE_NON_DIRECTORY_FILE, STATUS_OBJECT_NAME_COLLISION, 0},
        {L"a.txt", FILE_OVERWRITE_IF, FILE_NON_DIRECTORY_FILE, STATUS_SUCCESS, FILE_OVERWRITTEN},
        {L"fresh.txt", FILE_OVERWRITE_IF, FILE_NON_DIRECTORY_FILE, STATUS_SUCCESS, FILE_CREATED},
        {L"link.txt", FILE_OVERWRITE_IF, FILE_NON_DIRECTORY_FILE, STATUS_ACCESS_DENIED, 0},
        {L"fifo", FILE_OVERWRITE_IF, FILE_NON_DIRECTORY_FILE, STATUS_ACCESS_DENIED, 0},
        {L"sub", FILE_OVERWRITE_IF, FILE_NON_DIRECTORY_FILE, STATUS_FILE_IS_A_DIRECTORY, 0},
        {L"made", FILE_CREATE, FILE_DIRECTORY_FILE, STATUS_SUCCESS, FILE_CREATED},
        {L"sub", FILE_CREATE, FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_COLLISION, 0},
        {L"SUB", FILE_OPEN_IF, FILE_DIRECTORY_FILE, STATUS_SUCCESS, FILE_OPENED},
        {L"more", FILE_OPEN_IF, FILE_DIRECTORY_FILE, STATUS_SUCCESS, FILE_CREATED},
        {L"linkdir", FILE_CREATE, FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_COLLISION, 0},
        {L"linkdir", FILE_OPEN_IF, FILE_DIRECTORY_FILE, STATUS_ACCESS_DENIED, 0},
        {L"a.txt", FILE_OPEN_IF, FILE_DIRECTORY_FILE, STATUS_NOT_A_DIRECTORY, 0},
        {L"sub\\x.txt", FILE_CREATE, FILE_NON_DIRECTORY_FILE, STATUS_OBJECT_NAME_INVALID, 0},
        {L"x.txt", 7, FILE_NON_DIRECTORY_FILE, STATUS_INVALID_PARAMETER, 0},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(testing::Message() << std::string(one.name, one.name + wcslen(one.name)) << " " << one.disposition);
        HANDLE made = nullptr;
        // A value no call reports, so a success that leaves Information unset shows.
        ULONG_PTR information = 99;
        EXPECT_EQ(one.status, CreateIn(folder.get(), one.name, made, one.disposition, one.options, information));
        HandleGuard guard(made ? made : INVALID_HANDLE_VALUE);
        if (one.status == STATUS_SUCCESS) {
            EXPECT_EQ(one.information, information);
            // The directory option asked for must match what was actually made or opened.
            EXPECT_EQ((one.options & FILE_DIRECTORY_FILE) != 0,
                      (InfoOf(made).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        }
    }
    EXPECT_EQ(static_cast<ULONG>(ERROR_ALREADY_EXISTS), RtlNtStatusToDosError(STATUS_OBJECT_NAME_COLLISION));
    // FILE_OVERWRITE_IF on a.txt emptied it.
    EXPECT_EQ("", ReadText(L"C:\\f\\a.txt"));
    EXPECT_EQ("document", ReadText(L"C:\\docs\\doc.txt"));
    // The SUB row reached the existing sub instead of making a second name that differs only by
    // case.
    EXPECT_FALSE(fs::exists(c + "/f/SUB"));
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(c + "/f/fifo").type());

    // A file made in the held folder moves by its handle into another held folder, then within it;
    // a name in the way is kept unless the move replaces it, and a link in the way is replaced itself.
    HANDLE made = nullptr;
    ULONG_PTR information = 0;
    ASSERT_EQ(STATUS_SUCCESS, CreateIn(folder.get(), L"r.txt", made, FILE_CREATE, FILE_NON_DIRECTORY_FILE, information));
    HandleGuard file(made);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "r", 1, &written, nullptr));
    HandleGuard sub(OpenFolder(L"C:\\f\\sub"));
    EXPECT_TRUE(MoveTo(file.get(), sub.get(), L"moved.txt", false));
    EXPECT_TRUE(MoveTo(file.get(), nullptr, L"again.txt", false));
    EXPECT_EQ("r", testing_support::ReadFile(c + "/f/sub/again.txt"));
    // new.txt was made by the first table row, and without replace the move keeps it.
    EXPECT_FALSE(MoveTo(file.get(), folder.get(), L"new.txt", false));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Replace is asked, but made is a folder made by the table, so the move is denied.
    EXPECT_FALSE(MoveTo(file.get(), folder.get(), L"made", true));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_FALSE(MoveTo(file.get(), folder.get(), L"sub\\x.txt", true));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
    // The link at the name is replaced itself by a regular file, and the document it led to is
    // untouched.
    EXPECT_TRUE(MoveTo(file.get(), folder.get(), L"link.txt", true));
    EXPECT_EQ(fs::file_type::regular, fs::symlink_status(c + "/f/link.txt").type());
    EXPECT_EQ("document", ReadText(L"C:\\docs\\doc.txt"));
    // It takes another file's permission bits by their handles, never a set-id bit.
    fs::permissions(c + "/f/new.txt", fs::perms::owner_all | fs::perms::group_read | fs::perms::set_uid);
    HandleGuard model(OpenForDelete(L"C:\\f\\new.txt"));
    EXPECT_TRUE(platform::TakeHostMode(file.get(), model.get()));
    EXPECT_EQ(fs::perms::owner_all | fs::perms::group_read, fs::status(c + "/f/link.txt").permissions());

    // The held folder's path swapped for a link to the documents: the move still lands in the held
    // folder. A handle whose name now names another file moves nothing.
    fs::rename(c + "/f", c + "/f-away");
    fs::create_directory_symlink(c + "/docs", c + "/f");
    // The held folder now lives at f-away while its old path leads to docs; the move lands in
    // f-away and docs/doc.txt keeps its text.
    EXPECT_TRUE(MoveTo(file.get(), folder.get(), L"doc.txt", true));
    EXPECT_EQ("r", testing_support::ReadFile(c + "/f-away/doc.txt"));
    EXPECT_EQ("document", testing_support::ReadFile(c + "/docs/doc.txt"));
    // The file is renamed on the host and another file put at its name, so the handle's name now
    // names a different file and the move fails with ERROR_FILE_NOT_FOUND.
    fs::rename(c + "/f-away/doc.txt", c + "/f-away/elsewhere.txt");
    fs::copy_file(c + "/docs/doc.txt", c + "/f-away/doc.txt");
    EXPECT_FALSE(MoveTo(file.get(), folder.get(), L"last.txt", false));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(fs::exists(c + "/f-away/last.txt"));
}

// A second name is given to exactly the opened file, whatever its first name leads to meanwhile,
// and only where the name is free: a file or a link at the name stays as it is.
TEST(DeleteByHandle, AnOpenedFileTakesASecondNameInAHeldFolderOnlyWhereTheNameIsFree)
{
    testing_support::TempMachine machine;
    namespace fs = std::filesystem;
    const std::string c = machine.Root() + "/drive_c";
    fs::create_directories(c + "/f");
    fs::create_directories(c + "/keep");
    fs::create_directories(c + "/docs");
    ASSERT_TRUE(WriteText(L"C:\\f\\a.txt", "old"));
    ASSERT_TRUE(WriteText(L"C:\\docs\\doc.txt", "document"));
    fs::create_symlink(c + "/docs/doc.txt", c + "/keep/link.txt");
    HandleGuard file(OpenForDelete(L"C:\\f\\a.txt"));
    HandleGuard keep(OpenFolder(L"C:\\keep"));
    ASSERT_TRUE(file.valid() && keep.valid());
    // The opened file now lives as b.txt, and a different file holds a.txt, so any new name must
    // reach the "old" text, not "swapped".
    fs::rename(c + "/f/a.txt", c + "/f/b.txt");
    ASSERT_TRUE(WriteText(L"C:\\f\\a.txt", "swapped"));

    // Builds FILE_LINK_INFORMATION like MoveTo's record, rooted in keep. The optional length lets
    // a call pass a size shorter than the record.
    const auto link = [&](const std::wstring& name, bool replace, ULONG length = 0) {
        std::vector<unsigned char> buffer(sizeof(FILE_LINK_INFORMATION) + name.size() * sizeof(WCHAR));
        auto* information = reinterpret_cast<FILE_LINK_INFORMATION*>(buffer.data());
        information->ReplaceIfExists = replace;
        information->RootDirectory = keep.get();
        information->FileNameLength = static_cast<ULONG>(name.size() * sizeof(WCHAR));
        std::copy(name.begin(), name.end(), information->FileName);
        IO_STATUS_BLOCK io {};
        return NtSetInformationFile(file.get(), &io, information, length ? length : static_cast<ULONG>(buffer.size()),
                                    FileLinkInformation);
    };
    EXPECT_EQ(STATUS_SUCCESS, link(L"kept.txt", false));
    EXPECT_EQ("old", testing_support::ReadFile(c + "/keep/kept.txt"));
    // The new name shares the opened file, now at b.txt, not the file now at a.txt.
    EXPECT_TRUE(fs::equivalent(c + "/f/b.txt", c + "/keep/kept.txt"));
    EXPECT_EQ(STATUS_OBJECT_NAME_COLLISION, link(L"kept.txt", false));
    EXPECT_EQ(STATUS_OBJECT_NAME_COLLISION, link(L"KEPT.TXT", false));
    EXPECT_EQ(STATUS_OBJECT_NAME_COLLISION, link(L"link.txt", false));
    EXPECT_EQ(fs::file_type::symlink, fs::symlink_status(c + "/keep/link.txt").type());
    EXPECT_EQ("document", ReadText(L"C:\\docs\\doc.txt"));
    // Replacing is refused outright, even where the name is free; only a free name is ever given.
    EXPECT_EQ(STATUS_INVALID_PARAMETER, link(L"other.txt", true));
    // Four bytes are shorter than the record itself.
    EXPECT_EQ(STATUS_INVALID_PARAMETER, link(L"other.txt", false, 4));
    EXPECT_EQ(STATUS_OBJECT_NAME_INVALID, link(L"sub\\other.txt", false));
    // keep holds only what it held plus kept.txt, so no refused call made a name.
    EXPECT_EQ((std::set<std::string>{"kept.txt", "link.txt"}), [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(c + "/keep"))
            names.insert(entry.path().filename().string());
        return names;
    }());
    IO_STATUS_BLOCK io {};
    // An information class this call rejects, passed with no buffer.
    EXPECT_EQ(STATUS_INVALID_INFO_CLASS, NtSetInformationFile(file.get(), &io, nullptr, 0, static_cast<FILE_INFORMATION_CLASS>(4)));
    EXPECT_EQ("swapped", ReadText(L"C:\\f\\a.txt"));
}

// A folder that names are made in one after another, as an extraction fills it, is read once for
// all of them, not once per name; each name still takes the case of a name that the folder holds,
// be it made, renamed or deleted by the layer itself or by another process meanwhile.
TEST(DeleteByHandle, NamesMadeOneAfterAnotherInAHeldFolderReadItOnce)
{
    testing_support::TempMachine machine;
    namespace fs = std::filesystem;
    const std::string fill = machine.Root() + "/drive_c/fill";
    fs::create_directories(fill);
    // Made by host writes before the folder is held, as names the layer did not make.
    machine.WriteFile("drive_c/fill/Report.TXT", "report");
    machine.WriteFile("drive_c/fill/gone.dat", "gone");
    HandleGuard folder(OpenFolder(L"C:\\fill"));
    ASSERT_TRUE(folder.valid());
    const auto make = [&](const std::wstring& name, ULONG disposition, ULONG_PTR& information) {
        HANDLE made = nullptr;
        EXPECT_EQ(STATUS_SUCCESS, CreateIn(folder.get(), name, made, disposition, FILE_NON_DIRECTORY_FILE, information))
            << std::string(name.begin(), name.end());
        return made;
    };

    // FolderReadings is a running count; only the rise from here is checked, at the end.
    const unsigned long readings = platform::files::FolderReadings();
    constexpr int kNames = 5000;
    for (int i = 0; i < kNames; ++i) {
        const std::wstring name = L"Entry" + std::to_wstring(i);
        ULONG_PTR information = 0;
        // Each .TMP name is new, so FILE_OVERWRITE_IF must report FILE_CREATED; the file is then
        // renamed over its final name, as an extraction writes.
        HandleGuard file(make(name + L".TMP", FILE_OVERWRITE_IF, information));
        ASSERT_EQ(static_cast<ULONG_PTR>(FILE_CREATED), information);
        ASSERT_TRUE(MoveTo(file.get(), folder.get(), name, true));
        if (i == kNames / 2) {
            // Another process's name, and a name the layer deletes by its handle.
            machine.WriteFile("drive_c/fill/Late.Txt", "late");
            // Opened by a different case and deleted by handle, so a later Gone.Dat must be made,
            // not found.
            HandleGuard gone(make(L"GONE.DAT", FILE_OPEN, information));
            ASSERT_TRUE(Dispose(gone.get()));
        }
    }
    // Names alike but for case reach the names the folder holds, whoever made them.
    for (const auto& [name, disposition, expected] :
         {std::tuple {L"ENTRY7", FILE_OVERWRITE_IF, FILE_OVERWRITTEN}, std::tuple {L"entry4999", FILE_OPEN_IF, FILE_OPENED},
          std::tuple {L"report.txt", FILE_OPEN_IF, FILE_OPENED}, std::tuple {L"LATE.TXT", FILE_OPEN_IF, FILE_OPENED},
          std::tuple {L"Gone.Dat", FILE_OPEN_IF, FILE_CREATED}}) {
        ULONG_PTR information = 0;
        HandleGuard file(make(name, disposition, information));
        EXPECT_EQ(static_cast<ULONG_PTR>(expected), information) << std::string(name, name + wcslen(name));
    }
    // At most three folder reads for over 5000 names, while every lookup still saw the late and
    // deleted names.
    EXPECT_LE(platform::files::FolderReadings() - readings, 3u);

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fill))
        names.insert(entry.path().filename().string());
    // 5000 Entry names plus Report.TXT, Late.Txt and Gone.Dat; gone.dat was deleted and every .TMP
    // name was moved away.
    EXPECT_EQ(static_cast<size_t>(kNames + 3), names.size());
    for (const char* name : {"Entry7", "Entry4999", "Report.TXT", "Late.Txt", "Gone.Dat"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ("", testing_support::ReadFile(fill + "/Entry7"));
    // FILE_OPEN_IF through report.txt left the file's contents and its name's case as they were.
    EXPECT_EQ("report", testing_support::ReadFile(fill + "/Report.TXT"));
}
