/*
 * Tests the garbage scan monitor: its settings in GarbageClean.ini under [Clean], its resource
 * folder and the files kept there, the size text for each clean level, the background scan timer
 * and the conditions that hold a scan or the junk pop-up back. Each fixture case runs in a
 * temporary machine's program folder, and a monitor reads its settings when it is built and writes
 * choices back. A fake source supplies the clock, tick count and processor times, so a case drives
 * the shut-down timer and load samples by hand. The recording clean-up library stands in for the
 * real one and lists each call it receives; cases that need a fresh export object run in a fresh
 * process.
 */
#include "GarbageScanMgr.h"

#include "FakeSources.h"
#include "GarbageCleanWnd.h"
#include "StarUpWnd.h"

#include "CleanupExports.h"
#include "FixPageId.h"
#include "HomeFrame.h"

#include "platform/Machine.h"
#include "platform/Windows.h"
#include "support/TempMachine.h"
#include "support/WaitUntil.h"
#include "support/FreshProcess.h"
#include "support/QuarnelLog.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using testing_support::ReadFile;

namespace {

// Each case runs in a temporary machine, with the program folder where the monitor looks for its
// settings.
class GarbageScanMgrTest : public testing::Test {
protected:
    void SetUp() override { folder_ = machine_.UseProgramFolder(); }

    // The whole settings file as it stands on disk, for checking what the monitor wrote back.
    std::string Settings() const { return ReadFile(folder_ + "/GarbageClean.ini"); }
    // Replaces the settings file with a [Clean] section holding the given lines.
    void WriteSettings(const std::string& clean) const { machine_.WriteFile("program/GarbageClean.ini", "[Clean]\n" + clean); }
    // Where a named file sits in the monitor's resource folder, as a path on the host.
    static std::string ResourceFile(const CGarbageScanMgr& monitor, const char* name)
    {
        return platform::HostPath((monitor.ResourceFolder() + QLatin1String(name)).toStdWString());
    }
    static void WriteResource(const CGarbageScanMgr& monitor, const char* name, const std::string& content)
    {
        const std::string path = ResourceFile(monitor, name);
        // The resource folder may not exist yet in a fresh temporary machine.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << content;
    }

    // The test clean-up library, whose export object records what it is asked. As in the program,
    // the object is made once and kept for the rest of the process, its wizard under a parent that
    // lives as long; what it recorded in earlier cases stays.
    IExportWidget* UseRecordingCleanupLibrary()
    {
        // Made earlier in this process: the same object is reused, with its calls recorded so far.
        if (IExportWidget* made = GetSysCleanExport())
            return made;
        // The fake library is copied into the program folder under the name the loader looks for.
        fs::copy_file(FAKE_SWEEPDECK_PATH, folder_ + "/Sweepdeck.so");
        // Static and never deleted, so the wizard's parent lives as long as the process.
        static QWidget* const parent = new QWidget;
        return MakeCleanupExport(PAGE_SYSTEM_CLEANUP, parent);
    }
    // The recording widget lists the calls it received in its "calls" property, in order.
    static QStringList Calls() { return GetSysCleanExport()->GetSysCleanWidget()->property("calls").toStringList(); }
    // Counts the requests to start a scan.
    static int Scans() { return Calls().count(QStringLiteral("ScanLater(true)")); }

