#include "KernelTestSupport.h"

#include "support/OtherUser.h"
#include "support/StandInPkexec.h"
#include "support/TempMachine.h"
#include "support/UsersMachine.h"

#include "platform/Machine.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class KernelShellExecute : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary machine and program folder, and `record_` lies inside
        // it.
        folder_ = machine_.UseProgramFolder();
        record_ = machine_.Root() + "/opened.txt";
        setenv("QUARNEL_OPEN_COMMAND", kernel_test::HelperPath().c_str(), 1);
        setenv("KERNEL_HELPER_RECORD", record_.c_str(), 1);
    }
    void TearDown() override
    {
        // Unset so later tests do not inherit this test's opener or record.
        unsetenv("QUARNEL_OPEN_COMMAND");
        unsetenv("KERNEL_HELPER_RECORD");
    }

    // Runs the request to its end and gives the started process's exit code.
    DWORD Execute(SHELLEXECUTEINFOW& info)
    {
        // `SEE_MASK_NOCLOSEPROCESS` makes the call return `hProcess`. `STILL_ACTIVE` doubles as
        // the failure result, both when the call fails and when no exit code is read.
        info.cbSize = sizeof(info);
        info.fMask |= SEE_MASK_NOCLOSEPROCESS;
        if (!ShellExecuteExW(&info))
            return STILL_ACTIVE;
        EXPECT_NE(nullptr, info.hProcess);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 10000));
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        return code;
    }

    testing_support::TempMachine machine_;
    std::string folder_;
    std::string record_;
};

TEST_F(KernelShellExecute, ProgramsStartWithTheirParameters)
{
    // `Administrator=1` lets "runas" start the program without going through pkexec.
    machine_.WriteMachineIni("[Machine]\nAdministrator=1\n");
    kernel_test::InstallHelper(folder_, "Sweepdeck");
    unsetenv("KERNEL_HELPER_RECORD");
    SHELLEXECUTEINFOW info {};
    const std::wstring file = platform::WindowsPath(folder_) + L"\\Sweepdeck.exe";
    info.lpFile = file.c_str();
    info.lpVerb = L"runas";
    info.lpParameters = L"exit 2A";
    info.nShow = SW_SHOWNORMAL;
    // "exit 2A" makes the helper exit with 0x2A; an `hInstApp` above 32 means success.
    EXPECT_EQ(0x2Au, Execute(info));
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);

    // A bare file name with no verb; `Execute` fills in `cbSize` itself.
    SHELLEXECUTEINFOW bare {};
    bare.lpFile = L"Sweepdeck.exe";
    bare.lpParameters = L"cwd";
    bare.lpDirectory = L"C:\\Users";
    EXPECT_EQ(0u, Execute(bare));
}

TEST_F(KernelShellExecute, RunAsWithoutAdministratorNeedsPkexec)
{
    // A real pkexec would prompt for a password, so the test only runs where none is installed.
    if (access("/usr/bin/pkexec", X_OK) == 0)
        GTEST_SKIP() << "pkexec is installed here; it would ask for a password";
    machine_.WriteMachineIni("[Machine]\nAdministrator=0\n");
    kernel_test::InstallHelper(folder_, "Sweepdeck");
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.lpVerb = L"runas";
    info.lpFile = L"Sweepdeck.exe";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
    EXPECT_EQ(SE_ERR_ACCESSDENIED, reinterpret_cast<INT_PTR>(info.hInstApp));
}

