// The disk optimisation page over the real volume lister and controllers, which run the machine's
// stand-in defragmenter; the model alone over a lister of the test's own.

#include "diskopt/DiskOptPage.h"
#include "services/UIPublic.h"

#include "jex_main/Scatterscope/DefragMachine.h"
#include "jex_main/volume_list/IDrivelist.h"
#include "support/ColourContrast.h"
#include "support/TempMachine.h"
#include "support/UsageEvents.h"
#include "support/WaitUntil.h"

#include "platform/Machine.h"

#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using scatterscope_test::SetMachineKey;

// Column of the status text in the model; the model test reads the same column as index(row, 2).
constexpr int kStatus = 2;
constexpr int kD = 1; // the row of D:, the lister sorting by letter

// Each test gets a temporary machine, the plugin files copied into its program folder and loaded,
// and a new page whose model changes are noted; TearDown drops the page before it releases the UI
// instance.
class DiskOptPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The machine file gives D: a fragmentation of 12, which the first analysis shows as
        // "Completed (12% fragmented)".
        scatterscope_test::PrepareMachine(machine, "10.0.19045", "[Drive D]\nFragmentation=12\n");
        const std::string build = testing_support::BuildProgramFolder();
        // Copies, not links: Windows calls see a link that leads out of the machine as broken.
        for (const char* file : {"Drivelist.so", "Scatterscope.so", "res"})
            std::filesystem::copy(build + "/" + file, platform::ProgramFolder() + "/" + file,
                                  std::filesystem::copy_options::recursive);
        // Runs after the copies are in place; a failed ASSERT in SetUp ends the test before
        // MakePage, so no test runs without the plugins.
        ASSERT_TRUE(CUIPublic::Instance()->LoadDefragPlugins());
        MakePage();
    }

    // A page whose changes are noted: each is queued to the page from the controller's thread,
    // and a note of the state it reported is queued behind it, so that once the note is in, the
    // page has had the change.
    void MakePage()
    {
        // Cleared so that a note left by an earlier page, when a test makes a second one, cannot
        // satisfy StatusWhen for the new page.
        handled.clear();
        page = std::make_unique<CDiskOptPage>();
        CDiskOptData* data = page->Data();
        QObject* const target = page.get();
        // Direct, so the lambda runs on the controller's thread at the moment of the change and
        // reads the state that this change set, not a later one.
        QObject::connect(
            data, &CDiskOptData::ItemChanged, data,
            [this, data, target](int row) {
                const int32_t reported = data->GetRow(row)->state;
                // Queued to the page, so the note lands on the page's thread behind the change's
                // own queued delivery to the page.
                QMetaObject::invokeMethod(target, [this, row, reported] { handled[row] = reported; },
                                          Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }

    void TearDown() override
    {
        // The page goes first, while the UI instance that loaded the plugins still exists; the
        // page's end waits for any run still going.
        page.reset();
        CUIPublic::ReleaseInstance();
    }

    QString Status(int row) const { return page->Data()->index(row, kStatus).data().toString(); }
    // Waits up to the patience for the page to have handled a change to this state, checks that
    // the model's state has not moved on since, and returns the shown text; a timeout is recorded
    // as a failure, and the test goes on.
    QString StatusWhen(int row, int32_t state)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return handled.count(row) && handled.at(row) == state; },
                                    testing_support::kPatience.count()));
        EXPECT_EQ(page->Data()->GetRow(row)->state.load(), state);
        return Status(row);
    }
    void Click(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        CDiskOptList* list = page->List();
        // Clicks the centre of the row's first cell, in viewport coordinates as the view expects.
        QTest::mouseClick(list->viewport(), button, {}, list->visualRect(page->Data()->index(row, 0)).center());
    }
    QImage ListWithDChosen();
    // Analyze enabled, Analyze shown, Optimize enabled, Optimize shown, Stop 1 shown, Stop 3 shown.
    std::vector<bool> Buttons() const
    {
        // Ids 0 and 2 are the two start buttons and 1 and 3 their stops, in the order the comment
        // above lists them.
        return {page->IsFuncBtnEnabled(0), page->IsFuncBtnVisible(0), page->IsFuncBtnEnabled(2),
                page->IsFuncBtnVisible(2), page->IsFuncBtnVisible(1), page->IsFuncBtnVisible(3)};
    }

    testing_support::TempMachine machine;
    std::unique_ptr<CDiskOptPage> page;
    // Written on the page's thread by the queued notes and read there by StatusWhen while qWaitFor
    // processes events.
    std::map<int, int32_t> handled; // by row: the state of the last change the page has had
};

