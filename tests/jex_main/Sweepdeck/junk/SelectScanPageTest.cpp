/*
 * Runs the junk scan page end to end on the fixture's machine with planted junk, checking the
 * results on the page, on disk and in the recorded usage and statistics events. The first cases
 * show analysis filling the tree and header, and clean-up removing only the ticked categories and
 * reporting once. They also cover the confirmation question and how its stored answer skips it
 * next time. Later cases show background analyses reporting only through sigScanFinished, and how
 * stops and requests made during work or in the same event-loop turn are dropped. A last case
 * shows a page whose gatherer cannot load, which starts nothing. Events(n) waits for and returns
 * recorded events, and Count tallies them by name and activity.
 */
#include "JunkPageFixture.h"
#include "JunkTestSupport.h"
#include "junk/BindData.h"
#include "junk/CleanupTreeList.h"
#include "kit/MsgBox.h"
#include "services/UIPublic.h"
#include "support/TimersDue.h"
#include "support/UsageEvents.h"
#include "support/WaitUntil.h"

#include "common/RunningProcesses.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace junk_test {
namespace {

using Page = CSelectScanPage;

TEST_F(JunkPage, AnalysisShowsTheCategoriesTheirSizesCountsAndStates)
{
    // Before any analysis only Analyze is offered, with no clean-up and no way back.
    EXPECT_TRUE(page->IsFuncBtnVisible(Page::BtnAnalyze));
    EXPECT_FALSE(page->IsFuncBtnVisible(Page::BtnCleanUp));
    EXPECT_FALSE(page->IsNavBtnVisible(NAVBTN_BACK));
    EXPECT_TRUE(HeaderText().contains("Delete junk files to save disk space"));
    ASSERT_NE(Row("System junk"), nullptr);
    ASSERT_NE(Row("Web browsers"), nullptr);
    QTreeWidgetItem* chrome = Row("Google Chrome");
    ASSERT_NE(chrome, nullptr);
    EXPECT_TRUE(chrome->isDisabled()) << "browser programs are shown, not ticked";
    EXPECT_EQ(Row("Windows"), nullptr) << "system groups show no program rows";
    // For a group and a leaf alike, the row's check state equals its category's GetCheckState read
    // as a Qt::CheckState, so both share the 0/1/2 values.
    for (const char* name : {"System junk", "Prefetch files"}) {
        const bindData row = junk_rows::RowData(Row(name));
        ASSERT_NE(row.object, nullptr) << name;
        EXPECT_EQ(Row(name)->checkState(0), static_cast<Qt::CheckState>(row.object->GetCheckState())) << name;
    }

    QSignalSpy work(page.get(), &CPage::WorkStart);
    page->StartScan();
    // StartScan returns only after the analysis ends, so both WorkStart signals, true and then
    // false, have already arrived.
    ASSERT_EQ(work.count(), 2);
    EXPECT_TRUE(work.at(0).at(0).toBool());
    EXPECT_FALSE(work.at(1).at(0).toBool());

    const bindData prefetch = junk_rows::RowData(Row("Prefetch files"));
    ASSERT_NE(prefetch.object, nullptr);
    EXPECT_EQ(prefetch.object->GetFileCount(), 2u);
    EXPECT_EQ(prefetch.object->GetTotalSize(), 300u);
    // The row's bound size is copied from the category's total; its count is only required to be
    // at least 1.
    EXPECT_EQ(prefetch.size, 300u) << "what was found reaches the row";
    EXPECT_GE(prefetch.count, 1);
    const bindData system = junk_rows::RowData(Row("System junk"));
    EXPECT_EQ(system.object->GetState(), 2);

    const QString size = CUIPublic::FormatSize(kJunkSize);
    EXPECT_TRUE(HeaderText().contains("Analysis Completed"));
    // Everything is ticked after an analysis, so the found and selected sizes are equal.
    EXPECT_TRUE(HeaderText().contains(QString("Found: %1, Selected: %1").arg(size))) << HeaderText().toStdString();
    EXPECT_TRUE(page->IsFuncBtnVisible(Page::BtnCleanUp));
    EXPECT_TRUE(page->IsNavBtnVisible(NAVBTN_BACK));
    EXPECT_FALSE(page->IsFuncBtnVisible(Page::BtnAnalyze));
    EXPECT_EQ(Count(Events(1), "SystemCleanup", "Click_Analyze"), 1);
}

TEST_F(JunkPage, CleanUpRemovesExactlyTheTickedJunkAndReportsItOnce)
{
    using testing_support::StatisticsCalls;
    // With the stored "execcleanup" answer set, the clean-up runs without asking for confirmation.
    CUIPublic::SetUserSetting("execcleanup", true);
    page->StartScan();
    EXPECT_EQ(StatisticsCalls("SmartSpy.CountEvent"), std::vector<std::string>{"SmartSpy.CountEvent(69640)"})
        << "the analysis is counted (0x11008)";
    // Emitting the tree's signal directly unticks the Other applications group, so the selection
    // drops by kNpmSize.
    emit page->Tree()->checkToggled(Row("Other applications"));
    EXPECT_TRUE(HeaderText().contains(QString("Selected: %1").arg(CUIPublic::FormatSize(kJunkSize - kNpmSize))));
    EXPECT_EQ(Row("Other applications")->checkState(0), Qt::Unchecked) << "the row follows its category";

    page->OnFuncBtn(Page::BtnCleanUp);
    // The clean-up is counted (0x1100A) and its time in milliseconds kept (0x11006).
    EXPECT_EQ(StatisticsCalls("SmartSpy.CountEvent"),
              (std::vector<std::string>{"SmartSpy.CountEvent(69640)", "SmartSpy.CountEvent(69642)"}));
    const std::vector<std::string> values = StatisticsCalls("SpySetValueEx");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].rfind("SpySetValueEx(69638, ", 0), 0u) << values[0];
    EXPECT_NE(values[0].find(", 0)"), std::string::npos) << "the high half is 0: " << values[0];
    // Only the planted files of size kNpmSize survive, and an unrelated file in a junk folder is
    // left alone.
    for (const Planted& junk : kJunk)
        EXPECT_EQ(Exists(junk.relative), junk.size == kNpmSize) << junk.relative;
    EXPECT_TRUE(Exists("Windows/Prefetch/keep.txt"));

    const QString cleaned = CUIPublic::FormatSize(kJunkSize - kNpmSize);
    EXPECT_TRUE(HeaderText().contains("Cleanup Completed"));
    EXPECT_TRUE(HeaderText().contains(cleaned + " files have been cleaned up successfully."));
    EXPECT_FALSE(page->IsFuncBtnVisible(Page::BtnCleanUp));
    EXPECT_TRUE(page->IsNavBtnVisible(NAVBTN_BACK) && page->IsNavBtnEnabled(NAVBTN_BACK));

    // A tick after the clean-up neither rewrites the result as "0 KB" nor reports it again.
    emit page->Tree()->checkToggled(Row("Other applications"));
    EXPECT_TRUE(HeaderText().contains(cleaned + " files have been cleaned up successfully."));
    std::vector<QJsonObject> events = Events(3);
    // Events from this analysis come after anything the tick could have sent, so waiting for one
    // more event than before covers all of them.
    page->StartScan();  // a later analysis's event marks the end of what the tick could have sent
    events = Events(events.size() + 1);
    ASSERT_EQ(Count(events, "CleanupCompleted", "Info_CleanupCompleted"), 1);
    for (const QJsonObject& event : events) {
        if (event.value("Activity") == "Info_CleanupCompleted") {
            EXPECT_EQ(QJsonDocument::fromJson(event.value("Attribute").toString().toUtf8()).object().value("CleanupSize"),
                      cleaned);
        }
    }
    // The clean-up click is recorded once, under the analysis-completed window.
    EXPECT_EQ(Count(events, "AnalyzeCompleted", "Click_Cleanup"), 1);
}

