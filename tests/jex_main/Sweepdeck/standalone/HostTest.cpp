// The program's start: its arguments, the elevated restart through the layer, and a second copy
// meeting the running one (separate processes of the built program).

#include "StandaloneFixture.h"

#include "standalone/ElevatedRestart.h"
#include "standalone/Host.h"
#include "kit/ResPath.h"
#include "services/UIPublic.h"

#include "common/MachineTranslator.h"
#include "platform/Machine.h"
#include "platform/win/Process.h"
#include "platform/win/Registry.h"
#include "platform/win/Sync.h"
#include "platform/win/ToolHelp.h"
#include "platform/win/WindowManager.h"
#include "support/QuarnelLog.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

namespace standalone_test {
namespace {

TEST(HostArgsTest, TheBackgroundModeTakesWholeMinutesAndMegabytesThatAreNotNegative)
{
    // Both outputs start at -1, so a passing parse is seen to write each of them.
    int minutes = -1;
    double threshold = -1;
    EXPECT_TRUE(HostParseCheckArgs({"10", "300.5"}, minutes, threshold));
    EXPECT_EQ(minutes, 10);
    EXPECT_DOUBLE_EQ(threshold, 300.5);
    // Zero minutes and a zero threshold are both accepted, so the lower bound of each is
    // inclusive.
    EXPECT_TRUE(HostParseCheckArgs({"0", "0"}, minutes, threshold));
    EXPECT_EQ(minutes, 0);
    // Each rejected list breaks one rule: negative minutes, a negative threshold, text where a
    // number belongs, fractional minutes, an infinite threshold, or a missing second argument. The
    // streamed join names the list that failed.
    for (const QStringList& bad : {QStringList{"-5", "300"}, QStringList{"10", "-1"}, QStringList{"ten", "300"},
                                   QStringList{"10", "lots"}, QStringList{"1.5", "300"}, QStringList{"10", "inf"},
                                   QStringList{"10"}})
        EXPECT_FALSE(HostParseCheckArgs(bad, minutes, threshold)) << bad.join(' ').toStdString();
}

TEST(HostTranslationTest, TheProductLanguagesFileLoadsFromTheProgramFolderAndInstalls)
{
    // The temporary machine gets its own program folder, holding only the English file and a
    // second prepared file copied under the German file name.
    testing_support::TempMachine machine;
    const std::string program = machine.UseProgramFolder();
    std::filesystem::create_directories(program + "/res/Jex/ts");
    std::filesystem::copy_file(testing_support::BuildProgramFolder() + "/res/Jex/ts/sweepdeck_en.qm",
                               program + "/res/Jex/ts/sweepdeck_en.qm");
    std::filesystem::copy_file(testing_support::BuildProgramFolder() + "/../tests/translations/other_de.qm",
                               program + "/res/Jex/ts/sweepdeck_de.qm");
    CMachineTranslator english;
    // With no Language value stored yet, HostLoadTranslation names the English file, which is
    // resolved under the program's res folder like any other resource.
    ASSERT_TRUE(english.LoadFile(GetResPath(HostLoadTranslation(), QStringLiteral("res"))));
    EXPECT_EQ(QStringLiteral("System Cleanup"), english.translate("CMainWindow", "System Cleanup"))
        << "without a product language the English file, which holds the text";

    // The language is read from the machine's registry. The value's size is sizeof(german), so the
    // REG_SZ data includes its terminating null.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\ORVANE\\ZLR", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const wchar_t german[] = L"German";
    RegSetValueExW(key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(german), sizeof(german));
    RegCloseKey(key);
    CMachineTranslator translator;
    ASSERT_TRUE(translator.LoadFile(GetResPath(HostLoadTranslation(), QStringLiteral("res"))));
    // Qt refuses to install an empty translator, so a true result already shows the German file
    // held texts.
    EXPECT_TRUE(QCoreApplication::installTranslator(&translator)) << "a translation with texts";
    EXPECT_EQ(QStringLiteral("Systembereinigung"), QCoreApplication::translate("CMainWindow", "System Cleanup"));
    // The translator lives on the stack and must not stay installed for later tests.
    QCoreApplication::removeTranslator(&translator);
}

class RestartTest : public StandaloneTest {};

TEST_F(RestartTest, TheRestartStartsTheConfiguredProgramOnThePage)
{
    // The machine is set to grant administrator rights before the restart is asked for.
    machine.WriteMachineIni("[Machine]\nAdministrator=1\n");
    const std::string program = machine.UseProgramFolder();
    // The helper is installed under the name the UI configuration names for the cleanup program.
    // It writes what it was started with into the file named by KERNEL_HELPER_RECORD.
    const std::string helper = testing_support::BuildProgramFolder() + "/../tests/bin/kernel_test_helper";
    std::filesystem::copy_file(helper, program + "/Cleaner");
    machine.WriteFile("program/UIConfigAdd.ini", "[Cleanup]\nName=Cleaner.exe\n");
    const std::string record = machine.Root() + "/record.txt";
    setenv("KERNEL_HELPER_RECORD", record.c_str(), 1);
    // The restart returns before the started program writes its record, so the check polls.
    // "restart\n5\n" is the word restart and then page 5, one per line.
    EXPECT_TRUE(RestartElevated(5));
    EXPECT_TRUE(WaitUntil([&] { return testing_support::ReadFile(record) == "restart\n5\n"; }))
        << testing_support::ReadFile(record);
    unsetenv("KERNEL_HELPER_RECORD");
    // With the configured program gone, there is nothing to start and the restart reports false.
    std::filesystem::remove(program + "/Cleaner");
    EXPECT_FALSE(RestartElevated(1)) << "nothing to start";
}

// These are the title and kernel object names that the program itself uses. The tests create and
// find objects under the same names to stand in for, or to observe, a running copy.
const wchar_t kTitle[] = L"System Cleanup";
const wchar_t kInstanceName[] = L"Global\\__orvane_jex_cleanup__";
const wchar_t kQuitName[] = L"Global\\__orvane_jex_quit__";

// The running copy's window and whether it is shown, as another process sees them.
HWND CopyWindow() { return FindWindowW(nullptr, kTitle); }
// GetWindowThreadProcessId leaves processId at 0 when the window no longer exists, so a vanished
// window yields 0.
DWORD WindowProcess(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// The image name under which the machine lists a process that a process of the machine started;
// empty when the machine does not list it.
std::wstring MachineImage(DWORD processId)
{
    // This takes a snapshot of every listed process and walks all of it. The last entry with a
    // matching id wins, and the image stays empty when none matches.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    std::wstring image;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == processId)
            image = entry.szExeFile;
    CloseHandle(snapshot);
    return image;
}

// The arguments a process of this host runs with, its program's name left out.
std::vector<std::string> HostArguments(DWORD processId)
{
    // The file /proc/<pid>/cmdline holds the arguments, each ended by a NUL byte. For example,
    // "Sweepdeck\0restart\01\0" splits into Sweepdeck, restart and 1. The trailing NUL adds no
    // empty entry, because start then reaches the size. A last argument without a NUL is taken
    // whole through npos.
    std::ifstream file("/proc/" + std::to_string(processId) + "/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // The first entry is the program's own path, which callers do not compare.
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

// A window titled as the program's in this process, which holds the instance mutex too: the
// running copy as a second copy meets it. It keeps the data byte of each request it is handed.
class CRunningCopy : public QWidget {
public:
    // The window is shown at once, so the polling in the test finds it both by title and as
    // visible.
    CRunningCopy()
    {
        setWindowTitle(QString::fromWCharArray(kTitle));
        resize(200, 100);
        show();
    }
    // There is one entry for each WM_COPYDATA the window receives: the single data byte, or -1
    // when the request is not shaped as expected.
    std::vector<int> requests;

protected:
    // Only a copy-data message counts as a request. It must carry dwData 0 and exactly one byte;
    // any other shape is still recorded, as -1, so a malformed request shows up instead of
    // vanishing. Setting the result to TRUE and returning true tells the sending copy the message
    // was handled.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        if (eventType != "windows_generic_MSG" || !msg || msg->message != WM_COPYDATA)
            return QWidget::nativeEvent(eventType, message, result);
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(msg->lParam);
        requests.push_back(data && data->dwData == 0 && data->cbData == 1 && data->lpData
                               ? *static_cast<const BYTE*>(data->lpData)
                               : -1);
        *result = TRUE;
        return true;
    }
};

class ProgramTest : public StandaloneTest {
protected:
    void SetUp() override
    {
        // The copies find their engines beside them in the build, whatever program folder an
        // earlier test named for the programs it started.
        unsetenv("QUARNEL_PROGRAM_FOLDER");
        // Each test starts on a fresh temporary machine.
        MakeMachine(50);
    }
    void TearDown() override
    {
        // Copies still running after a failed test are killed and reaped, so none of them keeps a
        // window with the program's title for the next test to find.
        for (QProcess* copy : {&first, &second})
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished();
            }
        StandaloneTest::TearDown();
    }
    static QString Program() { return QString::fromStdString(testing_support::BuildProgramFolder() + "/Sweepdeck"); }
    // Runs a copy to its end; its exit code, -1 when it did not end in time.
    static int Run(const QStringList& args)
    {
        QProcess copy;
        copy.start(Program(), args);
        // Run waits at most kPatience. On a timeout the copy is killed and reaped before -1 is
        // returned, so no process outlives the test.
        if (!copy.waitForFinished(testing_support::kPatience.count())) {
            copy.kill();
            copy.waitForFinished();
            return -1;
        }
        // After a crash exitCode carries no meaning, so an abnormal end also reports -1.
        return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    }
    // Runs a copy to its end while this process answers the messages sent to its windows; the
    // copy's exit code, -1 when it did not end in time.
    static int RunAnswering(const QStringList& args)
    {
        QProcess copy;
        // The copy's output goes straight to the test's own output.
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(Program(), args);
        // RunAnswering polls through WaitUntil instead of blocking in waitForFinished as Run does.
        // This lets the copy's message to a window of this process be answered while the test
        // waits for the copy to end.
        if (!copy.waitForStarted() || !WaitUntil([&] { return copy.state() == QProcess::NotRunning; })) {
            copy.kill();
            copy.waitForFinished();
            return -1;
        }
        return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    }
    // Starts the first copy and waits until its window is known, shown or hidden as asked.
    void StartFirst(const QStringList& args, bool visible)
    {
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(Program(), args);
        ASSERT_TRUE(first.waitForStarted());
        // The wait needs both a window with the program's title and the asked visibility.
        // IsWindowVisible returns a BOOL, so it is compared with FALSE to get a bool.
        ASSERT_TRUE(WaitUntil([&] { return CopyWindow() && (IsWindowVisible(CopyWindow()) != FALSE) == visible; }, testing_support::kPatience.count()));
        // This confirms the window found belongs to the copy just started.
        EXPECT_EQ(WindowProcess(CopyWindow()), static_cast<DWORD>(first.processId()));
    }

    QProcess first;
    QProcess second;
};

TEST_F(ProgramTest, TheBackgroundModeEndsWithOneOnBadArgumentsOrWithTheTipsOff)
{
    // A negative number of minutes and a threshold that is not a number both end the background
    // mode with 1.
    EXPECT_EQ(Run({"-5", "300"}), 1);
    EXPECT_EQ(Run({"10", "lots"}), 1);
    // With the tips turned off the background mode has nothing to do.
    ASSERT_TRUE(CUIPublic::SetUserSetting(QStringLiteral("notshowTip"), true));
    EXPECT_EQ(Run({"0", "300"}), 1);
    // The copy ended without leaving a window behind.
    EXPECT_EQ(CopyWindow(), nullptr);
}

// Rules the gatherer cannot use leave the program nothing to do: the user is told why.
TEST_F(ProgramTest, UnusableJunkRulesAreToldWithTheirReasonAndEndTheProgramWithTwo)
{
    const std::string program = machine.UseProgramFolder();
    testing_support::InstallCleanupLibrary(program);
    const std::string rules = testing_support::ReadFile(program + "/Config.xml");
    // The rules file must be long enough that keeping only its first half leaves a damaged file
    // rather than nothing.
    ASSERT_GT(rules.size(), 100u);
    // Each case spoils Config.xml in its own way and names the reason text that the program must
    // report for it.
    const struct {
        const char* name;
        std::function<void(const std::string&)> spoil;
        const char* reason;
    } cases[] = {
        {"empty", [](const std::string& path) { std::ofstream(path, std::ios::trunc); }, "The file is empty."},
        {"cut", [&](const std::string& path) { std::ofstream(path, std::ios::trunc) << rules.substr(0, rules.size() / 2); },
         "The file is cut short or damaged"},
        {"a folder in its place",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         "Access is denied."},
    };
    for (const auto& c : cases) {
        c.spoil(program + "/Config.xml");
        QProcess copy;
        // This build reports each dialog on standard output as a line starting with "dialog:",
        // which the checks below search. A fresh QProcess keeps that channel separate, so
        // readAllStandardOutput gets it.
        copy.start(QStringLiteral(SWEEPDECK_CLOSING_DIALOGS_PATH), QStringList());
        ASSERT_TRUE(copy.waitForStarted()) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return copy.state() == QProcess::NotRunning; }, testing_support::kPatience.count()))
            << c.name;
        const std::string told = copy.readAllStandardOutput().toStdString();
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(copy.exitCode(), 2) << c.name;
        EXPECT_NE(told.find("dialog: The junk rules cannot be read."), std::string::npos) << c.name << ": " << told;
        EXPECT_NE(told.find("Config.xml"), std::string::npos) << c.name << ": " << told;
        // The message names the rules, the file and the case's own reason.
        EXPECT_NE(told.find(c.reason), std::string::npos) << c.name << ": " << told;
    }
}

