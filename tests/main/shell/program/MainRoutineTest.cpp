// The main program run as a child process on the test's machine, from a program folder of the
// test's own; its test build closes each dialog it opens, as a user pressing the button would.

#include "InstallLock.h"
#include "PackageFolder.h"
#include "ProgramLog.h"
#include "ZipBuilder.h"

#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "support/OtherUser.h"
#include "support/SmallDisk.h"
#include "support/TempMachine.h"
#include "support/UsageEvents.h"
#include "support/UsersMachine.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kStartMs = 20000;

// A program of the build run as a child with this process's environment, seen as the host sees
// it: whether it still runs, how it ended, and, when asked for, what it writes to its standard
// output.
class CHostChild {
public:
    explicit CHostChild(const std::vector<std::string>& arguments, bool keepOutput = false)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int output[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (keepOutput && pipe2(output, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            output_ = output[0];
        }
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (output[1] >= 0)
            close(output[1]);
        if (output_ >= 0)
            fcntl(output_, F_SETFL, O_NONBLOCK);
    }
    ~CHostChild()
    {
        if (Running()) {
            Signal(SIGKILL);
            Reaped(0);
        }
        if (output_ >= 0)
            close(output_);
    }
    CHostChild(const CHostChild&) = delete;
    CHostChild& operator=(const CHostChild&) = delete;

    bool Running() { return pid_ > 0 && !ended_ && !Reaped(WNOHANG); }
    void Signal(int signal) const { kill(pid_, signal); }
    // Its exit code once it ended; -1 when a signal ended it, it never started or it would not end.
    int Wait()
    {
        if (!testing_support::WaitUntil([this] { return !Running(); }))
            Signal(SIGKILL);
        if (pid_ > 0 && !ended_)
            Reaped(0);
        return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Whether its output holds the text, waited for while it runs.
    bool Told(const std::string& text)
    {
        const auto told = [&] {
            char buffer[4096];
            for (ssize_t n; output_ >= 0 && (n = read(output_, buffer, sizeof(buffer))) > 0;)
                told_.append(buffer, static_cast<size_t>(n));
            return told_.find(text) != std::string::npos;
        };
        testing_support::WaitUntil([&] { return told() || !Running(); });
        return told();
    }

private:
    bool Reaped(int options)
    {
        pid_t reaped;
        while ((reaped = waitpid(pid_, &status_, options)) < 0 && errno == EINTR) {
        }
        ended_ = reaped == pid_;
        return ended_;
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    int output_ = -1;
    std::string told_;
};

class MainRoutineTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = machine_.UseProgramFolder();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quarnel_.setProcessEnvironment(environment);
        quarnel_.setProgram(QStringLiteral(QUARNEL_CLOSING_DIALOGS_PATH));
    }

    void TearDown() override
    {
        if (quarnel_.state() != QProcess::NotRunning) {
            quarnel_.kill();
            quarnel_.waitForFinished(kStartMs);
        }
    }

    void UseAdministrator(bool administrator)
    {
        machine_.WriteMachineIni(std::string("[Machine]\nAdministrator=") + (administrator ? "1" : "0") + "\n");
    }

    // Starts the program and waits for its end; its exit code as the host reports it.
    int RunToEnd(const QStringList& arguments = {})
    {
        quarnel_.setArguments(arguments);
        quarnel_.start();
        EXPECT_TRUE(quarnel_.waitForFinished(kStartMs)) << "the program did not end";
        return quarnel_.exitCode();
    }

    // Starts the program and waits until it holds the instance mutex.
    bool StartedAndRunning()
    {
        quarnel_.start();
        if (!quarnel_.waitForStarted(kStartMs))
            return false;
        for (int waited = 0; waited < kStartMs; waited += 100) {
            if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\ORVANE Draviels 1.0")) {
                CloseHandle(mutex);
                return true;
            }
            Sleep(100);
        }
        return false;
    }

    testing_support::TempMachine machine_;
    std::string folder_;
    QProcess quarnel_;
};

TEST_F(MainRoutineTest, SecondStartLeavesTheFirstHiddenAndEnds)
{
    UseAdministrator(true);
    // What a first copy holds: the instance mutex, and the show event its show-request thread waits on.
    const HANDLE first = CreateMutexW(nullptr, TRUE, L"Global\\ORVANE Draviels 1.0");
    const HANDLE show = CreateEventW(nullptr, TRUE, FALSE, L"Global\\ORVANE Draviels Show Admin");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, show);

    EXPECT_EQ(255, RunToEnd()); // -1
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(show, 0));
    EXPECT_NE(std::string::npos, ReadProgramLog().find("quarnel exist quit"));
    CloseHandle(show);
    CloseHandle(first);
}