TEST_F(JunkPage, ARefusedConfirmationRemovesNothingAndLeavesThePageReady)
{
    page->StartScan();
    // No, with the box ticked, removes nothing and does not store the refusal.
    AnswerBox([](CMsgBox* box) { Press(box, 1, true); });
    page->OnFuncBtn(Page::BtnCleanUp);
    for (const Planted& junk : kJunk)
        EXPECT_TRUE(Exists(junk.relative)) << junk.relative;
    EXPECT_FALSE(page->IsBusy());
    EXPECT_TRUE(page->IsFuncBtnVisible(Page::BtnCleanUp));
    EXPECT_FALSE(CUIPublic::GetUserSetting("execcleanup").toBool());

    // Closing the box is treated as a refusal as well.
    AnswerBox([](CMsgBox* box) { box->done(CMsgBox::kClosed); });
    page->OnFuncBtn(Page::BtnCleanUp);
    EXPECT_TRUE(Exists(kJunk[0].relative));

    // Yes with the box ticked: the question is not asked again.
    AnswerBox([](CMsgBox* box) { Press(box, 0, true); });
    page->OnFuncBtn(Page::BtnCleanUp);
    EXPECT_FALSE(Exists(kJunk[0].relative));
    EXPECT_TRUE(CUIPublic::GetUserSetting("execcleanup").toBool());

    // Each of the three confirmation answers and the ticked box are logged once in the
    // ProceedWindow events.
    const std::vector<QJsonObject> events = Events(9);  // with the analysis, three clean-up clicks and the result
    EXPECT_EQ(Count(events, "ProceedWindow", "Click_No"), 1);
    EXPECT_EQ(Count(events, "ProceedWindow", "Click_Close"), 1);
    EXPECT_EQ(Count(events, "ProceedWindow", "Click_Yes"), 1);
    EXPECT_EQ(Count(events, "ProceedWindow", "Click_DontShow"), 1);
}