// Started for the background check, as at every log-in, the program shows nothing: unusable rules
// end it with two and a line in the log alone.
TEST_F(ProgramTest, TheBackgroundCheckTellsUnusableJunkRulesOnlyToTheLog)
{
    const std::string program = machine.UseProgramFolder();
    testing_support::InstallCleanupLibrary(program);
    std::ofstream(program + "/Config.xml", std::ios::trunc);
    QProcess copy;
    // The two numeric arguments put the copy into the background mode.
    copy.start(QStringLiteral(SWEEPDECK_CLOSING_DIALOGS_PATH), {QStringLiteral("10"), QStringLiteral("300")});
    ASSERT_TRUE(copy.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return copy.state() == QProcess::NotRunning; }, testing_support::kPatience.count()));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 2);
    const std::string told = copy.readAllStandardOutput().toStdString();
    // The background mode shows no dialog. The log must instead hold one line that gives both the
    // failure and the reason for an empty file.
    EXPECT_EQ(told.find("dialog:"), std::string::npos) << told;
    bool logged = false;
    for (const std::wstring& line : testing_support::QuarnelLogMessages())
        logged = logged || (line.find(L"The junk rules cannot be read.") != std::wstring::npos &&
                            line.find(L"The file is empty.") != std::wstring::npos);
    EXPECT_TRUE(logged);
}