// A volume chosen and no work running: both start buttons enabled and shown, both stop buttons
// hidden.
const std::vector<bool> kIdle = {true, true, true, true, false, false};

TEST_F(DiskOptPageTest, ListsTheVolumesAndAnalysesAndOptimisesOneEndToEnd)
{
    page->resize(690, 470);
    page->show();
    CDiskOptData* data = page->Data();
    // Six volumes, sorted by letter, so C: is row 0 and D: is row kD.
    ASSERT_EQ(data->rowCount(), 6);
    EXPECT_EQ(data->index(0, 0).data().toString(), QStringLiteral("VolumeC(C:)"));
    EXPECT_EQ(data->index(kD, 1).data().toString(), QStringLiteral("Hard disk drive"));
    EXPECT_FALSE(data->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    // Before any row is chosen, the start buttons are shown but disabled.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, false, true, false, false})) << "nothing chosen yet";

    // A right click chooses the row as well.
    Click(kD, Qt::RightButton);
    EXPECT_EQ(Buttons(), kIdle);
    page->OnFuncBtn(CDiskOptPage::AnalyzeBtn);
    // The state is already non-zero here, before StatusWhen processes any events.
    EXPECT_NE(data->GetRow(kD)->state.load(), 0) << "the queued state comes back before Start returns";
    // While analysing, Analyze is hidden, Optimize is disabled, and the first stop button is
    // shown.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, true, true, false}));
    EXPECT_EQ(StatusWhen(kD, DEFRAG_STATE_ANALYSED), QStringLiteral("Completed (12% fragmented)"));
    EXPECT_EQ(Buttons(), kIdle);

    page->OnFuncBtn(CDiskOptPage::OptimizeBtn);
    // While optimising, Analyze is shown but disabled, Optimize is hidden, and the second stop
    // button takes its place.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_EQ(StatusWhen(kD, DEFRAG_STATE_DEFRAGMENTED), QStringLiteral("Completed"));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true, false, false})) << "no second optimisation";
    EXPECT_EQ(Status(0), QString()) << "the other volumes keep their state";

    // Clicking below the rows keeps the chosen volume.
    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {}, QPoint(10, page->List()->viewport()->height() - 2));
    // The optimisation left nothing fragmented, so this analysis reports 0 where the first one
    // reported 12.
    page->OnFuncBtn(CDiskOptPage::AnalyzeBtn);
    EXPECT_EQ(StatusWhen(kD, DEFRAG_STATE_ANALYSED), QStringLiteral("Completed (0% fragmented)"));
}

using testing_support::Contrast;

// The list as drawn with D: chosen and no row under the pointer.
QImage DiskOptPageTest::ListWithDChosen()
{
    page->resize(690, 470);
    page->show();
    CDiskOptList* list = page->List();
    Click(kD);
    // Moves the pointer below the rows, so no row is drawn with a hover highlight.
    QTest::mouseMove(list->viewport(), QPoint(10, list->viewport()->height() - 2));
    return list->viewport()->grab().toImage();
}

TEST_F(DiskOptPageTest, TheChosenVolumeStandsOutFromTheOtherRows)
{
    const QImage image = ListWithDChosen();
    // Right of the texts, in the empty status column of idle volumes.
    const auto fill = [&](int row) {
        const QRect cell = page->List()->visualRect(page->Data()->index(row, kStatus));
        // Four pixels inside the right edge of the status cell, halfway down: for idle rows that
        // spot is empty, so it shows the row's fill alone.
        return image.pixelColor(cell.right() - 4, cell.center().y());
    };
    // The rows just above and below D: must differ from its fill by a contrast of at least 1.5.
    for (int row : {0, kD + 1})
        EXPECT_GE(Contrast(fill(kD), fill(row)), 1.5) << "against row " << row;
}

// The media type, dim on the other rows, still reads on the chosen row's tint.
TEST_F(DiskOptPageTest, TheChosenVolumesMediaTypeReads)
{
    const QImage image = ListWithDChosen();
    const QRect cell = page->List()->visualRect(page->Data()->index(kD, 1));
    const QColor panel = image.pixelColor(cell.right() - 4, cell.center().y());
    // The highest contrast found between any pixel of the media type cell and the chosen row's
    // fill; the text must reach 4.5.
    double best = 1;
    // Skips two pixel rows at the top and bottom of the cell, keeping the scan inside the row's
    // fill.
    for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y)
        for (int x = cell.left(); x < cell.right(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), panel));
    EXPECT_GE(best, 4.5);
}