TEST_F(JunkPage, ABackgroundAnalysisReportsOnlyThroughItsSignal)
{
    QSignalSpy finished(page.get(), &Page::sigScanFinished);
    page->ScanLater(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, testing_support::kPatience.count()));
    // The signal carries the total planted junk size.
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), kJunkSize);

    page->StartScan();  // a manual one: its event is the first and only "Click_Analyze"
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(Count(Events(1), "SystemCleanup", "Click_Analyze"), 1);
}

TEST_F(JunkPage, AStoppedBackgroundAnalysisReportsNothingAndTheNextOneStillDoes)
{
    QSignalSpy finished(page.get(), &Page::sigScanFinished);
    QSignalSpy work(page.get(), &CPage::WorkStart);
    QSignalSpy navigate(page.get(), &CPage::navigate);
    bool stopped = false;
    // Only the first WorkStart(true) stops the work; the flag lets the second background analysis
    // run to its end.
    QObject::connect(page.get(), &CPage::WorkStart, [&](bool started) {
        if (started && !stopped) {
            stopped = true;
            page->StopWork();  // the main window is shown while the background analysis runs
        }
    });
    page->ScanLater(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigate.count() == 1; }, 10000));
    // The stopped analysis still ended its work (WorkStart true, then false) before the page left
    // through navigate.
    EXPECT_EQ(work.count(), 2);
    EXPECT_EQ(finished.count(), 0) << "a stopped analysis found only part of the junk";

    // A fresh background analysis after the stop still reports the full size.
    page->ScanLater(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(finished.at(0).at(0).toULongLong(), kJunkSize);

    page->StartScan();  // the user's own: its event is the first and only "Click_Analyze"
    EXPECT_EQ(finished.count(), 1);
    // Every event sent so far is written once no sender runs any more.
    ASSERT_TRUE(QTest::qWaitFor([] { return running_processes::IdsOf({L"Preludex.exe"}, 64).empty(); }, 10000));
    EXPECT_EQ(Count(Events(), "SystemCleanup", "Click_Analyze"), 1);
}

// An analysis asked for in the same turn of the event loop as a stop of the idle page came later:
// the page stays with it rather than leaving it, which would cancel it.
TEST_F(JunkPage, AnAnalysisAskedForRightAfterAStopIsNotLeft)
{
    QSignalSpy navigate(page.get(), &CPage::navigate);
    // As the page wizard does: a navigation to the page enters it again.
    QObject::connect(page.get(), &CPage::navigate, page.get(), [&] { page->OnEnter(nullptr); });
    page->StopWork();
    page->StartScan();
    // Running the timers due within 1 ms executes the deferred stop, which must then do nothing
    // because a scan came after it.
    ASSERT_TRUE(testing_support::RunTimersDueWithin(std::chrono::milliseconds(1)));
    EXPECT_EQ(navigate.count(), 0);
    EXPECT_TRUE(HeaderText().contains("Analysis Completed")) << HeaderText().toStdString();
    EXPECT_FALSE(HeaderText().contains("Analysis cancelled.")) << HeaderText().toStdString();
}