TEST_F(ProgramTest, AnUninstallerWithoutRightsEndsACopyWithoutAWindowThroughItsQuitEvent)
{
    // This process stands for a copy running with rights whose window nobody finds.
    HANDLE quit = HostCreateNamedObject(kQuitName, true);
    ASSERT_NE(quit, nullptr);
    // Without a running copy, "Uninstall" and any other argument both end with 0. A zero-timeout
    // wait that returns WAIT_TIMEOUT shows the quit object was left unsignalled.
    EXPECT_EQ(Run({"Uninstall"}), 0);
    EXPECT_EQ(Run({"whatever"}), 0);
    EXPECT_EQ(WaitForSingleObject(quit, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "no copy runs: nobody is told";

    // An instance object now exists, but no window has the program's title, so a second copy has
    // no window to send a request to.
    HANDLE instance = HostCreateNamedObject(kInstanceName, false);
    ASSERT_NE(instance, nullptr);
    const std::string ini = machine.Root() + "/machine.ini";
    std::string text = testing_support::ReadFile(ini);
    // The machine's rights are taken away. The 15 characters replaced are exactly
    // "Administrator=1".
    const size_t rights = text.find("Administrator=1");
    ASSERT_NE(rights, std::string::npos);
    machine.WriteMachineIni(text.replace(rights, 15, "Administrator=0"));
    // An ordinary start still leaves the quit object alone.
    EXPECT_EQ(Run({"whatever"}), 0);
    EXPECT_EQ(WaitForSingleObject(quit, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "only an uninstaller quits a copy";
    // Even without rights, "Uninstall" signals the quit object, and WAIT_OBJECT_0 shows it is set.
    EXPECT_EQ(Run({"Uninstall"}), 0);
    EXPECT_EQ(WaitForSingleObject(quit, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(instance);
    CloseHandle(quit);
}

TEST_F(ProgramTest, ASecondCopyHandsItsStartsRequestToTheRunningCopysWindowAndEnds)
{
    // An instance object and a titled window in this process together look, to the started copies,
    // like a copy already running.
    HANDLE instance = HostCreateNamedObject(kInstanceName, false);
    ASSERT_NE(instance, nullptr);
    CRunningCopy running;
    ASSERT_TRUE(WaitUntil([] { return CopyWindow() != nullptr && IsWindowVisible(CopyWindow()); }));
    const struct {
        QStringList args;
        int request;
    } starts[] = {{{"launch"}, CopyShow}, {{}, CopyOpen}, {{"Uninstall"}, CopyQuit}, {{"whatever"}, CopyOpen}};
    for (const auto& start : starts) {
        // The list is cleared before each start, so each copy must send exactly one request.
        running.requests.clear();
        EXPECT_EQ(RunAnswering(start.args), 0) << start.args.join(' ').toStdString();
        EXPECT_EQ(running.requests, std::vector<int>{start.request}) << start.args.join(' ').toStdString();
    }
    CloseHandle(instance);
}

TEST_F(ProgramTest, LaunchShowsAShownCopyThatKeepsItsWindow)
{
    // "restart 5" starts the first copy shown, on page 5.
    StartFirst({"restart", "5"}, true);
    const HWND window = CopyWindow();
    EXPECT_EQ(Run({"launch"}), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "launch only shows a shown copy";
    EXPECT_EQ(CopyWindow(), window) << "the copy keeps the window another copy found";
    EXPECT_TRUE(IsWindowVisible(window));
    // "Uninstall" from another copy also ends the first copy, with 0.
    EXPECT_EQ(Run({"Uninstall"}), 0);
    EXPECT_TRUE(first.waitForFinished(testing_support::kPatience.count()));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramTest, APlainSecondStartHasTheShownCopyRestartOnTheHomePageAndEnd)
{
    StartFirst({"restart", "5"}, true);
    // A plain second start has the running copy end with 0 and start a successor.
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(first.waitForFinished(testing_support::kPatience.count())) << "the running copy ends";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // Its successor was started through the machine, which lists it, to show the home page.
    DWORD successor = 0;
    // The successor's id is taken from whichever process owns the titled window, once that window
    // is visible.
    ASSERT_TRUE(WaitUntil([&] {
        successor = CopyWindow() ? WindowProcess(CopyWindow()) : 0;
        return successor != 0 && IsWindowVisible(CopyWindow());
    }, testing_support::kPatience.count()));
    EXPECT_NE(successor, static_cast<DWORD>(first.processId()));
    // The successor is listed as Sweepdeck.exe and runs with "restart 1", page 1 being the home
    // page.
    EXPECT_EQ(MachineImage(successor), L"Sweepdeck.exe");
    EXPECT_EQ(HostArguments(successor), (std::vector<std::string>{"restart", "1"}));
    // Held before it is asked to end, which it may do before the request's sender returns.
    HANDLE ended = OpenProcess(SYNCHRONIZE, FALSE, successor);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(Run({"Uninstall"}), 0);
    EXPECT_EQ(WaitForSingleObject(ended, static_cast<DWORD>(testing_support::kPatience.count())), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(ended);
}

TEST_F(ProgramTest, APaintMessageWakesAHiddenCopy)
{
    // The numeric arguments start the background mode, whose window exists but stays hidden.
    StartFirst({"600", "300"}, false);
    // The message is posted rather than sent, so this process does not wait on the copy.
    EXPECT_TRUE(PostMessageW(CopyWindow(), WM_PAINT, 0, 0));
    EXPECT_TRUE(WaitUntil([] { return IsWindowVisible(CopyWindow()) != FALSE; }, testing_support::kPatience.count()));
    EXPECT_EQ(Run({"Uninstall"}), 0);
    EXPECT_TRUE(first.waitForFinished(testing_support::kPatience.count()));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramTest, LaunchTakesOverFromAHiddenCopy)
{
    // The hidden copy is started through the layer, as only such a process may be ended by another.
    std::wstring commandLine = L"Sweepdeck 600 300";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION hidden {};
    ASSERT_TRUE(CreateProcessW(platform::WindowsPath(Program().toStdString()).c_str(), commandLine.data(), nullptr,
                               nullptr, FALSE, 0, nullptr, nullptr, &startup, &hidden));
    ASSERT_TRUE(WaitUntil([] { return CopyWindow() && !IsWindowVisible(CopyWindow()); }, testing_support::kPatience.count()));
    // This confirms the hidden window belongs to the process started here.
    EXPECT_EQ(WindowProcess(CopyWindow()), hidden.dwProcessId);

    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(Program(), {"launch"});
    // Starting "launch" must end the hidden copy with exit code 0.
    EXPECT_EQ(WaitForSingleObject(hidden.hProcess, static_cast<DWORD>(testing_support::kPatience.count())), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(hidden.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(hidden.hProcess);
    CloseHandle(hidden.hThread);
    // The new copy must then own the visible window.
    ASSERT_TRUE(WaitUntil([&] {
        return CopyWindow() && IsWindowVisible(CopyWindow()) && WindowProcess(CopyWindow()) == static_cast<DWORD>(second.processId());
    }, testing_support::kPatience.count()));
    // The uninstall request ends the taking-over copy as well.
    EXPECT_EQ(Run({"Uninstall"}), 0);
    EXPECT_TRUE(second.waitForFinished(testing_support::kPatience.count()));
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(ProgramTest, TheQuitEventEndsACopyAsWell)
{
    StartFirst({"restart", "5"}, true);
    // HostSignalQuit is sent from this test process, not from a copy, and still ends the first
    // copy with 0.
    EXPECT_TRUE(HostSignalQuit());
    EXPECT_TRUE(first.waitForFinished(testing_support::kPatience.count()));
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
} // namespace standalone_test