TEST_F(MainRoutineTest, StartupLockKeepsTheProgramIdle)
{
    UseAdministrator(true);
    machine_.WriteFile("program/kyphtupdate.ini", "[block]\nmain=1\n");
    quarnel_.start();
    ASSERT_TRUE(quarnel_.waitForStarted(kStartMs));
    EXPECT_FALSE(quarnel_.waitForFinished(1500));
    // It never took the instance mutex.
    EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\ORVANE Draviels 1.0"));
    EXPECT_EQ(std::string::npos, ReadProgramLog().find("quit"));
}

TEST_F(MainRoutineTest, WithoutRightsTheUserIsToldAndTheProgramEnds)
{
    UseAdministrator(false);
    machine_.WriteFile("program/a.dll", "old");
    machine_.WriteFile("program/a.dll.TMP", "new");
    EXPECT_EQ(254, RunToEnd()); // -2
    EXPECT_NE(std::string::npos, ReadProgramLog().find("not admin and not autostart quit"));
    // The staged update was finished before the rights were checked.
    EXPECT_EQ("new", testing_support::ReadFile(folder_ + "/a.dll"));
    EXPECT_FALSE(fs::exists(folder_ + "/a.dll.TMP"));
}

TEST_F(MainRoutineTest, StartedAtLogInWithoutRightsItStaysInTheTray)
{
    UseAdministrator(false);
    quarnel_.setArguments({QStringLiteral("autostart")});
    // The running copy takes the instance mutex and stays.
    ASSERT_TRUE(StartedAndRunning());
    EXPECT_FALSE(quarnel_.waitForFinished(2000));
    EXPECT_EQ(std::string::npos, ReadProgramLog().find("not admin"));
}

// A start is reported once: at once as started at log-in, and when the window first comes on screen
// as started by the user, however often it is shown again.
TEST_F(MainRoutineTest, EachStartIsReportedOnceWithHowItWasStarted)
{
    UseAdministrator(true);
    testing_support::InstallFromBuild(testing_support::BuildProgramFolder() + "/Preludex");
    const HANDLE show = CreateEventW(nullptr, TRUE, FALSE, L"Global\\ORVANE Draviels Show Admin");
    ASSERT_NE(nullptr, show);
    // Each request is taken (the event reset) before the next is made, so the last one taken means
    // the one before it reached the window.
    const auto showAgain = [show] {
        SetEvent(show);
        for (int waited = 0; waited < kStartMs && WaitForSingleObject(show, 0) == WAIT_OBJECT_0; waited += 20)
            Sleep(20);
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(show, 0)) << "the request was not taken";
    };
    const std::pair<QStringList, QStringList> starts[] = {
        {{}, {"Launch_Click_Icon"}},
        {{QStringLiteral("autostart")}, {"Launch_Click_Icon", "Launch_Trigger"}},
    };
    size_t recorded = 0;
    for (const auto& [arguments, sources] : starts) {
        quarnel_.setArguments(arguments);
        ASSERT_TRUE(StartedAndRunning());
        for (int shows = 0; shows < 3; ++shows)
            showAgain();
        quarnel_.terminate();
        ASSERT_TRUE(quarnel_.waitForFinished(kStartMs));

        const std::vector<QJsonObject> events = testing_support::UsageEvents(recorded + sources.size());
        QStringList reported;
        for (size_t i = recorded; i < events.size(); ++i) {
            EXPECT_EQ("Home", events[i].value("Window").toString());
            EXPECT_EQ("Info_Start", events[i].value("Activity").toString());
            reported << events[i].value("Source").toString();
        }
        reported.sort();
        EXPECT_EQ(sources, reported) << arguments.join(' ').toStdString();
        recorded = events.size();
    }
    CloseHandle(show);
}

TEST_F(MainRoutineTest, SessionEndIsMarkedAndEndsTheProgram)
{
    UseAdministrator(true);
    ASSERT_TRUE(StartedAndRunning());

    // The session sends its termination signal; the program ends as after Windows' end message.
    quarnel_.terminate();
    ASSERT_TRUE(quarnel_.waitForFinished(kStartMs));
    EXPECT_EQ(QProcess::NormalExit, quarnel_.exitStatus());
    EXPECT_EQ(0, quarnel_.exitCode());
    EXPECT_EQ("shutdown", testing_support::ReadFile(ShutdownMarker()));
    EXPECT_NE(std::string::npos, ReadProgramLog().find(std::string(62, '*')));
}

