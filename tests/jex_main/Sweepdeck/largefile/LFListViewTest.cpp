/*
 * Tests for the large-file list view over a model filled from a real scan of five files on drive
 * D. SetUp ticks D, scans, loads the model on a separate thread and publishes it on the GUI
 * thread, then shows the view and waits until it is exposed. The tests then click cells, hover,
 * read the cursor, grab the view's pixels and attach the same model again. Every test reads rows
 * through FileAt and index from the fixture's model.
 */
#include "LargeFileMachine.h"

#include "largefile/LFListData.h"
#include "largefile/LFListView.h"
#include "kit/MsgBox.h"
#include "services/UIPublic.h"
#include "support/DesktopOpener.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

using namespace largefile_test;

namespace {

// One MiB in bytes. File sizes and the scan's bound are all multiples of it.
constexpr uint64_t kMiB = 1024 * 1024;

// Whether every pixel of the area has one of the list's own colours: the area was painted, and
// painted dark, not left to Qt's default look.
bool OnlyColours(const QImage& image, const QRect& area, const std::vector<QColor>& colours)
{
    // The bounds are inclusive, because QRect's right() and bottom() are the last pixels inside
    // it. One stray pixel fails the whole area, and an empty area passes.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::find(colours.begin(), colours.end(), image.pixelColor(x, y)) == colours.end())
                return false;
    return true;
}

} // namespace

class LFListViewTest : public LargeFileTest {
protected:
    void SetUp() override
    {
        LargeFileTest::SetUp();
        // Drive D is ticked before the scan, so the scan covers the made files.
        CheckDrives(L"D");
        // Five files of 30 to 34 MiB: file0 is 30 MiB and file4 is 34 MiB. All of them are above
        // the 20 MiB passed to Scan, so five rows follow.
        for (int i = 0; i < 5; ++i)
            MakeFile("data/file" + std::to_string(i) + ".bin", (30 + i) * kMiB);
        Scan(20 * kMiB);
        model = std::make_unique<CLFListData>();
        // The load runs on a thread of its own and is joined before ShowLoaded publishes the rows
        // on the GUI thread.
        std::thread worker([this] { model->LoadGarbages(false); });
        worker.join();
        model->ShowLoaded();
        view.SetListData(model.get());
        view.resize(780, 300);
        view.show();
        // Clicks and grabs need a mapped window. The ASSERT stops the test here if there is none.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The cell's centre in viewport coordinates, which is what the mouse events sent to the
    // viewport expect.
    QPoint CellCentre(int row, int column) { return view.visualRect(model->index(row, column)).center(); }

    // The model is declared before the view, so the view is destroyed first and never outlives the
    // data it shows.
    std::unique_ptr<CLFListData> model;
    CLFListView view;
};

// A left click in column 0 and a right click in column 2 tick rows 0 and 1. A middle click in
// column 1 leaves row 2 unticked.
TEST_F(LFListViewTest, ClicksOnTheFirstThreeColumnsTickTheRowButNotTheMiddleButtonNorDuringADeletion)
{
    ASSERT_EQ(model->rowCount(), 5);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, CellCentre(1, 2));
    QTest::mouseClick(view.viewport(), Qt::MiddleButton, {}, CellCentre(2, 1));
    EXPECT_EQ(model->FileAt(0)->GetCheckState(), 1);
    EXPECT_EQ(model->FileAt(1)->GetCheckState(), 1);
    EXPECT_EQ(model->FileAt(2)->GetCheckState(), 0);
    // A double click toggles twice.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    EXPECT_EQ(model->FileAt(3)->GetCheckState(), 0);

    // Once BeginDelete has run, a left click on row 4 no longer ticks it.
    model->BeginDelete();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(4, 0));
    EXPECT_EQ(model->FileAt(4)->GetCheckState(), 0);
    int deleted = 0, failed = 0;
    qint64 size = 0;
    // EmptyGarbage runs on a worker that is joined before FinishDelete reports the counts on the
    // GUI thread.
    std::thread worker([this] { model->EmptyGarbage(); });
    worker.join();
    model->FinishDelete(deleted, failed, size);
    // Only rows 0 and 1 were ticked, so two files go.
    EXPECT_EQ(deleted, 2);
}

