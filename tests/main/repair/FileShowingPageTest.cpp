// The File Showing page on the machine's drives with the stand-in attrib and chkdsk: hidden and
// system files of the chosen drive come back, the chkdsk log is written and opened from the
// result box, and a failing attrib or chkdsk is a failure. The fixing dialog holds while its task
// runs.
#include "FixUSBWidget.h"
#include "FixingDialog.h"

#include "RepairPageSupport.h"

#include "MessageBox.h"

#include "Paneforge/Util.h"

#include "platform/Machine.h"
#include "platform/Windows.h"
#include "support/DesktopOpener.h"
#include "support/OtherUser.h"
#include "support/RunFolderPlants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <fstream>

namespace {

using repair_test::RepairPageTest;

// Together with read-only, these are the bits the page is expected to clear; Hidden masks with
// that union.
constexpr DWORD HIDDEN_SYSTEM = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Each test starts with drive E: holding a hidden, system folder that contains a hidden, system,
// read-only photo, plus a text file at the root that is only hidden, and no chkdsk log.
class FileShowingPageTest : public RepairPageTest {
protected:
    void SetUp() override
    {
        RepairPageTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(L"E:\\photos", nullptr));
        std::ofstream(platform::HostPath(L"E:\\photos\\beach.jpg")) << "jpeg";
        std::ofstream(platform::HostPath(L"E:\\notes.txt")) << "notes";
        ASSERT_TRUE(SetFileAttributesW(L"E:\\photos", FILE_ATTRIBUTE_DIRECTORY | HIDDEN_SYSTEM));
        ASSERT_TRUE(SetFileAttributesW(L"E:\\photos\\beach.jpg", HIDDEN_SYSTEM | FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(SetFileAttributesW(L"E:\\notes.txt", FILE_ATTRIBUTE_HIDDEN));
        // Deleted so that any log found later can only come from this run. A failure to delete a
        // missing file is ignored.
        DeleteFileW(ChkDskLog().c_str());
    }

    static std::wstring ChkDskLog() { return CFixUSBWidget::ChkDskLogPath().toStdWString(); }

    // Zero only when hidden, system and read-only are all clear.
    static DWORD Hidden(const wchar_t* path) { return GetFileAttributesW(path) & (HIDDEN_SYSTEM | FILE_ATTRIBUTE_READONLY); }

    // A page with the stick chosen and the file-system check ticked or not.
    static void Choose(CFixUSBWidget& page, bool checkFix)
    {
        // The drive box is waited for before choosing, so the combo text names an existing entry.
        // Only the check boxes visible on the page are set.
        WaitForDriveBox(&page);
        page.findChild<QComboBox*>()->setCurrentText(QStringLiteral("STICK (E:)"));
        for (QCheckBox* box : page.findChildren<QCheckBox*>())
            if (box->isVisibleTo(&page))
                box->setChecked(checkFix);
    }

    static QPushButton* FixLogButton(CMessageBox* box) { return box->findChild<QPushButton*>("viewfixlogbtn"); }

    // The box's icon as shown, and the program's picture of that name.
    static QImage IconOf(CMessageBox* box)
    {
        // Only direct-child labels count, and a box with no picture gives a null image.
        for (QLabel* label : box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->pixmap() && !label->pixmap()->isNull())
                return label->pixmap()->toImage();
        return QImage();
    }
    // Loaded from the program's resource through its host path, so it can be compared with the
    // shown icon pixel by pixel.
    static QImage Picture(const char* name)
    {
        return QPixmap(QString::fromStdString(
                           platform::HostPath(Util::getDravielsResFullPath(QLatin1String(name)).toStdWString())))
            .toImage();
    }
};

TEST_F(FileShowingPageTest, OffersEveryDriveButTheSystemDrive)
{
    CFixUSBWidget page(nullptr);
    WaitForDriveBox(&page);
    auto* combo = page.findChild<QComboBox*>();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Data (D:)"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("STICK (E:)"));
}

TEST_F(FileShowingPageTest, ShowsTheDrivesFilesAndOpensTheChkdskLog)
{
    const testing_support::DesktopOpener opener(machine);
    CFixUSBWidget page(nullptr);
    Choose(page, true);

    // With the check ticked, attrib and chkdsk both run, and every planted attribute bit on all
    // three items must be gone.
    PressActionButton(&page);
    EXPECT_EQ(Hidden(L"E:\\photos"), 0u);
    EXPECT_EQ(Hidden(L"E:\\photos\\beach.jpg"), 0u);
    EXPECT_EQ(Hidden(L"E:\\notes.txt"), 0u);
    const std::string log = testing_support::ReadFile(platform::HostPath(ChkDskLog()));
    // Only a size floor is checked, so the test does not depend on chkdsk's exact wording.
    EXPECT_GT(log.size(), 200u);

    ASSERT_EQ(ResultBoxes().size(), 1u);
    CMessageBox* box = ResultBoxes()[0];
    EXPECT_TRUE(BoxText(box).contains(QStringLiteral("Operation Completed")));
    ASSERT_NE(FixLogButton(box), nullptr);
    EXPECT_FALSE(FixLogButton(box)->isHidden());
    FixLogButton(box)->click();
    // through the layer's opener, which an elevated run starts as the machine's user
    EXPECT_EQ(opener.Opened(1), std::vector<std::string> {platform::HostPath(ChkDskLog())});

    // The attribute's start and end are checked separately because the execute time between them
    // changes from run to run. Both flags read On because the check was ticked.
    const auto results = Events("FileFixing", "Result_Execute", 1);
    ASSERT_EQ(results.size(), 1u);
    const QString attribute = results[0].value("Attribute").toString();
    EXPECT_TRUE(attribute.startsWith(QStringLiteral("{\"Executeresult\": \"Success\",\"ExecuteTime\":\""))) << attribute.toStdString();
    EXPECT_TRUE(attribute.endsWith(QStringLiteral("\"ShowHiddenfiles\": \"On\",\"CheckandFix\": \"On\"}")));
    EXPECT_EQ(Events("FileFixingConfirm", "Click_Close", 1).size(), 1u) << "no question without the clean-up library";
}

TEST_F(FileShowingPageTest, WithoutTheCheckOnlyAttribRunsAndNoLogIsWritten)
{
    CFixUSBWidget page(nullptr);
    Choose(page, false);
    // With the check unticked only attrib runs: the text file is shown, no log file exists, and
    // the result box hides its log button.
    PressActionButton(&page);
    EXPECT_EQ(Hidden(L"E:\\notes.txt"), 0u);
    EXPECT_EQ(GetFileAttributesW(ChkDskLog().c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(ResultBoxes().size(), 1u);
    EXPECT_TRUE(BoxText(ResultBoxes()[0]).contains(QStringLiteral("Operation Completed")));
    EXPECT_TRUE(FixLogButton(ResultBoxes()[0])->isHidden());
}

TEST_F(FileShowingPageTest, AFailingAttribOrChkdskIsAFailure)
{
    const auto runExpectingFailure = [this](const wchar_t* program) {
        // Each pass makes one program fail and resets it at the end, so the second pass's attrib
        // succeeds again.
        FailProgram(program, L"exit");
        CFixUSBWidget page(nullptr);
        Choose(page, true);
        // Counting boxes before the press keeps the earlier pass's box from being taken for this
        // one; back() is the newest.
        const size_t before = ResultBoxes().size();
        PressActionButton(&page);
        ASSERT_EQ(ResultBoxes().size(), before + 1);
        CMessageBox* box = ResultBoxes().back();
        EXPECT_TRUE(BoxText(box).contains(QStringLiteral("Operation Failed")));
        EXPECT_FALSE(BoxText(box).contains(QStringLiteral("Operation Completed")));
        // the alert's look, not the success check, and still the button that views the drive
        ASSERT_FALSE(Picture("ico_alert.png").isNull());
        EXPECT_EQ(IconOf(box), Picture("ico_alert.png"));
        EXPECT_NE(IconOf(box), Picture("ico_success.png"));
        const QList<QPushButton*> buttons = box->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [](QPushButton* button) {
            return !button->isHidden() && button->text() == QStringLiteral("View");
        }));
        FailProgram(program, L"");
    };
    runExpectingFailure(L"attrib");
    // The file staying hidden after the failed attrib, then shown after the failed chkdsk, shows
    // attrib ran first in the second pass.
    EXPECT_NE(Hidden(L"E:\\notes.txt"), 0u) << "a refused attrib changed nothing";
    runExpectingFailure(L"chkdsk");
    EXPECT_EQ(Hidden(L"E:\\notes.txt"), 0u) << "attrib worked, chkdsk did not";

    // Both passes record a result, and each reports Fail.
    const auto results = Events("FileFixing", "Result_Execute", 2);
    ASSERT_EQ(results.size(), 2u);
    for (const QJsonObject& result : results)
        EXPECT_TRUE(result.value("Attribute").toString().startsWith(QStringLiteral("{\"Executeresult\": \"Fail\",")));
}

// The log lies in the temporary folder of the machine's user, who may plant anything at its name:
// the elevated page neither waits in a FIFO there nor writes through a link out of the machine,
// and the log is written anew in its place.
TEST_F(FileShowingPageTest, WhatTheMachinesUserPlantsAtTheLogNeitherHoldsThePageNorLeadsItsWriteOut)
{
    // Skipped with the given reason wherever running as the machine's other user is not possible.
    if (const std::string why = testing_support::WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    // The machine user's temporary folder, relative to the machine's root; each plant is made
    // there at the log's name.
    const std::string temp = "drive_c/Users/Owner/AppData/Local/Temp";
    const testing_support::RunPlant plants[] = {
        {"a FIFO at the log", testing_support::PlantKind::Fifo, {"orvanedraviel.txt"}, temp},
        {"a link at the log to a file outside the machine", testing_support::PlantKind::LinkToOutsideFile,
         {"orvanedraviel.txt"}, temp},
    };
    // Each plant gets a fresh planted run, and a plant that could not be made fails that case.
    for (const testing_support::RunPlant& plant : plants) {
        testing_support::CPlantedRun planted(plant);
        ASSERT_TRUE(planted.Planted()) << plant.what;
        DescribeMachine(planted.Machine());
        planted.RunCalls([&] {
            CFixUSBWidget page(nullptr);
            Choose(page, true);
            PressActionButton(&page);
        });
        // The size floor holds only if chkdsk's output landed as a real file at the log's name.
        EXPECT_GT(testing_support::ReadFile(platform::HostPath(ChkDskLog())).size(), 200u) << plant.what;
    }
}

TEST(FixingDialogTest, IgnoresCloseRequestsWhileItsTaskRunsAndClosesWhenItEnds)
{
    // Static because the task is a captureless lambda taking void*, which cannot reach a local. It
    // is reset because a static keeps its value across repeated runs.
    static std::atomic<bool> release {false};
    release = false;
    CFixingDialog dialog(nullptr);
    int closeAttempts = 0;
    QTimer poker;
    // Every 20 ms, the first five ticks try both reject and close while the task waits; the sixth
    // lets the task return.
    QObject::connect(&poker, &QTimer::timeout, &dialog, [&] {
        if (++closeAttempts <= 5) {
            dialog.reject();
            dialog.close();
            EXPECT_TRUE(dialog.isVisible()) << "closed while its task runs";
        } else {
            release = true;
        }
    });
    poker.start(20);
    // Start returns only once the dialog has ended, which the checks after it rely on: at least
    // six ticks have run and the dialog is hidden.
    dialog.Start([](void*) {
        while (!release)
            QThread::msleep(5);
        return 0;
    }, nullptr);
    EXPECT_GE(closeAttempts, 6);
    EXPECT_FALSE(dialog.isVisible());

    CFixingDialog quick(nullptr);
    // A task that returns at once must still close the dialog, with no tick needed.
    quick.Start([](void*) { return 0; }, nullptr);
    EXPECT_FALSE(quick.isVisible()) << "a task that returns at once still ends the dialog";
}

TEST(FixingDialogTest, SitsCentredAboveThePage)
{
    CFixingDialog dialog(nullptr);
    dialog.MoveAbove(QPoint(100, 200), 800);
    // With these inputs x is 100 + (800 - 420) / 2 = 290 and y is 190, ten above the given point.
    EXPECT_EQ(dialog.pos(), QPoint(100 + (800 - 420) / 2, 190));
}

} // namespace

