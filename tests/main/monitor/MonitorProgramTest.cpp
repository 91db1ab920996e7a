// The junk monitor inside the main window, with the real clean-up library and junk gatherer: a
// background analysis of the machine's junk, the junk-found pop-up, and its "Clean up".
#include "FixFrameBase.h"
#include "FixHomePage.h"
#include "GarbageCleanWnd.h"
#include "GarbageScanMgr.h"
#include "SetWidget.h"

#include "platform/Machine.h"
#include "support/FreshProcess.h"
#include "support/TempMachine.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each case gets its own temporary machine whose machine settings mark an administrator named
// Owner, with the real clean-up library installed in the program folder that the machine uses.
class MonitorProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        machine_.WriteMachineIni("[Machine]\nAdministrator=1\nUserName=Owner\n");
        folder_ = machine_.UseProgramFolder();
        testing_support::InstallCleanupLibrary(folder_);
    }

    // Plant puts a junk file of the given size into the machine, and Planted checks for it below
    // drive_c of the machine root, so both take the same path relative to drive_c.
    void Plant(const std::string& relative, uintmax_t size) { machine_.PlantJunk(relative, size); }
    bool Planted(const std::string& relative) const { return fs::exists(machine_.Root() + "/drive_c/" + relative); }

    testing_support::TempMachine machine_;
    std::string folder_;
};

// The clean-up library's system-clean object is made once a run: the run is this case's own.
TEST_F(MonitorProgramTest, BackgroundAnalysisLeadsToThePopupWhoseCleanUpCleansAtOnce)
{
    // The level's 4096 is 4 GiB, that is 4294967296 bytes; the two files add up to 4294967298
    // bytes, whose low 32 bits hold only 2, so the pop-up appears only if the total keeps its high
    // half.
    RUN_IN_FRESH_PROCESS({
        // Level 5 is 4 GiB: the junk, 4 GiB and 2 bytes, passes it only by its high half.
        machine_.WriteFile("program/GarbageClean.ini", "[Clean]\nCPULimit=1000\nCleanLv=5\nlv5=4096\n");
        Plant("Windows/Prefetch/BIG.pf", 0x100000000ull);
        Plant("Windows/Prefetch/SMALL.pf", 2);
        CFixFrameBase frame(2, nullptr);
        CGarbageScanMgr* monitor = frame.GetScanMgr();
        ASSERT_NE(nullptr, monitor);
        monitor->StartMonitor(false, false);

        monitor->OnScanTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->JunkWnd()->isVisible(); },
                                    testing_support::kPatience.count()))
            << "no pop-up for " << monitor->JunkWnd()->SizeText().toStdString();
        EXPECT_EQ(QStringLiteral("4.00 GB"), monitor->JunkWnd()->SizeText());
        EXPECT_TRUE(Planted("Windows/Prefetch/BIG.pf")) << "a background analysis cleans nothing";

        bool mainShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The clean-up's click runs until its modal dialog closes, so a 50 ms watcher acts on
            // the first modal that appears once BIG.pf is already gone. This proves the junk was
            // removed before any question was asked.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || Planted("Windows/Prefetch/BIG.pf"))
                return;
            // The main window's visibility is read while the modal is still up, and the click then
            // returns because the modal is closed.
            mainShown = frame.isVisible();
            watch.stop();
            modal->close();
        });
        watch.start(50);
        QTimer::singleShot(60000, &frame, [] {
            // After 60 seconds any modal that is still open is closed, so a click that never meets
            // the watcher's condition still returns and the expectations can fail.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        for (QPushButton* button : monitor->JunkWnd()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Clean up"))
                button->click();
        EXPECT_FALSE(monitor->JunkWnd()->isVisible());
        EXPECT_TRUE(mainShown);
        EXPECT_FALSE(Planted("Windows/Prefetch/BIG.pf")) << "cleaned without a question";
    });
}

// The settings file starts with a comment line, a blank line and an [Other] section, all of which
// must survive the dialog's save next to the changed CleanLv and ShowClean keys.
TEST_F(MonitorProgramTest, SettingsDialogWritesTheLevelAndKeepsTheOtherKeys)
{
    machine_.WriteFile("program/GarbageClean.ini",
                       "; the monitor's settings\n[Clean]\nScanInterval=600\nCleanLv=2\nlv4=900\n\n[Other]\nKey=1\n");
    CFixFrameBase frame(2, nullptr);
    frame.show();
    auto* home = qobject_cast<CFixHomePage*>(frame.GetPage());
    // The single shot fires inside OpenSettings' modal loop. If no settings dialog is active by
    // then, nothing is chosen and the checks after it fail.
    QTimer::singleShot(30, [&] {
        auto* dialog = qobject_cast<CSetWidget*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The "900 MB" choice matches lv4=900 in the file, which is why CleanLv=4 is expected
        // afterwards.
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("900 MB"))
                radio->click();
        // One click turns the idle reminder off, as ShowClean=0 is expected afterwards.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("Remind me while the computer is idle"))
                box->click();
        // The dialog is closed through its close button, found by object name, and the file read
        // below shows that this close saves the choices.
        dialog->findChild<QPushButton*>(QStringLiteral("Quarnel_CloseBtn"))->click();
    });
    home->OpenSettings();
    // The file is read only after OpenSettings returns, so the dialog has written it by then.
    const std::string ini = testing_support::ReadFile(folder_ + "/GarbageClean.ini");
    for (const char* line : {"CleanLv=4", "ShowClean=0", "ScanInterval=600", "lv4=900", "[Other]", "Key=1"})
        EXPECT_NE(std::string::npos, ini.find(line)) << line << "\n" << ini;
    // The running monitor takes the new reminder setting too, not only the file.
    EXPECT_FALSE(frame.GetScanMgr()->GetShowClean());
}

} // namespace