    testing_support::TempMachine machine_;
    std::string folder_;
};

TEST(GarbageSizeText, ThreeSignificantDigitsAtMost)
{
    // 1500 bytes is 1.4648 KiB, shown as "1.46 KB"; 1073717248 bytes is 1023.98 MiB, still below 1
    // GiB and shown as "1023 MB"; any non-zero size under 1 KiB shows as "1 KB".
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0 KB"},          {1, "1 KB"},           {2, "1 KB"},           {500, "1 KB"},
        {1500, "1.46 KB"},    {104857600, "100 MB"}, {1073741824, "1.00 GB"}, {1073717248, "1023 MB"},
        {13254998016, "12.3 GB"}, {1099511627776, "1.00 TB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(QString::fromLatin1(text), CGarbageScanMgr::FormatSizeText(bytes)) << bytes;
}

TEST_F(GarbageScanMgrTest, DefaultsWithoutSettingsAndTheLevelWrittenBack)
{
    // No settings file exists yet, so every value is a default.
    CGarbageScanMgr monitor(nullptr);
    EXPECT_TRUE(monitor.GetShowAssit());
    EXPECT_TRUE(monitor.GetShowClean());
    EXPECT_EQ(1, monitor.GetCleanLv());
    EXPECT_TRUE(monitor.GetEnableAssit());
    EXPECT_TRUE(monitor.GetEnableScan());
    // The default interval is 10800 s, that is 10800000 ms.
    EXPECT_EQ(10800000, monitor.ScanIntervalMs());
    EXPECT_EQ(10800000, monitor.RetryIntervalMs());
    EXPECT_EQ(30, monitor.JunkWnd()->Duration());
    EXPECT_EQ((QStringList {QStringLiteral("100 MB"), QStringLiteral("300 MB"), QStringLiteral("500 MB"),
                            QStringLiteral("800 MB"), QStringLiteral("1.00 GB")}),
              monitor.GetLvTextList());
    // Building the monitor writes the default level back, creating the [Clean] section.
    EXPECT_NE(std::string::npos, Settings().find("[Clean]"));
    EXPECT_NE(std::string::npos, Settings().find("CleanLv=1"));
}

TEST_F(GarbageScanMgrTest, SettingsAreReadAndChoicesWrittenKeepingTheOtherKeys)
{
    // lv3=2048 replaces level 3's size with 2048 MB; ScanInterval is given in seconds.
    WriteSettings("CleanLv=3\nlv3=2048\nShowAssit=0\nShowClean=0\nScanInterval=60\nStarUpDuration=12\n");
    CGarbageScanMgr monitor(nullptr);
    EXPECT_EQ(3, monitor.GetCleanLv());
    EXPECT_EQ(2048ll * 1048576, monitor.Threshold());
    EXPECT_FALSE(monitor.GetShowAssit());
    EXPECT_FALSE(monitor.GetShowClean());
    EXPECT_EQ(60000, monitor.ScanIntervalMs());
    EXPECT_EQ(12, monitor.StarUpWnd()->Duration());
    EXPECT_EQ(QStringLiteral("2.00 GB"), monitor.GetLvTextList().at(2));

    monitor.SetShowAssit(true);
    monitor.SetShowClean(true);
    monitor.SetCleanLv(5);
    EXPECT_TRUE(monitor.GetShowAssit());
    EXPECT_EQ(5, monitor.GetCleanLv());
    // The setters rewrite their own keys and leave the others as they were.
    const std::string ini = Settings();
    for (const char* kept : {"ShowAssit=1", "ShowClean=1", "CleanLv=5", "ScanInterval=60", "lv3=2048", "StarUpDuration=12"})
        EXPECT_NE(std::string::npos, ini.find(kept)) << kept << "\n" << ini;
}

// A settings file that cannot be written (here a folder in its place, which even root cannot write
// as a file) keeps the choice for the run and tells the log why it was not kept.
TEST_F(GarbageScanMgrTest, AChoiceThatCannotBeWrittenIsLoggedWithItsReason)
{
    // A folder where the settings file should be makes every write of it fail.
    fs::create_directory(folder_ + "/GarbageClean.ini");
    CGarbageScanMgr monitor(nullptr);
    monitor.SetCleanLv(3);
    EXPECT_EQ(3, monitor.GetCleanLv());
    const std::wstring told = L"GarbageClean.ini not written (CleanLv=3), error ";
    const std::vector<std::wstring> messages = testing_support::QuarnelLogMessages();
    const auto line = std::find_if(messages.begin(), messages.end(),
                                   [&](const std::wstring& message) { return message.rfind(told, 0) == 0; });
    ASSERT_NE(messages.end(), line);
    // After the fixed text comes the error number and then ": " with a reason, which must not be
    // empty.
    const size_t reason = line->find(L": ", told.size());
    ASSERT_NE(std::wstring::npos, reason) << *line;
    EXPECT_GT(line->size(), reason + 2) << "a reason";
}

TEST_F(GarbageScanMgrTest, LevelsOutsideTheTableTakeTheNearest)
{
    // A level above the table's five takes the last one, 1024 MB.
    WriteSettings("CleanLv=9\n");
    CGarbageScanMgr monitor(nullptr);
    EXPECT_EQ(5, monitor.GetCleanLv());
    EXPECT_EQ(1024ll * 1048576, monitor.Threshold());
    monitor.SetCleanLv(0);
    EXPECT_EQ(1, monitor.GetCleanLv());
    // INT_MIN, like 0, takes the first level, and the corrected level is written back.
    monitor.SetCleanLv(INT_MIN);
    EXPECT_EQ(1, monitor.GetCleanLv());
    EXPECT_EQ(100ll * 1048576, monitor.Threshold());
    EXPECT_NE(std::string::npos, Settings().find("CleanLv=1"));
}

TEST_F(GarbageScanMgrTest, IntervalsThatAreNoPositiveNumberTakeTheDefaultAndLongOnesAreCut)
{
    // 99999999999 overflows an int, and "soon" is no number, so both take the default; 3000000 s
    // is 3e9 ms, beyond INT_MAX, so it is cut to INT_MAX; 1 s is 1000 ms.
    const std::pair<const char*, int> intervals[] = {
        {"0", 10800000}, {"-5", 10800000}, {"99999999999", 10800000}, {"soon", 10800000},
        {"3000000", INT_MAX}, {"1", 1000},
    };
    for (const auto& [value, milliseconds] : intervals) {
        WriteSettings(std::string("ScanInterval=") + value + "\nRetryInterval=" + value + "\n");
        CGarbageScanMgr monitor(nullptr);
        EXPECT_EQ(milliseconds, monitor.ScanIntervalMs()) << value;
        EXPECT_EQ(milliseconds, monitor.RetryIntervalMs()) << value;
        // Whatever value was read, the scan timer must still start.
        monitor.StartMonitor(false, false);
        EXPECT_TRUE(monitor.IsScanTimerActive()) << value;
    }
}

TEST_F(GarbageScanMgrTest, ServerSwitchesComeFromTrayPopWithoutTheUpdateLibrary)
{
    // With no update library the switches are read from TrayPop.ini in the resource folder.
    ASSERT_FALSE(fs::exists(folder_ + "/Update.so"));
    // A temporary monitor only supplies the resource folder; the one checked below is built after
    // the file exists.
    WriteResource(CGarbageScanMgr(nullptr), "TrayPop.ini", "[update]\nenablescan=0\nenableassit=0\n");
    CGarbageScanMgr monitor(nullptr);
    EXPECT_FALSE(monitor.GetEnableScan());
    EXPECT_FALSE(monitor.GetEnableAssit());
}

TEST_F(GarbageScanMgrTest, StartArmsTheScanAndClearsAnOldMarker)
{
    CGarbageScanMgr monitor(nullptr);
    // The marker file holds the word "shutdown".
    monitor.MarkShutDown();
    const std::string marker = ResourceFile(monitor, "shutdown.tmp");
    EXPECT_EQ("shutdown", ReadFile(marker));

    QSignalSpy scan(&monitor, &CGarbageScanMgr::sigAutoScan);
    EXPECT_FALSE(monitor.IsScanTimerActive());
    // Without its second argument set, StartMonitor arms the timer without scanning at once, and
    // it removes the marker.
    monitor.StartMonitor(false, false);
    EXPECT_EQ(0, scan.count());
    EXPECT_TRUE(monitor.IsScanTimerActive());
    EXPECT_FALSE(fs::exists(marker));

    // With the second argument set, a scan is asked for at once through sigAutoScan.
    monitor.StartMonitor(false, true);
    EXPECT_EQ(1, scan.count());
}

TEST_F(GarbageScanMgrTest, AnAnalysisStartOffersTheAssistantAgain)
{
    auto clock = std::make_shared<CFakeSources>();
    clock->today = QDate(2026, 12, 5);
    CGarbageScanMgr monitor(nullptr, clock);
    // The resource pack the assistant shows from, written before the update reports finishing.
    WriteResource(monitor, "images/5.png", "picture");
    WriteResource(monitor, "images/5.txt", "tip");
    monitor.OnUpdateFinish(true);
    ASSERT_TRUE(monitor.StarUpWnd()->isVisible());
    monitor.StarUpWnd()->HideWnd();
    // Offered once; a second finished update in the same run does not show it again.
    monitor.OnUpdateFinish(true);
    EXPECT_FALSE(monitor.StarUpWnd()->isVisible()) << "one offer a run";

    // Starting with an immediate scan makes the assistant offer again on the next finished update.
    monitor.StartMonitor(false, true);
    monitor.OnUpdateFinish(true);
    EXPECT_TRUE(monitor.StarUpWnd()->isVisible());
}

TEST_F(GarbageScanMgrTest, MarkerOfAnEndedSessionStartsANewRunOnceTheIntervalPassed)
{
    auto clock = std::make_shared<CFakeSources>();
    CGarbageScanMgr monitor(nullptr, clock);
    QSignalSpy update(&monitor, &CGarbageScanMgr::sigUpdateFinish);
    monitor.OnShutDownTimer();
    monitor.MarkShutDown();
    const std::string marker = ResourceFile(monitor, "shutdown.tmp");

    // 300 ticks is not yet longer than the shut-down interval, so the marker stays.
    clock->tick += 300;
    monitor.OnShutDownTimer();
    EXPECT_TRUE(fs::exists(marker)) << "not yet longer than ShutDownInterval";
    // 601 ticks in all passes the interval: the marker is removed and a new run begins, which
    // updates the resource pack.
    clock->tick += 301;
    monitor.OnShutDownTimer();
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_TRUE(update.wait(testing_support::kPatience.count())) << "a new run updates the resource pack";

    monitor.MarkShutDown();
    // A tick count below the one when the marker was written also counts as a passed interval.
    clock->tick = 5;  // the tick count wrapped
    monitor.OnShutDownTimer();
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GarbageScanMgrTest, ProcessorLoadFromTheMachinesTimes)
{
    auto source = std::make_shared<CFakeSources>();
    CGarbageScanMgr monitor(nullptr, source);
    for (int percent : {0, 37, 100}) {
        // The fake source advances the machine's times so that the given share of them was busy.
        source->Run(percent);
        monitor.SampleCpuUsage();
        EXPECT_EQ(percent, monitor.CpuLoad());
    }
    // A second sample with no time passed since the last gives 0.
    monitor.SampleCpuUsage();
    EXPECT_EQ(0, monitor.CpuLoad()) << "no time passed";
}

TEST_F(GarbageScanMgrTest, TheGateBlocksOnEachConditionAndPassesWhenAllHold)
{
    // A fresh process, so the recording library's object and the calls it recorded start empty.
    RUN_IN_FRESH_PROCESS({
        WriteSettings("CPULimit=50\n");
        auto source = std::make_shared<CFakeSources>();
        ASSERT_NE(nullptr, UseRecordingCleanupLibrary());
        QWidget mainWindow;
        SetHomeFrame(&mainWindow);
        CGarbageScanMgr monitor(nullptr, source);
        monitor.StartMonitor(false, false);
        EXPECT_TRUE(Calls().contains(QStringLiteral("SetCallback")));

        const auto blocked = [&](const char* why) {
            // A blocked turn asks for no scan and leaves the timer armed for the next.
            const int before = Scans();
            monitor.OnScanTimer();
            EXPECT_EQ(before, Scans()) << why;
            EXPECT_TRUE(monitor.IsScanTimerActive()) << why;
        };
        const auto passes = [&] {
            const int before = Scans();
            monitor.OnScanTimer();
            EXPECT_EQ(before + 1, Scans());
        };

        source->Run(50);
        monitor.SampleCpuUsage();
        blocked("the processor load equals the limit");
        source->Run(49);
        monitor.SampleCpuUsage();
        passes();

        monitor.SetFullScreen(true);
        blocked("a full-screen application runs");
        monitor.SetFullScreen(false);

        mainWindow.show();
        blocked("the main window is visible");
        // Where the desktop has no tray, the main window waits minimised: out of the way as in a tray.
        mainWindow.showMinimized();
        passes();
        mainWindow.hide();

        monitor.StarUpWnd()->ShowWnd();
        blocked("the start-up assistant is visible");
        monitor.StarUpWnd()->HideWnd();

        monitor.JunkWnd()->ShowWnd();
        blocked("the junk pop-up is visible");
        monitor.JunkWnd()->HideWnd();

        monitor.SetShowClean(false);
        blocked("junk reminders are off");
        monitor.SetShowClean(true);
        passes();

        monitor.JunkWnd()->ShowWnd();
        monitor.JunkWnd()->findChild<QPushButton*>(QStringLiteral("Quarnel_CloseBtn"))->click();
        blocked("the user closed a junk pop-up in this run");
        monitor.MarkShutDown();
        source->tick += 60000;
        monitor.OnShutDownTimer();
        passes();

        WriteResource(monitor, "TrayPop.ini", "[update]\nenablescan=0\n");
        CGarbageScanMgr switchedOff(nullptr, source);
        source->Run(0);
        switchedOff.SampleCpuUsage();
        const int before = Scans();
        switchedOff.OnScanTimer();
        EXPECT_EQ(before, Scans()) << "background scans are switched off";
    });
}

TEST_F(GarbageScanMgrTest, AnAnalysisThatNeverReportsLeavesTheNextTurnArmed)
{
    // The recording library reports nothing, as a refused or stopped analysis reports nothing.
    WriteSettings("ScanInterval=1\n");
    ASSERT_NE(nullptr, UseRecordingCleanupLibrary());
    CGarbageScanMgr monitor(nullptr, std::make_shared<CFakeSources>());
    const int before = Scans();
    monitor.StartMonitor(false, false);
    ASSERT_TRUE(QTest::qWaitFor([before] { return Scans() == before + 1; }, 60000));
    EXPECT_TRUE(monitor.IsScanTimerActive());
    // The next turn must follow on the timer alone, with no result reported for the first.
    EXPECT_TRUE(QTest::qWaitFor([before] { return Scans() == before + 2; }, 60000)) << "no second turn without a result";
}

TEST_F(GarbageScanMgrTest, TheJunkPopupNeedsTheLevelsSizeAboveFourGibibytesToo)
{
    RUN_IN_FRESH_PROCESS({
        WriteSettings("CleanLv=5\nlv5=8192\n");
        ASSERT_NE(nullptr, UseRecordingCleanupLibrary());
        CGarbageScanMgr monitor(nullptr, std::make_shared<CFakeSources>());
        const quint64 level = 8192ull * 1048576;
        CGarbageScanMgr::ScanResultCallback(static_cast<unsigned>(level - 1), static_cast<unsigned>((level - 1) >> 32), &monitor);
        EXPECT_FALSE(monitor.JunkWnd()->isVisible()) << "one byte below the level";
        EXPECT_EQ(QStringLiteral("8.00 GB"), monitor.JunkWnd()->SizeText());
        EXPECT_TRUE(monitor.IsScanTimerActive());

        CGarbageScanMgr::ScanResultCallback(static_cast<unsigned>(level), static_cast<unsigned>(level >> 32), &monitor);
        EXPECT_TRUE(monitor.JunkWnd()->isVisible());

        monitor.HidePopWnds();
        monitor.SetFullScreen(true);
        monitor.OnScanResult(static_cast<qint64>(level));
        EXPECT_FALSE(monitor.JunkWnd()->isVisible()) << "held back while a full-screen application runs";
    });
}

TEST_F(GarbageScanMgrTest, TheJunkPopupIsHeldBackWhileAWindowOfOursShowsOrRemindersAreOff)
{
    QWidget mainWindow;
    SetHomeFrame(&mainWindow);
    CGarbageScanMgr monitor(nullptr, std::make_shared<CFakeSources>());
    // A result exactly at the threshold is enough to show the pop-up once nothing holds it back.
    const qint64 enough = monitor.Threshold();
    const std::pair<const char*, std::function<void(bool)>> holds[] = {
        {"the main window is visible", [&](bool on) { mainWindow.setVisible(on); }},
        {"the start-up assistant is visible",
         [&](bool on) { on ? monitor.StarUpWnd()->ShowWnd() : monitor.StarUpWnd()->HideWnd(); }},
        {"junk reminders are off", [&](bool on) { monitor.SetShowClean(!on); }},
    };
    for (const auto& [why, hold] : holds) {
        hold(true);
        monitor.OnScanResult(enough);
        EXPECT_FALSE(monitor.JunkWnd()->isVisible()) << why;
        // A result that is held back still leaves the timer armed.
        EXPECT_TRUE(monitor.IsScanTimerActive()) << why;
        hold(false);
        monitor.OnScanResult(enough);
        EXPECT_TRUE(monitor.JunkWnd()->isVisible()) << why << " no more";
        // Hidden again so the next condition starts with no pop-up visible.
        monitor.HidePopWnds();
    }
}

TEST_F(GarbageScanMgrTest, HidingTheAssistantForTheMainWindowKeepsTheBackgroundScanGoing)
{
    CGarbageScanMgr monitor(nullptr);
    monitor.StarUpWnd()->ShowWnd();
    monitor.JunkWnd()->ShowWnd();
    // While a pop-up shows, the scan timer is stopped.
    EXPECT_FALSE(monitor.IsScanTimerActive());
    // Hiding both pop-ups restarts the background scan.
    monitor.HidePopWnds();
    EXPECT_FALSE(monitor.StarUpWnd()->isVisible());
    EXPECT_FALSE(monitor.JunkWnd()->isVisible());
    EXPECT_TRUE(monitor.IsScanTimerActive());
}

TEST_F(GarbageScanMgrTest, PopupsGoWithTheMonitorAndTheCallbackIsUnregistered)
{
    RUN_IN_FRESH_PROCESS({
        ASSERT_NE(nullptr, UseRecordingCleanupLibrary());
        auto monitor = std::make_unique<CGarbageScanMgr>(nullptr);
        monitor->StartMonitor(false, false);
        QPointer<QWidget> junk = monitor->JunkWnd();
        QPointer<QWidget> assistant = monitor->StarUpWnd();
        monitor.reset();
        EXPECT_TRUE(junk.isNull());
        EXPECT_TRUE(assistant.isNull());
        EXPECT_EQ(QStringLiteral("SetCallback(null)"), Calls().last());
    });
}

TEST(GarbageScanMgr, WithoutTheLocalApplicationDataVariableTheShellsFolderIsUsed)
{
    testing_support::TempMachine machine;
    machine.UseProgramFolder();
    // With the variable removed, the monitor asks the shell for the local application data folder.
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    CGarbageScanMgr monitor(nullptr);
    wchar_t local[MAX_PATH] = {};
    ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local));
    // The resource folder is that folder with the program's own two subfolders and a closing
    // backslash.
    EXPECT_EQ(QString::fromWCharArray(local) + QStringLiteral("\\Orvane\\Quarnel\\"), monitor.ResourceFolder());
    monitor.MarkShutDown();
    EXPECT_EQ("shutdown", ReadFile(platform::HostPath(monitor.ResourceFolder().toStdWString() + L"shutdown.tmp")));
}

} // namespace
