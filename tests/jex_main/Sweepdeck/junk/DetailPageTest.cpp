#include "FakeCatagory.h"
#include "JunkPageFixture.h"
#include "JunkTestSupport.h"
#include "junk/CleanupTreeList.h"
#include "junk/DetailModel.h"
#include "junk/DetailPage.h"
#include "junk/DetailTree.h"
#include "services/UIPublic.h"
#include "support/ColourContrast.h"
#include "support/TimersDue.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTreeView>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace junk_test {
namespace {

// Opens the details of the row as its "Details" link does and hands the dialog to inspect once
// its gathering has ended; the dialog is then closed through its title bar.
void InspectDetails(CSelectScanPage& page, QTreeWidgetItem* row, const std::function<void(CDetailPage&)>& inspect)
{
    bool inspected = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CDetailPage*>(QApplication::activeModalWidget());
        if (!dialog || inspected || dialog->IsGathering() || dialog->RowCount() == 0)
            return;
        inspected = true;
        inspect(*dialog);
        dialog->done(0);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<CDetailPage*>(QApplication::activeModalWidget()))
            dialog->done(0);
    });
    poll.start(20);
    watchdog.start(8000);
    emit page.Tree()->detail(row);
    EXPECT_TRUE(inspected);
}

std::vector<std::pair<QString, QString>> Listed(CDetailPage& dialog)
{
    std::vector<std::pair<QString, QString>> rows;
    QAbstractItemModel* model = dialog.Tree()->model();
    for (int i = 0; i < model->rowCount(); ++i)
        rows.emplace_back(model->index(i, 0).data().toString(), model->index(i, 1).data().toString());
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(JunkPage, DetailsListEveryFileOfALeafOrOfAProgramsCategories)
{
    page->StartScan();
    InspectDetails(*page, Row("Prefetch files"), [](CDetailPage& dialog) {
        const auto rows = Listed(dialog);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].first, "C:\\Windows\\Prefetch\\APP-1.pf");
        EXPECT_EQ(rows[0].second, CUIPublic::FormatSize(100));
        EXPECT_EQ(rows[1].first, "C:\\Windows\\Prefetch\\APP-2.pf");
        QAbstractItemModel* model = dialog.Tree()->model();
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Location");
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Size");
        EXPECT_TRUE(model->index(0, 0).data(CDetailModel::ClickableRole).toBool());
        EXPECT_FALSE(model->index(0, 1).data(CDetailModel::ClickableRole).toBool());
        EXPECT_FALSE(model->index(2, 0).isValid());
        EXPECT_FALSE(model->setData(model->index(0, 0), "x"));
    });

    // Other applications show their programs; a program's details walk its categories.
    InspectDetails(*page, Row("npm"), [](CDetailPage& dialog) {
        const auto rows = Listed(dialog);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].first, "C:\\Users\\Owner\\AppData\\Local\\npm-cache\\_cacache\\index");
    });
}

TEST(DetailPage, ACategoryWithoutFilesShowsAnEmptyListWithItsHeaders)
{
    UseBuildProgramFolder();
    CFakeCatagory empty(L"Empty", 0);
    CDetailPage dialog(&empty, true, nullptr);
    dialog.show();
    // The gathering starts 80 ms after the dialog shows.
    ASSERT_TRUE(testing_support::RunTimersDueWithin(std::chrono::milliseconds(80)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsGathering(); }, testing_support::kPatience.count()));
    EXPECT_EQ(dialog.Tree()->model()->rowCount(), 0);
    EXPECT_EQ(dialog.Tree()->header()->height(), 32);
    EXPECT_EQ(dialog.Tree()->model()->headerData(1, Qt::Horizontal).toString(), "Size");
}

// The first and last x (in the list's coordinates) of the text drawn between x from and to on the
// lines of the area; -1 for none. Text is what stands out from the ground at the area's left edge.
std::pair<int, int> InkBetween(const QImage& image, const QRect& lines, int from, int to)
{
    const QColor ground = image.pixelColor(lines.left(), lines.center().y());
    int first = -1;
    int last = -1;
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x)
        for (int y = lines.top(); y <= lines.bottom(); ++y)
            if (testing_support::Contrast(image.pixelColor(x, y), ground) > 1.5) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last};
}

// A location too long for its column is shortened to end short of the size, and each column's
// text starts under its title.
TEST(DetailPage, ALongLocationEndsShortOfItsSizeAndEachTextStartsUnderItsTitle)
{
    UseBuildProgramFolder();
    CDetailPage dialog(nullptr, true, nullptr);
    dialog.OnGarbageFile(L"C:\\Users\\Owner\\AppData\\Roaming\\Microsoft\\Office\\Recent\\Quarterly reports "
                         L"of the northern sales region\\$IQ7X2LD.docx",
                         1000, 0);
    emit dialog.updateTree();
    dialog.show();
    QTreeView* tree = dialog.Tree();
    ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount() == 1; }));
    QHeaderView* header = tree->header();
    const QImage rows = tree->grab().toImage();
    const QRect titles(header->mapTo(tree, QPoint(0, 0)), header->size());
    QRect row = tree->visualRect(tree->model()->index(0, 0));
    row.moveTopLeft(tree->viewport()->mapTo(tree, row.topLeft()));
    const int boundary = titles.left() + header->sectionPosition(1);
    const int end = titles.left() + header->width();

    const auto location = InkBetween(rows, row, titles.left(), boundary);
    const auto size = InkBetween(rows, row, boundary, end);
    const auto locationTitle = InkBetween(rows, titles, titles.left(), boundary);
    const auto sizeTitle = InkBetween(rows, titles, boundary, end);
    ASSERT_GE(location.first, 0);
    ASSERT_GE(size.first, 0);
    EXPECT_GE(size.first - location.second, 10) << "the location runs into the size";
    EXPECT_LE(std::abs(location.first - locationTitle.first), 2) << "the location starts away from its title";
    EXPECT_LE(std::abs(size.first - sizeTitle.first), 2) << "the size starts away from its title";
}

} // namespace
} // namespace junk_test