// Renewer killed half-way through an install leaves its block set and nobody to take it off: the
// main program started directly undoes the install as Renewer's next launch would, and shows its
// window.
TEST_F(MainRoutineTest, AStartAfterAKilledInstallUndoesItAndShowsTheWindow)
{
    UseAdministrator(true);
    for (const char* file : {"/Update.so", "/Preludex"})
        testing_support::InstallFromBuild(testing_support::BuildProgramFolder() + file);
    machine_.WriteFile("program/res/pic.png", "old picture");
    machine_.WriteFile("program/res/text.txt", "old text");
    machine_.WriteFile("program/kyphtupdate.ini", "[block]\r\nmain=0\r\n");
    const std::wstring programFolder = platform::WindowsPath(folder_) + L"\\";
    const CPackageFolder packages(programFolder, true);
    ASSERT_EQ("", packages.Clear());
    std::ofstream(platform::HostPath(packages.LandingPath()), std::ios::binary)
        << update_test::BuildZip({{"res/pic.png", "new picture"}, {"res/text.txt", "new text"}});
    ASSERT_EQ("", packages.Record());
    // Killed once its first file took its place.
    const char* const argv[] = {INSTALL_KILLED_AT_PATH, folder_.c_str(), "Placed", "1", nullptr};
    pid_t child = 0;
    int status = 0;
    ASSERT_EQ(0, posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ));
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::wstring description = programFolder + L"kyphtupdate.ini";
    ASSERT_EQ(1u, GetPrivateProfileIntW(L"block", L"main", 0, description.c_str()));

    ASSERT_TRUE(StartedAndRunning());
    const std::vector<QJsonObject> events = testing_support::UsageEvents(1);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("Launch_Click_Icon", events[0].value("Source").toString()) << "the window came on screen";
    EXPECT_EQ(0u, GetPrivateProfileIntW(L"block", L"main", 1, description.c_str()));
    EXPECT_EQ("old picture", testing_support::ReadFile(folder_ + "/res/pic.png"));
    EXPECT_EQ("old text", testing_support::ReadFile(folder_ + "/res/text.txt"));
    EXPECT_FALSE(fs::exists(folder_ + "/Renewer.staging"));
}

// Another process holding the install lock keeps a start from undoing the block of a killed
// install: the start says why, and once the lock is free it takes the block off and shows its window.
TEST_F(MainRoutineTest, AStartWaitsForTheInstallLockToTakeOffAKilledInstallsBlock)
{
    UseAdministrator(true);
    testing_support::InstallFromBuild(testing_support::BuildProgramFolder() + "/Preludex");
    // Its owner's mutex is nobody's: the owner has gone.
    machine_.WriteFile("program/kyphtupdate.ini", "[block]\r\nmain=1\r\nowner=1\r\nstarted=1\r\n");
    {
        const CInstallLock lock;
        ASSERT_EQ(CInstallLock::State::Held, lock.GetState());
        quarnel_.start();
        ASSERT_TRUE(testing_support::WaitUntil([] { return ReadProgramLog().find("install lock") != std::string::npos; }));
    }
    const std::vector<QJsonObject> events = testing_support::UsageEvents(1);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("Launch_Click_Icon", events[0].value("Source").toString()) << "the window came on screen";
    const std::wstring description = platform::WindowsPath(folder_) + L"\\kyphtupdate.ini";
    EXPECT_EQ(0u, GetPrivateProfileIntW(L"block", L"main", 1, description.c_str()));
}

