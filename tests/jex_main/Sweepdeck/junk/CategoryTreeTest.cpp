/*
 * Tests the cleanup category tree and its row delegate. It checks how clicks on a check box, a
 * "Details" link or a group row become signals or expansion, depending on the work mode. It checks
 * which status and column texts the delegate computes for each category state, and how icons, the
 * selection ground, row heights and column widths come out when painted. It also checks that the
 * busy animation turns only while a worker call runs. The fixture binds real tree items to fake
 * categories and paints once, because clicks are aimed at hit rectangles that the delegate stores
 * under kHitRectRole while painting. Every change to category data is therefore followed by Paint
 * before any hit test.
 */
#include "FakeCatagory.h"
#include "JunkTestSupport.h"
#include "junk/AsyncExecMember.h"
#include "junk/BindData.h"
#include "junk/CleanUpItemDelegate.h"
#include "junk/CleanupTreeList.h"
#include "junk/RichText.h"
#include "services/UIPublic.h"

#include "platform/Machine.h"
#include "platform/Windows.h"
#include "support/TempMachine.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace {

using junk_rows::kHitRectRole;

// A tree as the page fills it: two groups, each followed by its spacer, the first with a program
// row and two leaves.
class CategoryTree : public testing::Test {
protected:
    void SetUp() override
    {
        junk_test::UseBuildProgramFolder();
        system.info.icon = L"icon_system.png";
        leaf = system.AddChild(L"Temporary files");
        leaf->size = 3000;
        leaf->count = 3;
        partLeaf = system.AddChild(L"Logs");
        partLeaf->size = 500;
        partLeaf->count = 1;
        // A check of 1 makes this the partly checked row, which DetailsOpenOnlyWhereTheLinkIsDrawn
        // expects to show no count, size or link; 0 is unticked and 2 fully ticked.
        partLeaf->check = 1;

        // Each group is a top-level item followed by its own spacer, so topLevelItem(1) is the
        // system group's spacer. Leaves are bound at level 3.
        systemRow = AddGroup(&system);
        leafRow = AddChild(systemRow, leaf, 3);
        partRow = AddChild(systemRow, partLeaf, 3);
        browserRow = AddGroup(&browsers);
        // Only the system group is opened, so its two leaves are visible; the browser group has no
        // children.
        systemRow->setExpanded(true);

        tree.resize(640, 420);
        tree.show();
        // The window must be exposed before painting, or grab would not reflect the laid-out rows
        // whose rectangles the tests use.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        Paint();
    }

    QTreeWidgetItem* AddGroup(CFakeCatagory* category)
    {
        // The group row is appended before AddSpacer, so the spacer lands directly after it;
        // groups are bound at level 1.
        auto* row = new QTreeWidgetItem(&tree);
        tree.AddSpacer();
        row->setText(0, QString::fromStdWString(category->info.name));
        row->setData(0, Qt::UserRole, QVariant::fromValue(bindData{category, 1, category->info.kind}));
        return row;
    }

    QTreeWidgetItem* AddChild(QTreeWidgetItem* group, CFakeCatagory* category, int level)
    {
        auto* row = new QTreeWidgetItem(group);
        row->setText(0, QString::fromStdWString(category->info.name));
        row->setData(0, Qt::UserRole, QVariant::fromValue(bindData{category, level, category->info.kind}));
        return row;
    }

    // Grabbing renders the viewport off screen, which runs the delegate's paint for each visible
    // row; that is what refreshes the hit rectangles and tooltips that the tests read back.
    void Paint() { tree.viewport()->grab(); }

    // Yields an invalid rectangle when the delegate drew nothing clickable in that column in the
    // last paint.
    QRect Hit(QTreeWidgetItem* row, int column) const { return row->data(column, kHitRectRole).toRect(); }