// A granted elevation runs exactly the program it names, whatever its path holds, and tells a start
// only once that program runs: a file that cannot run fails as its plain start does.
TEST_F(KernelShellExecute, AGrantedElevationRunsTheNamedProgramOrFailsAsAPlainStart)
{
    machine_.WriteMachineIni("[Machine]\nAdministrator=0\n");
    const std::string folder = machine_.UseProgramFolder("m=1");
    kernel_test::InstallHelper(folder, "Sweepdeck");
    // Executable bits on content that is no program: the plain start must fail, and its error is
    // kept for comparison.
    std::ofstream(folder + "/broken") << "no program";
    ASSERT_EQ(0, chmod((folder + "/broken").c_str(), 0755));
    const std::wstring broken = platform::WindowsPath(folder) + L"\\broken";
    SHELLEXECUTEINFOW plain {};
    plain.cbSize = sizeof(plain);
    plain.lpFile = broken.c_str();
    ASSERT_FALSE(ShellExecuteExW(&plain));
    const DWORD cannotRun = GetLastError();
    testing_support::WithStandInPkexec(machine_.Root() + "/granting", "#!/bin/sh\nexec \"$@\"\n",
                                       [&](const testing_support::DiskCheck& check) {
        SHELLEXECUTEINFOW info {};
        info.lpVerb = L"runas";
        info.lpFile = L"Sweepdeck.exe";
        info.lpParameters = L"exit 2A";
        // The helper notes each argument on a line of its own in `record_`.
        check(Execute(info) == 0 && testing_support::ReadFile(record_) == "exit\n2A\n",
              "the named program runs with its arguments");
        SHELLEXECUTEINFOW failing {};
        failing.cbSize = sizeof(failing);
        failing.lpVerb = L"runas";
        failing.lpFile = broken.c_str();
        // An elevated start of the broken file must fail with the same error as its plain start.
        check(!ShellExecuteExW(&failing) && GetLastError() == cannotRun, "a file that cannot run fails with its error");
    });
}