TEST_F(DiskOptPageTest, TheListHeaderIsDarkToItsLastPixelRow)
{
    page->resize(690, 470);
    page->show();
    QHeaderView* header = page->List()->header();
    const QImage image = header->grab().toImage();
    const QColor section("#252b38");
    // Every pixel of the header's bottom row must stay within 1.5 contrast of the section colour;
    // ASSERT stops at the first column that fails.
    for (int x = 0; x < image.width(); ++x)
        ASSERT_LT(Contrast(image.pixelColor(x, image.height() - 1), section), 1.5) << "at x " << x;
}

TEST_F(DiskOptPageTest, AFailingDefragmenterShowsAsAFailure)
{
    // With this key set for D:, the optimisation fails, and so does the analysis that follows.
    SetMachineKey(L"Drive D", L"DefragFail", L"exit");
    page->ItemSelected(kD);
    page->OnFuncBtn(CDiskOptPage::OptimizeBtn);
    EXPECT_EQ(StatusWhen(kD, DEFRAG_STATE_DEFRAG_FAILED), QStringLiteral("Failed to defragment"));
    // A failure puts the buttons back as for an idle volume.
    EXPECT_EQ(Buttons(), kIdle);
    page->OnFuncBtn(CDiskOptPage::AnalyzeBtn);
    EXPECT_EQ(StatusWhen(kD, DEFRAG_STATE_ANALYSIS_FAILED), QStringLiteral("Failed to analyze"));
}

TEST_F(DiskOptPageTest, StopCancelsCleanlyAndClosingWaitsForTheRunningWork)
{
    // These keys keep the runs on D: and on the next volume going until they are stopped.
    SetMachineKey(L"Drive D", L"DefragBlocked", L"1");
    SetMachineKey(L"Drive E", L"DefragBlocked", L"1");
    page->ItemSelected(kD);
    page->OnFuncBtn(CDiskOptPage::OptimizeBtn);
    const QString running = StatusWhen(kD, DEFRAG_STATE_DEFRAGMENTING);
    // Only the start is compared, because the dots after it change from one read to the next.
    EXPECT_TRUE(running.startsWith(QStringLiteral("Defragmenting."))) << running.toStdString();
    page->OnFuncBtn(CDiskOptPage::StopOptimizeBtn);
    // A cancelled optimisation shows an empty status.
    EXPECT_EQ(StatusWhen(kD, DEFRAG_STATE_DEFRAG_CANCELLED), QString());
    EXPECT_EQ(Buttons(), kIdle);

    // Another volume left running: the page's end stops it and waits for the run's last report,
    // which still reaches the model, and no report reaches the model after it is gone.
    page->ItemSelected(kD + 1);
    page->OnFuncBtn(CDiskOptPage::AnalyzeBtn);
    StatusWhen(kD + 1, DEFRAG_STATE_ANALYSING);
    std::mutex reportsLock;
    std::vector<int32_t> lastReports;
    CDiskOptData* data = page->Data();
    // With no context object, the lambda runs on whichever thread emits, which can be a
    // controller's thread, so the vector is guarded. Rows other than the running one are stored as
    // their negated row, so any change to them makes the comparison fail.
    QObject::connect(data, &CDiskOptData::ItemChanged, [&, data](int row) {
        std::lock_guard<std::mutex> hold(reportsLock);
        lastReports.push_back(row == kD + 1 ? data->GetRow(row)->state.load() : -row);
    });
    // Destroying the page stops the analysis and waits for it, so its last report arrives before
    // reset returns.
    page.reset();
    // Taken after the reset; any report that reaches the model arrived during the reset, so the
    // list is complete here.
    std::lock_guard<std::mutex> hold(reportsLock);
    EXPECT_EQ(lastReports, std::vector<int32_t>{DEFRAG_STATE_ANALYSIS_CANCELLED});
}