    // Clicks use viewport coordinates, the same space as the hit rectangles and visualItemRect.
    void Click(const QPoint& at) { QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at); }

    // The second argument is the kind, which picks the idle description in StatusText. Members are
    // destroyed in reverse order, so the tree and its rows go before the categories they point to.
    CFakeCatagory system{L"System junk", 0};
    CFakeCatagory browsers{L"Web browsers", 1, L"icon_browser.png"};
    CFakeCatagory* leaf = nullptr;
    CFakeCatagory* partLeaf = nullptr;
    CCleanupTreeList tree;
    QTreeWidgetItem* systemRow = nullptr;
    QTreeWidgetItem* leafRow = nullptr;
    QTreeWidgetItem* partRow = nullptr;
    QTreeWidgetItem* browserRow = nullptr;
};

TEST_F(CategoryTree, ClicksToggleChecksOpenDetailsAndOpenGroupsOnlyWhileIdle)
{
    // Column texts and links are drawn only once analysed, so the view is repainted before any hit
    // rectangle is read.
    tree.SetAnalysed(true);
    Paint();
    std::vector<QTreeWidgetItem*> toggled;
    std::vector<QTreeWidgetItem*> details;
    QObject::connect(&tree, &CCleanupTreeList::checkToggled, [&](QTreeWidgetItem* row) { toggled.push_back(row); });
    QObject::connect(&tree, &CCleanupTreeList::detail, [&](QTreeWidgetItem* row) { details.push_back(row); });

    ASSERT_TRUE(Hit(systemRow, 0).isValid());
    // A hit on the group's check box emits checkToggled, and the group stays open.
    Click(Hit(systemRow, 0).center());
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0], systemRow);
    EXPECT_TRUE(systemRow->isExpanded()) << "a click on the check box never opens or closes the group";

    const QRect link = Hit(leafRow, 3);
    ASSERT_TRUE(link.isValid());
    // Adding 1 turns each inclusive right edge into an exclusive end, so the link stops exactly 15
    // px short of the row's end.
    EXPECT_EQ(link.right() + 1, tree.visualItemRect(leafRow).right() + 1 - 15);
    Click(link.center());
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], leafRow);

    // A click anywhere else on a group row toggles it, closing and then reopening it.
    Click(tree.visualItemRect(systemRow).center());
    EXPECT_FALSE(systemRow->isExpanded());
    Click(tree.visualItemRect(systemRow).center());
    EXPECT_TRUE(systemRow->isExpanded());

    // While analysing or cleaning, all three clicks are ignored: no new signal, no collapse and no
    // selection. Clearing the selection first means a selection left by the idle clicks cannot
    // hide a new one.
    for (int mode : {CCleanupTreeList::Analysing, CCleanupTreeList::Cleaning}) {
        tree.SetWorkMode(mode);
        tree.clearSelection();
        Click(Hit(systemRow, 0).center());
        Click(tree.visualItemRect(systemRow).center());
        Click(link.center());
        EXPECT_EQ(toggled.size(), 1u);
        EXPECT_EQ(details.size(), 1u);
        EXPECT_TRUE(systemRow->isExpanded());
        EXPECT_TRUE(tree.selectedItems().isEmpty());
    }
}

TEST_F(CategoryTree, DetailsOpenOnlyWhereTheLinkIsDrawn)
{
    // Painted before an analysis: the row's check box is drawn, its link is not.
    Paint();
    ASSERT_TRUE(Hit(leafRow, 0).isValid()) << "the row was painted";
    // Column 3 gets no hit rectangle until SetAnalysed, even though the row itself was painted.
    EXPECT_FALSE(Hit(leafRow, 3).isValid()) << "no column texts before an analysis";
    tree.SetAnalysed(true);
    Paint();
    const QRect link = Hit(leafRow, 3);
    ASSERT_TRUE(link.isValid());
    EXPECT_FALSE(Hit(partRow, 3).isValid()) << "a partly checked row shows no count, size or link";

    int details = 0;
    QObject::connect(&tree, &CCleanupTreeList::detail, [&] { ++details; });
    const struct {
        const char* row;
        int check;
        uint64_t count;
    } hidden[] = {{"an unticked row", 0, 3}, {"a row whose junk is all cleaned", 2, 0}};
    for (const auto& row : hidden) {
        leaf->check = row.check;
        leaf->count = row.count;
        Paint();
        EXPECT_FALSE(Hit(leafRow, 3).isValid()) << row.row;
        // The old link position is clicked after a repaint hid the link, so the detail signal must
        // depend on the rectangle from the latest paint.
        Click(link.center());
        EXPECT_EQ(details, 0) << row.row;
    }
    // A ticked row with files draws the link again at the same place.
    leaf->check = 2;
    leaf->count = 3;
    Paint();
    Click(link.center());
    EXPECT_EQ(details, 1) << "drawn again, the link opens again";
}

