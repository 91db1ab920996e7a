// A save killed at its last step, when its draft is whole but has not taken the file's name: the
// old file stays whole, and nothing of the draft stays visible beside it, whether the file system
// gives drafts no name until they are whole or the draft had a name and a later save removes it.
#include "FileTestSupport.h"

#include "core/DraftFile.h"

#include "support/ShellLinks.h"

#include "platform/FolderDraft.h"
#include "platform/Text.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using files_test::ReadText;
using files_test::WriteText;

namespace {

constexpr const wchar_t* kFolder = L"C:\\Users\\Owner\\Desktop";

// One of the layer's writers that replace a file through a draft.
struct Writer {
    const char* name;                 // the test case's
    const char* what;
    const wchar_t* file;              // the file it replaces, in kFolder
    std::function<bool()> prepare;    // makes the old file (and what the save needs)
    std::function<bool(int)> save;    // the save, its text told apart by the number given
};

std::wstring InFolder(const wchar_t* name) { return std::wstring(kFolder) + L"\\" + name; }

const Writer kWriters[] = {
    {"IniWrite", "an INI file's write", L"cfg.ini", [] { return WriteText(InFolder(L"cfg.ini"), "[Clean]\r\nCleanLv=1\r\n"); },
     [](int round) {
         return WritePrivateProfileStringW(L"Clean", L"CleanLv", std::to_wstring(round + 2).c_str(),
                                           InFolder(L"cfg.ini").c_str()) != FALSE;
     }},
    {"ShortcutSave", "a shortcut's save", L"tool.lnk",
     [] { return testing_support::WriteShellLink(InFolder(L"tool.lnk"), L"C:\\Tools\\old.exe", L"old", L"", 0); },
     [](int round) {
         return testing_support::WriteShellLink(InFolder(L"tool.lnk"), L"C:\\Tools\\new" + std::to_wstring(round) + L".exe",
                                                L"new", L"", 0);
     }},
    {"CopyOverAFile", "a copy over a file", L"report.txt",
     [] { return WriteText(InFolder(L"report.txt"), "old report") && WriteText(L"C:\\report-new.txt", "new report"); },
     [](int) { return CopyFileW(L"C:\\report-new.txt", InFolder(L"report.txt").c_str(), FALSE) != FALSE; }},
    {"WholeFileInAHeldFolder", "a whole file written in its folder held", L"store.dat",
     [] { return WriteText(InFolder(L"store.dat"), "old store"); },
     [](int round) {
         const HANDLE folder = CreateFileW(kFolder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
         if (folder == INVALID_HANDLE_VALUE)
             return false;
         const std::string bytes = "store " + std::to_string(round);
         const bool placed = platform::ReplaceInFolder(folder, L"store.dat", bytes.data(), static_cast<DWORD>(bytes.size()));
         CloseHandle(folder);
         return placed;
     }},
};

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void StopHere() { raise(SIGSTOP); }

// Runs the save in a child process that stops itself where its draft is whole, and kills it there.
// Whether the child got there.
bool KillMidSave(const Writer& writer, bool unnamedAllowed)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        platform::SetDraftTestSettings({unnamedAllowed, std::chrono::seconds(0), &StopHere});
        writer.save(0);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    const bool stopped = WIFSTOPPED(status);
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return stopped;
}

class KilledSave : public ::testing::TestWithParam<std::tuple<int, bool>> {
protected:
    void TearDown() override { platform::SetDraftTestSettings({}); }
};

} // namespace

TEST_P(KilledSave, LeavesTheOldFileWholeAndNoDraftInSight)
{
    const Writer& writer = kWriters[std::get<0>(GetParam())];
    const bool unnamedAllowed = std::get<1>(GetParam());
    SCOPED_TRACE(writer.what);
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(writer.prepare());
    const std::string folder = files_test::Root() + "/drive_c/Users/Owner/Desktop";
    const std::string old = ReadText(InFolder(writer.file));
    const std::set<std::string> names = NamesIn(folder);

    ASSERT_TRUE(KillMidSave(writer, unnamedAllowed));
    EXPECT_EQ(ReadText(InFolder(writer.file)), old);
    if (unnamedAllowed) {
        EXPECT_EQ(NamesIn(folder), names);
        return;
    }
    // A named draft stays until a later save in the folder, a minute on, takes it for one left
    // behind. The Desktop is the user's: names that drafts of earlier versions had (after an INI
    // file beside it, or with a few letters), and the user's own files like them, stay.
    EXPECT_EQ(NamesIn(folder).size(), names.size() + 1);
    const std::set<std::string> others = {"desktop.ini", "desktop.ini.new4242", "cfg.ini.new2024",
                                          ".lnk-0123456789abcdef0123456789abcdef.saving", ".quarnel-copy-Ab12Cd",
                                          ".quarnel-copy-Backup", "store.dat.{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.saving",
                                          "report.txt.draft", "notes.new12", ".quarnel-draft-mine", "desktop.ini.new",
                                          "old.lnk-saving", "other.ini.new12"};
    for (const std::string& name : others)
        ASSERT_TRUE(WriteText(InFolder(platform::FromUtf8(name).c_str()), "the user's"));
    platform::SetDraftTestSettings({false, std::chrono::seconds(61), nullptr});
    ASSERT_TRUE(writer.save(1));
    std::set<std::string> expected = names;
    expected.insert(others.begin(), others.end());
    EXPECT_EQ(NamesIn(folder), expected);
    EXPECT_NE(ReadText(InFolder(writer.file)), old);
    for (const std::string& name : others)
        EXPECT_EQ("the user's", ReadText(InFolder(platform::FromUtf8(name).c_str()))) << name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, KilledSave,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kWriters))), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(kWriters[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_UnnamedDraft" : "_NamedDraft");
                         });