TEST_F(DiskOptPageTest, ReportsTheTimeToEachStopAndAPageShownButLeftUnused)
{
    using testing_support::InfoDataReports;
    // A page that was shown and then destroyed with nothing done reports NoOperation once.
    page->SetShown(true);
    page.reset();
    EXPECT_EQ(InfoDataReports("Clean_Disk_Optimize_NoOperation"), 1u);

    SetMachineKey(L"Drive D", L"DefragBlocked", L"1");
    // A new page with fresh notes, under the blocking key so that both stops catch their run.
    MakePage();
    page->SetShown(true);
    page->ItemSelected(kD);
    page->OnFuncBtn(CDiskOptPage::AnalyzeBtn);
    StatusWhen(kD, DEFRAG_STATE_ANALYSING);
    page->OnFuncBtn(CDiskOptPage::StopAnalyzeBtn);
    StatusWhen(kD, DEFRAG_STATE_ANALYSIS_CANCELLED);
    page->OnFuncBtn(CDiskOptPage::OptimizeBtn);
    StatusWhen(kD, DEFRAG_STATE_DEFRAGMENTING);
    page->OnFuncBtn(CDiskOptPage::StopOptimizeBtn);
    StatusWhen(kD, DEFRAG_STATE_DEFRAG_CANCELLED);
    page.reset();
    // Each stop reports its time once, when the page is destroyed.
    EXPECT_EQ(InfoDataReports("OperationDiskOpt_Analyze2CancelTime"), 1u);
    EXPECT_EQ(InfoDataReports("OperationDiskOpt_Optimize2CancelTime"), 1u);
    EXPECT_EQ(InfoDataReports("Clean_Disk_Optimize_NoOperation"), 1u) << "a page that was used reports nothing";
}

// Hands out a first count and then fewer records, as when a drive goes between the two calls.
class ShrinkingLister : public IDrivelist {
public:
    OpResult Init() override { return 0; }
    OpResult Uninit() override { return 0; }
    OpResult GetVolumes(_Volume_Info_* volumes, uint32_t* count) override
    {
        // A null buffer asks for the count, given here as 3.
        if (!volumes) {
            *count = 3;
            return 0;
        }
        // The second call fills only two records and lowers the count to 2; the second record has
        // -1 where the first has 2, and it is listed by its label alone.
        const _Volume_Info_ records[] = {{L"\\\\?\\Volume{aa}\\", L"System", 2, VOLUME_FS_NTFS},
                                         {L"\\\\?\\Volume{bb}\\", L"Hidden", -1, VOLUME_FS_NTFS}};
        *count = 2;
        // The buffer was sized from the first count, 3, so two records fit.
        std::copy(std::begin(records), std::end(records), volumes);
        return 0;
    }
};

TEST(DiskOptDataTest, TakesFewerVolumesAndMatchesStatusRecordsIgnoringCase)
{
    testing_support::TempMachine machine;
    machine.UseProgramFolder();
    // The resources folder is copied so the rows' icons can be loaded.
    std::filesystem::copy(testing_support::BuildProgramFolder() + "/res", platform::ProgramFolder() + "/res",
                          std::filesystem::copy_options::recursive);
    ShrinkingLister lister;
    CDiskOptData data;
    data.LoadVolumes(&lister);
    ASSERT_EQ(data.rowCount(), 2);
    EXPECT_EQ(data.index(1, 0).data().toString(), QStringLiteral("Hidden")) << "no letter, the label alone";
    EXPECT_FALSE(data.index(1, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    // The model is flat: a volume row has no children.
    EXPECT_EQ(data.rowCount(data.index(0, 0)), 0);

    QSignalSpy changed(&data, &CDiskOptData::ItemChanged);
    // Upper case in the path still matches the second volume's lower-case path, because matching
    // ignores case.
    _Defrag_Status_Info_ status{L"\\\\?\\VOLUME{BB}\\", DEFRAG_STATE_ANALYSED, 12};
    CDiskOptData::DiskOptStatusProc(&data, &status);
    EXPECT_EQ(data.index(1, 2).data().toString(), QStringLiteral("Completed (12% fragmented)"));
    _Defrag_Status_Info_ stranger{L"\\\\?\\Volume{cc}\\", DEFRAG_STATE_ANALYSING, 0};
    // A volume that is not listed, then a null status: neither changes a row or emits ItemChanged.
    CDiskOptData::DiskOptStatusProc(&data, &stranger);
    CDiskOptData::DiskOptStatusProc(&data, nullptr);
    // One change only, for row 1, from the matching status.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 1);

    // While analysing, each read of the text adds a dot, and after three dots it starts again from
    // one.
    status.state = DEFRAG_STATE_ANALYSING;
    CDiskOptData::DiskOptStatusProc(&data, &status);
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << data.index(1, 2).data().toString();
    EXPECT_EQ(texts, (QStringList{"Analyzing.", "Analyzing..", "Analyzing...", "Analyzing."}));
}

} // namespace