TEST_F(CategoryTree, StatusAndColumnTextsFollowTheState)
{
    using Rows = CCleanUpItemDelegate;
    leaf->count = 3;
    leaf->size = 3000;
    // The expected texts are built with FormatSize so they follow its formatting of 3000 bytes.
    const QString found = QStringLiteral("Found: 3 files (%1)").arg(CUIPublic::FormatSize(3000));
    const QString left = QStringLiteral("Uncleaned:3(%1)").arg(CUIPublic::FormatSize(3000));
    const struct {
        int state;
        int kind;
        int workMode;
        QString text;
    } statuses[] = {
        {0, 0, CCleanupTreeList::Analysing, QStringLiteral("Wait")},
        {0, 0, CCleanupTreeList::Idle, QStringLiteral("clean junk files on the system")},
        {0, 1, CCleanupTreeList::Cleaning, QStringLiteral("clean junk files generated when browsing the web")},
        {0, 2, CCleanupTreeList::Idle, QStringLiteral("clean junk files produced by Windows built-in applications")},
        {0, 3, CCleanupTreeList::Idle, QStringLiteral("clean application junk files")},
        {1, 0, CCleanupTreeList::Analysing, QStringLiteral("Analyzing...")},
        {2, 0, CCleanupTreeList::Idle, found},
        {3, 0, CCleanupTreeList::Idle, left},
        {3, 0, CCleanupTreeList::Cleaning, QStringLiteral("Wait")},
        {4, 0, CCleanupTreeList::Cleaning, QStringLiteral("Cleaning...")},
        {5, 0, CCleanupTreeList::Idle, QStringLiteral("Cleaning completed.")},
    };
    // State 0 yields the kind's description, except while analysing, when it yields "Wait". State
    // 3 yields the uncleaned count, except while cleaning, when it also yields "Wait". A null
    // category yields the overall "Analysis completed."
    for (const auto& row : statuses) {
        leaf->state = row.state;
        EXPECT_EQ(Rows::StatusText(leaf, row.kind, row.workMode), row.text) << row.state << " " << row.workMode;
    }
    EXPECT_EQ(Rows::StatusText(nullptr, 0, CCleanupTreeList::Idle), QStringLiteral("Analysis completed."));

    const struct {
        uint64_t count;
        int column;
        int workMode;
        QString text;
    } columns[] = {
        {3, 1, CCleanupTreeList::Idle, QStringLiteral("3 file(s)")},
        {0, 1, CCleanupTreeList::Idle, QStringLiteral("Not found")},
        {3, 2, CCleanupTreeList::Idle, CUIPublic::FormatSize(3000)},
        {0, 2, CCleanupTreeList::Idle, QString()},
        {3, 3, CCleanupTreeList::Idle, QStringLiteral("Details")},
        {3, 3, CCleanupTreeList::Analysing, QString()},
        {0, 3, CCleanupTreeList::Idle, QString()},
    };
    // Column 1 is the count, 2 the size and 3 the link. A count of 0 gives "Not found" in column 1
    // and empty texts in columns 2 and 3, and the link is also empty while analysing.
    for (const auto& cell : columns) {
        leaf->count = cell.count;
        EXPECT_EQ(Rows::ColumnText(leaf, cell.column, cell.workMode), cell.text) << cell.column << " " << cell.count;
    }
}