// Root over a user's machine that says its user is no administrator still elevates through
// pkexec, which runs as root whatever it is handed: it gets only programs of root's alone. The
// stand-in pkexec runs what it is given, as the real one does once the user agreed; it lies over
// /usr/bin in mounts of a child's own, and each program notes who ran it.
TEST(ElevatedProgramStart, RunAsByRootHandsPkexecOnlyRootsPrograms)
{
    if (const std::string why = testing_support::WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const testing_support::CUsersMachine machine;
    std::ofstream(machine.Root() + "/machine.ini") << "[Machine]\nAdministrator=0\n";
    const std::string record = machine.Outside() + "/ran.txt";
    const std::string users = machine.Root() + "/drive_c/Users/Owner";
    const auto install = [&](const std::string& folder, const std::string& name) {
        const std::string path = folder + "/" + name;
        // Each script appends its own name and the uid that ran it to the record outside the
        // machine.
        std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $(id -u)\" >> \"" << record << "\"\n";
        return chmod(path.c_str(), 0755) == 0;
    };
    // the user's own program, and one of root's in a folder of the user's
    ASSERT_TRUE(install(users, "tool") && install(users, "roots") && install(machine.ProgramFolder(), "Sweepdeck"));
    const testing_support::HostUser user = testing_support::OtherUser();
    // "tool" becomes the other user's; "roots" stays root's but lies in the user's folder.
    ASSERT_EQ(chown((users + "/tool").c_str(), user.uid, user.gid), 0);
    const bool ran = testing_support::WithStandInPkexec(machine.Outside() + "/elevator", "#!/bin/sh\nexec \"$@\"\n",
                                                        [&](const testing_support::DiskCheck& check) {
        const auto runAs = [](const wchar_t* file) {
            SHELLEXECUTEINFOW info {};
            info.cbSize = sizeof(info);
            info.fMask = SEE_MASK_NOCLOSEPROCESS;
            info.lpVerb = L"runas";
            info.lpFile = file;
            if (!ShellExecuteExW(&info))
                return GetLastError();
            const bool ended = WaitForSingleObject(info.hProcess, 10000) == WAIT_OBJECT_0;
            CloseHandle(info.hProcess);
            // `WAIT_TIMEOUT` stands for a program still running after 10 s.
            return ended ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(WAIT_TIMEOUT);
        };
        check(runAs(L"C:\\Users\\Owner\\tool.exe") == ERROR_ACCESS_DENIED, "the user's program is refused");
        check(runAs(L"C:\\Users\\Owner\\roots.exe") == ERROR_ACCESS_DENIED, "a folder of the user's is refused");
        check(runAs(L"Sweepdeck.exe") == ERROR_SUCCESS, "root's program goes through pkexec");
    });
    if (!ran)
        return;
    // Only root's program ran, and as uid 0: the refused ones never reached pkexec.
    EXPECT_EQ(testing_support::ReadFile(record), "Sweepdeck 0\n");
}

// pkexec ends without running anything when the elevation is refused (126), the prompt dismissed or
// no authority can be reached (127): that is Windows' ERROR_CANCELLED, never a start. A granted
// elevation returns while the program it started runs on.
TEST_F(KernelShellExecute, ARefusedElevationFailsCancelledAndAGrantedOneReturnsWhileTheProgramRuns)
{
    machine_.WriteMachineIni("[Machine]\nAdministrator=0\n");
    kernel_test::InstallHelper(folder_, "Sweepdeck");
    const auto runAs = [](const wchar_t* parameters) {
        SHELLEXECUTEINFOW info {};
        info.cbSize = sizeof(info);
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = L"runas";
        info.lpFile = L"Sweepdeck.exe";
        info.lpParameters = parameters;
        info.nShow = SW_SHOWNORMAL;
        ShellExecuteExW(&info);
        return info;
    };
    // Refused (126) and no authority (127): both end pkexec without running anything.
    for (const char* pkexec : {"exit 126", "echo 'Error getting authority: cannot connect' >&2; exit 127"}) {
        SCOPED_TRACE(pkexec);
        const bool ran = testing_support::WithStandInPkexec(machine_.Root() + "/refusing",
                                                            std::string("#!/bin/sh\n") + pkexec + "\n",
                                                            [&](const testing_support::DiskCheck& check) {
            const SHELLEXECUTEINFOW info = runAs(L"started");
            check(info.hProcess == nullptr && GetLastError() == ERROR_CANCELLED, "the refusal fails cancelled");
            check(reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_ACCESSDENIED, "as access denied for the old call");
        });
        // No mount of a child's own could be made, so nothing further is judged.
        if (!ran)
            return;
        // No record file means the helper was never started.
        EXPECT_FALSE(std::filesystem::exists(record_)) << "the program ran";
    }
    unsetenv("KERNEL_HELPER_RECORD");
    testing_support::WithStandInPkexec(machine_.Root() + "/granting", "#!/bin/sh\nexec \"$@\"\n",
                                       [&](const testing_support::DiskCheck& check) {
        const SHELLEXECUTEINFOW info = runAs(L"sleep");
        check(info.hProcess != nullptr, "the granted elevation starts the program");
        // A zero wait timing out shows the call returned while the program still runs; it is then
        // ended.
        check(WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT, "and returns while it runs");
        TerminateProcess(info.hProcess, 0);
        CloseHandle(info.hProcess);
    });
}

TEST_F(KernelShellExecute, FoldersAndDocumentsGoToTheOpener)
{
    SHELLEXECUTEINFOW info {};
    info.lpVerb = L"open";
    info.lpFile = L"C:\\Users";
    EXPECT_EQ(0u, Execute(info));
    // The opener receives the host path of the folder, not the Windows one.
    const std::string users = platform::HostPath(std::wstring(L"C:\\Users"));
    EXPECT_EQ(users + "\n", testing_support::ReadFile(record_));

    const std::string document = machine_.WriteFile("drive_c/notes.txt", "text");
    // `ShellExecuteA` gives no process handle, so the record is removed and `WaitUntil` polls for
    // the opener's new line.
    std::filesystem::remove(record_);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "Open", "C:\\NOTES.txt", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    testing_support::WaitUntil([this] { return !testing_support::ReadFile(record_).empty(); });
    // "C:\NOTES.txt" reaches the opener as the path of the lowercase file written above.
    EXPECT_EQ(document + "\n", testing_support::ReadFile(record_));
}

TEST_F(KernelShellExecute, FailuresGiveWindowsErrors)
{
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.lpFile = L"C:\\missing.txt";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<INT_PTR>(info.hInstApp));

    info.lpFile = L"C:\\Users";
    // Folders have an opener for "open" only, so "print" has no association.
    info.lpVerb = L"print";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_ASSOCIATION), GetLastError());

    // An opener that does not exist fails as `SE_ERR_NOASSOC` and `ERROR_NO_ASSOCIATION`.
    setenv("QUARNEL_OPEN_COMMAND", (machine_.Root() + "/no-opener").c_str(), 1);
    EXPECT_EQ(SE_ERR_NOASSOC,
              reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, L"C:\\Users", nullptr, nullptr, SW_SHOW)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_ASSOCIATION), GetLastError());
}

} // namespace