TEST_F(LFListViewTest, TheLocationColumnOpensTheFilesFolderUnderAHandAndTheListIsDarkThroughout)
{
    // The desktop's opener is the test's own, which notes what it was asked to open.
    const std::string record = machine.Root() + "/opened.txt";
    // The script appends its first argument to the record. It is made executable on the next line.
    const std::string opener = machine.WriteFile("opener.sh", "#!/bin/sh\necho \"$1\" >> " + record + "\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("QUARNEL_OPEN_COMMAND", opener.c_str(), 1);
    QTest::mouseMove(view.viewport(), CellCentre(0, 3));
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    // A click in the location column opens the folder and does not tick the row.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(0, 3));
    EXPECT_EQ(model->FileAt(0)->GetCheckState(), 0);
    testing_support::WaitUntil([&] { return !testing_support::ReadFile(record).empty(); });
    unsetenv("QUARNEL_OPEN_COMMAND");
    // file0 lies in data, so the opener receives the data folder under the machine root.
    EXPECT_EQ(testing_support::ReadFile(record), machine.Root() + "/data\n");
    QTest::mouseMove(view.viewport(), CellCentre(0, 0));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    // No row hovered while the list is looked at.
    QTest::mouseMove(view.viewport(), QPoint(10, view.viewport()->height() - 2));

    EXPECT_EQ(view.header()->height(), 32);
    EXPECT_EQ(view.visualRect(model->index(0, 0)).height(), 32);
    // The header beside its titles, the rows beside their texts and the space below the rows.
    const QImage image = view.grab().toImage();
    const int width = image.width();
    // The bottom of the last row, mapped from viewport to view coordinates, which are the grabbed
    // image's coordinates.
    const int rowsEnd = view.viewport()->mapTo(&view, view.visualRect(model->index(4, 0)).bottomLeft()).y();
    const QColor panel("#20242f");
    EXPECT_TRUE(OnlyColours(image, QRect(width - 120, 2, 100, 26), {QColor("#252b38")}));
    // Below the header and above the last row's bottom, only the panel colour and the second row
    // colour may appear.
    EXPECT_TRUE(OnlyColours(image, QRect(width - 120, 40, 100, rowsEnd - 44), {panel, QColor("#272d3b")}));
    EXPECT_TRUE(OnlyColours(image, QRect(0, rowsEnd + 2, width, image.height() - rowsEnd - 2), {panel}));
}

// Where no opener answers, the system's reason is shown in the library's own box, whichever list
// the file is in.
TEST_F(LFListViewTest, ALocationThatCannotBeShownIsToldInASystemCleanupBox)
{
    // With the desktop opener gone, clicking the location has nothing to open the folder with.
    const testing_support::DesktopOpener opener(machine);
    opener.Remove();
    QStringList told;
    // A zero-delay timer fires inside the box's modal loop while mouseClick is still blocked. It
    // records the labels and rejects the box, and that rejection lets the click return.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!qobject_cast<CMsgBox*>(box))
            return;
        for (const QLabel* label : box->findChildren<QLabel*>())
            told << label->text();
        qobject_cast<CMsgBox*>(box)->reject();
    });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(0, 3));
    ASSERT_FALSE(told.isEmpty()) << "no box was shown";
    EXPECT_TRUE(told.contains(QStringLiteral("System Cleanup"))) << told.join('|').toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Large File Cleanup"))) << told.join('|').toStdString();
    EXPECT_TRUE(told.filter(QStringLiteral("No application is associated")).size() == 1) << told.join('|').toStdString();
}

// Column 1 starts at 100 px. Column 0 is widened to 340 and row 2 hidden, then the same model is
// attached again.
TEST_F(LFListViewTest, AttachingTheSameModelAgainShowsHiddenRowsAndKeepsTheColumnWidths)
{
    EXPECT_EQ(view.header()->sectionSize(1), 100);
    view.header()->resizeSection(0, 340);
    view.setRowHidden(2, QModelIndex(), true);
    view.SetListData(model.get());
    EXPECT_FALSE(view.isRowHidden(2, QModelIndex()));
    EXPECT_EQ(view.header()->sectionSize(0), 340);
}