TEST_F(JunkPage, RequestsDuringWorkAreIgnoredAndAStopLeavesOnceTheWorkerHasEnded)
{
    QSignalSpy navigate(page.get(), &CPage::navigate);
    QSignalSpy finished(page.get(), &Page::sigScanFinished);
    QSignalSpy work(page.get(), &CPage::WorkStart);
    int rowsDuringWork = -1;
    bool asked = false;
    // Every request is made from inside the first WorkStart(true), while the worker is running;
    // the asked flag keeps the handler from re-entering.
    QObject::connect(page.get(), &CPage::WorkStart, [&](bool started) {
        if (!started || asked)
            return;
        asked = true;
        page->ScanLater(true);
        page->CleanLater();
        page->StartScan();
        page->OnEnter(nullptr);
        page->StopWork();
        // The back button stays hidden during the work despite the requests.
        EXPECT_FALSE(page->IsNavBtnVisible(NAVBTN_BACK));
        rowsDuringWork = page->Tree()->topLevelItemCount();
        EXPECT_EQ(navigate.count(), 0) << "nothing leaves while the worker runs";
    });
    page->StartScan();
    EXPECT_GT(rowsDuringWork, 0) << "the tree stays while the worker uses it";
    // After the worker ends, the stop leaves exactly once, to PAGEID_JUNK_SCAN.
    ASSERT_EQ(navigate.count(), 1);
    EXPECT_EQ(navigate.at(0).at(0).toInt(), PAGEID_JUNK_SCAN);

    // The later requests wait 100 ms: once their timers have fired, ignored ones have been.
    ASSERT_TRUE(testing_support::RunTimersDueWithin(std::chrono::milliseconds(100)));
    // After the 100 ms delays, a single analysis has run, nothing was reported and no planted file
    // is gone.
    EXPECT_EQ(work.count(), 2) << "one analysis only";
    EXPECT_EQ(finished.count(), 0);
    for (const Planted& junk : kJunk)
        EXPECT_TRUE(Exists(junk.relative)) << junk.relative;
    // Either header may show, depending on whether the page was reset after leaving.
    EXPECT_TRUE(HeaderText().contains("Analysis cancelled.") || HeaderText().contains("Delete junk files"));
}

} // namespace
} // namespace junk_test

namespace junk_test {
namespace {

TEST(JunkPageWithoutGatherer, ShowsItsStartHeaderWithAnalyzeOffAndStartsNothing)
{
    testing_support::TempMachine machine;
    machine.UseProgramFolder();
    // An earlier case of the process may have loaded the gatherer, which stays loaded.
    CUIPublic::ReleaseInstance();
    // Releasing the instance makes Instance build a new one under the temporary program folder,
    // where loading the gatherer fails.
    EXPECT_FALSE(CUIPublic::Instance()->InitSysClean());
    CSelectScanPage page;
    page.OnEnter(nullptr);
    EXPECT_TRUE(page.IsFuncBtnVisible(CSelectScanPage::BtnAnalyze));
    // Analyze is shown but disabled, and the tree has no rows.
    EXPECT_FALSE(page.IsFuncBtnEnabled(CSelectScanPage::BtnAnalyze));
    EXPECT_EQ(page.Tree()->topLevelItemCount(), 0);

    QSignalSpy work(&page, &CPage::WorkStart);
    page.StartScan();
    page.OnFuncBtn(CSelectScanPage::BtnCleanUp);
    page.CleanLater();
    // After 100 ms of timers, none of the scan, clean-up or delayed clean-up requests has started
    // any work.
    ASSERT_TRUE(testing_support::RunTimersDueWithin(std::chrono::milliseconds(100)));
    EXPECT_EQ(work.count(), 0);
}

} // namespace
} // namespace junk_test
