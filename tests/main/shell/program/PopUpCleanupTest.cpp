// The junk-found pop-up's "Clean up" in the main program's own process, with the real clean-up
// library and junk gatherer: the main window put away as the desktop allows, the monitor's
// background analysis done, the click cleans what the analysis found and the page tells its size.

#include "CleanupExports.h"
#include "FixFrameBase.h"
#include "GarbageCleanWnd.h"
#include "GarbageScanMgr.h"

#include "support/FreshProcess.h"
#include "support/TempMachine.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMB = 1024 * 1024;

struct Junk {
    const char* relative;
    uintmax_t size;
};
// As the demo machine's, in checked categories of the gatherer's rules: 100 MB in all.
constexpr Junk kJunk[] = {
    {"ProgramData/Microsoft/Windows/WER/ReportQueue/Kernel_141_9f/WATCHDOG.dmp", 64 * kMB},
    {"Windows/Minidump/120926-9812-01.dmp", 32 * kMB},
    {"Windows/Temp/DMI3A2F.tmp", 3 * kMB},
    {"Windows/Prefetch/CHROME.EXE-5A1B2C3D.pf", 1 * kMB},
};

// The visible texts of the page's header.
QString HeaderText(QWidget* page)
{
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page))
            texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    return texts.join('\n');
}

QPushButton* CleanUpButton(QWidget* popUp)
{
    for (QPushButton* button : popUp->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Clean up"))
            return button;
    return nullptr;
}

class PopUpCleanupTest : public testing::Test {
protected:
    void SetUp() override
    {
        machine_.WriteMachineIni("[Machine]\nAdministrator=1\nUserName=Owner\n");
        testing_support::InstallCleanupLibrary(machine_.UseProgramFolder());
        // The scan timer never fires by itself here; the processor is never too busy for a scan.
        machine_.WriteFile("program/GarbageClean.ini", "[Clean]\nScanInterval=36000\nCPULimit=101\nCleanLv=1\nlv1=1\n");
        for (const Junk& junk : kJunk)
            machine_.PlantJunk(junk.relative, junk.size);
    }

    // The main window started at log-in goes away as the desktop lets it: to the tray, or
    // minimised where there is none. The background analysis finds the junk and the pop-up's
    // "Clean up" is pressed; the header of the junk page once its clean-up is over.
    QString CleanFromThePopUp(bool tray)
    {
        CFixFrameBase home(2, nullptr);
        home.SetTrayProbe([=] { return tray; });
        home.SetMinimiseProbe([] { return true; });
        home.StartMonitor(false, false);
        home.ShowMain(true);
        EXPECT_EQ(tray, !home.isVisible());
        EXPECT_EQ(!tray, home.isMinimized());
        CGarbageScanMgr* monitor = home.GetScanMgr();
        QWidget* page = GetSysCleanExport() ? GetSysCleanExport()->GetPage(2) : nullptr;
        if (!page) {
            ADD_FAILURE() << "the clean-up library was not bound";
            return QString();
        }
        monitor->OnScanTimer();
        if (!QTest::qWaitFor([&] { return monitor->JunkWnd()->isVisible(); }, testing_support::kPatience.count())) {
            ADD_FAILURE() << "no pop-up after the background analysis: " << HeaderText(page).toStdString();
            return QString();
        }

        // The tool runs modally under the click: it is closed once its clean-up is over.
        QString header;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString now = HeaderText(page);
            QWidget* tool = QApplication::activeModalWidget();
            if (tool && now.contains(QStringLiteral("Cleanup Completed"))) {
                header = now;
                tool->close();
            }
        });
        watch.start(20);
        QTimer::singleShot(testing_support::kPatience.count(), [] {
            if (QWidget* tool = QApplication::activeModalWidget())
                tool->close();
        });
        CleanUpButton(monitor->JunkWnd())->click();
        return header;
    }

    bool AllJunkGone() const
    {
        bool gone = true;
        for (const Junk& junk : kJunk) {
            const bool there = fs::exists(machine_.Root() + "/drive_c/" + junk.relative);
            EXPECT_FALSE(there) << junk.relative;
            gone = gone && !there;
        }
        return gone;
    }

    testing_support::TempMachine machine_;
};

TEST_F(PopUpCleanupTest, CleansWhatTheBackgroundAnalysisFoundWhereverTheWindowWaited)
{
    for (const bool tray : {false, true}) {
        RUN_IN_FRESH_PROCESS({
            const QString header = CleanFromThePopUp(tray);
            EXPECT_TRUE(header.contains(QStringLiteral("100 MB files have been cleaned up successfully.")))
                << "tray " << tray << ": " << header.toStdString();
            EXPECT_TRUE(AllJunkGone()) << "tray " << tray;
        });
    }
}

} // namespace