// The bounding box of the pixels of the colour in the tree's picture, within the rectangle.
QRect PixelsOf(const QImage& image, const QRect& within, const QColor& colour)
{
    // A default QRect is null, and uniting a null rectangle with another yields the other, so the
    // first match starts the box. It stays empty when no pixel matches. Both loops include the
    // bottom and right edges.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(CategoryTree, AProgramRowShowsItsIconHandleAt16PixelsElseItsIconFile)
{
    CFakeCatagory apps{L"Applications", 3, L"icon_otherapp.png"};
    CFakeCatagory* program = apps.AddChild(L"Some program");
    program->info.icon = L"icon_app.png";
    constexpr int kSide = 32;
    // An all-zero AND mask with 32-bit colour bits makes the whole 32 by 32 icon take the magenta
    // pixels below.
    const std::vector<BYTE> mask(kSide * kSide / 8, 0);
    std::vector<BYTE> pixels;
    for (int i = 0; i < kSide * kSide; ++i)
        pixels.insert(pixels.end(), {0xFF, 0x00, 0xFF, 0xFF});  // opaque magenta, as blue, green, red, alpha
    program->icon = CreateIcon(nullptr, kSide, kSide, 1, 32, mask.data(), pixels.data());
    ASSERT_NE(program->icon, nullptr);
    QTreeWidgetItem* appsRow = AddGroup(&apps);
    QTreeWidgetItem* programRow = AddChild(appsRow, program, 2);
    appsRow->setExpanded(true);
    tree.scrollToItem(programRow);

    const QColor magenta(255, 0, 255);
    const auto iconBox = [&] {
        return PixelsOf(tree.viewport()->grab().toImage(), tree.visualItemRect(programRow), magenta);
    };
    // A 32 px handle covering exactly a 16 by 16 box of magenta shows the handle is scaled down to
    // 16 px.
    EXPECT_EQ(iconBox().size(), QSize(16, 16));

    ASSERT_TRUE(DestroyIcon(program->icon));
    // The destroyed handle is still set on the category, and nothing of its magenta is drawn.
    EXPECT_TRUE(iconBox().isEmpty()) << "a handle that is gone draws nothing of it";
    program->icon = nullptr;
    // With the handle cleared, the row is captured with a real icon file and again with a file
    // that does not exist; any difference shows that the file is what gets drawn.
    const QImage withFile = tree.viewport()->grab().toImage().copy(tree.visualItemRect(programRow));
    program->info.icon = L"no_such_icon.png";
    const QImage withoutFile = tree.viewport()->grab().toImage().copy(tree.visualItemRect(programRow));
    EXPECT_NE(withFile, withoutFile) << "without a handle the icon file is drawn";
}

TEST_F(CategoryTree, ASelectedRowKeepsThePagesLookLeftOfIt)
{
    tree.setCurrentItem(systemRow);
    systemRow->setSelected(true);
    const QImage image = tree.viewport()->grab().toImage();
    const QRect row = tree.visualItemRect(systemRow);
    // At the row's vertical centre, every fourth pixel across the indentation must keep the page
    // colour, so the selection highlight never reaches left of the row.
    for (int x = 0; x < tree.indentation(); x += 4)
        EXPECT_EQ(image.pixelColor(x, row.center().y()), QColor("#20242f")) << x;
}

TEST_F(CategoryTree, RowHeightsAndColumnWidths)
{
    // The open system group is 64 px high, the spacer 6, a leaf 32, and the collapsed browser
    // group 54.
    EXPECT_EQ(tree.visualItemRect(systemRow).height(), 64);
    EXPECT_EQ(tree.visualItemRect(tree.topLevelItem(1)).height(), 6) << "the spacer";
    EXPECT_EQ(tree.visualItemRect(leafRow).height(), 32);
    EXPECT_EQ(tree.visualItemRect(browserRow).height(), 54);

    CCleanUpItemDelegate* rows = tree.RowDelegate();
    const int widths = rows->FileCountWidth() + rows->SizeWidth() + rows->DetailWidth();
    EXPECT_EQ(tree.header()->sectionSize(1), rows->FileCountWidth());
    EXPECT_EQ(tree.header()->sectionSize(2), rows->SizeWidth());
    EXPECT_GE(tree.header()->sectionSize(3), rows->DetailWidth()) << "the last section takes what is left";
    // Column 0 takes the tree width minus the three fixed columns and minus the width the vertical
    // scroll bar asks for.
    EXPECT_EQ(tree.header()->sectionSize(0), tree.width() - widths - tree.verticalScrollBar()->sizeHint().width());
}

TEST_F(CategoryTree, AnElidedNameBecomesTheTooltipOnceWithoutEndlessRepaints)
{
    // Markup characters, non-ASCII letters and 60 trailing x's make a name that must be elided in
    // column 0.
    const QString name = QStringLiteral("Caches <b>of</b> a program with a very long name — ünïcödé ") + QString(60, 'x');
    leafRow->setText(0, name);
    tree.SetAnalysed(true);
    Paint();
    // The tooltip holds the name converted by AsRichText, so its tags show as text rather than
    // formatting it.
    EXPECT_EQ(leafRow->toolTip(0), AsRichText(name));

    // No dataChanged across five further paints shows that the tooltip is only written when it
    // differs, which would otherwise schedule paint after paint.
    QSignalSpy changes(tree.model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 5; ++i) {
        Paint();
        QApplication::processEvents();
    }
    EXPECT_EQ(changes.count(), 0) << "painting again changes nothing, so it never asks to paint again";
}

// A worker that runs until the busy animation has turned a frame (or the patience runs out).
class Sleeper {
public:
    // Only a reference is kept, so the counter must outlive the sleeper.
    explicit Sleeper(const std::atomic<int>& framesSeen) : framesSeen_(framesSeen) {}
    int Sleep()
    {
        // Returns once a frame is seen or the wait gives up; 7 lets the test check that
        // AsyncExecMember hands back the worker's result.
        testing_support::WaitUntil([this] { return framesSeen_ >= 1; });
        return 7;
    }

private:
    const std::atomic<int>& framesSeen_;
};

TEST_F(CategoryTree, TheBusyAnimationTurnsExactlyWhileAWorkerRuns)
{
    CCleanUpItemDelegate* rows = tree.RowDelegate();
    EXPECT_FALSE(rows->IsAnimating());
    std::atomic<int> framesSeen {0};
    Sleeper sleeper(framesSeen);
    QTimer probe;
    // This GUI-thread timer records the highest frame every 20 ms, so it fires only if
    // AsyncExecMember keeps the event loop running while it waits.
    QObject::connect(&probe, &QTimer::timeout, [&] { framesSeen = qMax(framesSeen.load(), rows->AnimationFrame()); });
    probe.start(20);
    EXPECT_EQ(AsyncExecMember(rows, &sleeper, &Sleeper::Sleep), 7);
    EXPECT_GE(framesSeen, 1) << "the frame advances every 80 ms while the worker runs";
    // Once the call returns, the animation stops and its frame is back at 0.
    EXPECT_FALSE(rows->IsAnimating());
    EXPECT_EQ(rows->AnimationFrame(), 0);
}

TEST(CategoryRowWidths, ComeFromUIConfigAddIniWhenGiven)
{
    testing_support::TempMachine machine;
    const std::string folder = machine.UseProgramFolder();
    // The temporary stream is flushed and closed at the end of the statement, before the delegate
    // is built. The file gives only two of the three widths.
    std::ofstream(folder + "/UIConfigAdd.ini") << "[Cleanup]\ncolFileCntW=90\ncolDetailW=110\n";
    CCleanUpItemDelegate rows;
    EXPECT_EQ(rows.FileCountWidth(), 90);
    EXPECT_EQ(rows.SizeWidth(), 70) << "a missing key keeps 70 px";
    EXPECT_EQ(rows.DetailWidth(), 110);
}

} // namespace