// A full disk leaves no room for the instance mutex, which is no other copy: the program runs on
// without it and shows its window, from which its junk clean-up can free room.
TEST_F(MainRoutineTest, OnAFullDiskTheProgramRunsWithoutItsInstanceMutexAndShowsItsWindow)
{
    UseAdministrator(true);
    const std::string quarnel = QUARNEL_CLOSING_DIALOGS_PATH;
    const std::string programs = testing_support::BuildProgramFolder();
    const auto showsItsWindow = [&](const std::vector<std::string>& arguments, const testing_support::DiskCheck& check) {
        CHostChild child(arguments, true);
        check(child.Told("window: CFixFrameBase"), "the home window shows");
        check(child.Running(), "and the program runs on");
        child.Signal(SIGTERM);
        check(child.Wait() == 0, "until the session's end ends it");
    };
    // With room for its log but none for its named objects, the program says why it has no mutex.
    const std::string run = machine_.Root() + "/run";
    fs::create_directories(run);
    const bool ran = testing_support::OnSmallDisk(run, [&](const testing_support::DiskCheck& check) {
        testing_support::FillDisk(run);
        showsItsWindow({quarnel}, check);
    });
    if (!ran)
        return;
    EXPECT_NE(std::string::npos, ReadProgramLog().find("quarnel instance mutex failed (error 112)"));

    // The whole machine on a disk of its own, which the layer has not walked into yet.
    const std::string root = platform::MachinePath("small-disk");
    fs::create_directories(root);
    testing_support::OnSmallDisk(root, [&](const testing_support::DiskCheck& check) {
        setenv("QUARNEL_MACHINE", root.c_str(), 1);
        check(static_cast<bool>(std::ofstream(root + "/machine.ini") << "[Machine]\nAdministrator=1\n"),
              "the machine says its user is an administrator");
        testing_support::FillDisk(root);
        showsItsWindow({quarnel}, check);
        showsItsWindow({quarnel, "autostart"}, check);
        check(CHostChild({programs + "/Preludex", "/SendInfo", "Window", "full"}).Wait() == 2,
              "Preludex ends with 2: not recorded");
    }, 4 << 20);
}

// The file name in run/ of a named object of the "Global\" namespace.
std::string GlobalCell(const std::string& run, const char* name) { return run + "/global." + name; }

off_t SizeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(ElevatedMainProgram, LivesWhileTheMachinesUserCutsItsNamedObjectsAndStillAnswers)
{
    if (const std::string why = testing_support::WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const testing_support::CUsersMachine machine;
    const std::string run = machine.Root() + "/run";
    const std::string show = GlobalCell(run, "ORVANE Draviels Show Admin");
    const std::string instance = GlobalCell(run, "ORVANE Draviels 1.0");
    CHostChild quarnel({testing_support::BuildProgramFolder() + "/Quarnel"});
    // it holds its instance mutex and waits on its show request
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !quarnel.Running() || (SizeOf(show) > 0 && SizeOf(instance) > 0); }));
    ASSERT_TRUE(quarnel.Running());
    std::vector<std::pair<std::string, off_t>> cells;
    for (const auto& entry : fs::directory_iterator(run))
        if (entry.is_regular_file())
            cells.emplace_back(entry.path().string(), SizeOf(entry.path().string()));

    // Cut: the program's next look at a cell finds no page behind it. A cell of an object the
    // program made for a moment, as its log's mutex, may be gone by then.
    const auto cutTo = [](const std::string& cell, off_t size) { return truncate(cell.c_str(), size) == 0 || errno == ENOENT; };
    ASSERT_TRUE(testing_support::AsOtherUser([&] {
        bool cut = true;
        for (const auto& cell : cells)
            cut = cutTo(cell.first, 0) && cut;
        return cut;
    }));
    // its show-request thread lets go of the lost event and makes it afresh
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !quarnel.Running() || SizeOf(show) > 0; }));
    ASSERT_TRUE(quarnel.Running()) << "ended with " << quarnel.Wait();

    // Cut and grown again: the cells hold zeroes in place of their objects.
    ASSERT_TRUE(testing_support::AsOtherUser([&] {
        bool cut = true;
        for (const auto& cell : cells)
            cut = cutTo(cell.first, 0) && cutTo(cell.first, cell.second) && cut;
        return cut;
    }));
    HANDLE event = nullptr;
    ASSERT_TRUE(testing_support::WaitUntil([&] {
        event = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, L"Global\\ORVANE Draviels Show Admin");
        return !quarnel.Running() || event;
    }));
    ASSERT_TRUE(quarnel.Running()) << "ended with " << quarnel.Wait();
    // a later request reaches it: it takes the request and resets the event
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(testing_support::WaitUntil([&] { return WaitForSingleObject(event, 0) == WAIT_TIMEOUT; }));
    CloseHandle(event);
    // a second copy, which cannot tell the running one's mutex from a name of another kind, runs
    // on without a mutex of its own, as on a full disk
    {
        CHostChild second({QUARNEL_CLOSING_DIALOGS_PATH}, true);
        EXPECT_TRUE(second.Told("window: CFixFrameBase"));
        EXPECT_NE(std::string::npos, ReadProgramLog().find("quarnel instance mutex failed (error 6)"));
    }

    // and the program still ends as the session's end asks
    ASSERT_TRUE(quarnel.Running());
    quarnel.Signal(SIGTERM);
    EXPECT_EQ(0, quarnel.Wait());
}

} // namespace
