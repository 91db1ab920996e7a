/*
 * Drives CUpdateCheck against a temporary machine and checks four things: what its dialogs show,
 * where they open, which events it reports and what it asks Renewer to do. SetUp makes a program
 * folder, copies the built Renewer into it and shows a plain widget as the title bar. Each test
 * writes the update state and the installed description, with SetState or by hand. It then calls
 * RunCheck with an answer that either closes the dialog or presses its main button, and inspects
 * shown_ and positions_. Renewer's requests log and the page events are read afterwards to confirm
 * what ran.
 */
#include "UpdateCheck.h"

#include "FixTitleBase.h"
#include "MessageBox.h"
#include "RenewerRun.h"
#include "UpdateBox.h"

#include "CommunityTestServer.h"
#include "PageTestSupport.h"
#include "ZipBuilder.h"
#include "Paneforge/Util.h"
#include "common/RunningProcesses.h"
#include "platform/Machine.h"
#include "platform/Windows.h"
#include "support/TempMachine.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Shares a temporary machine, its program folder path, the widget the check is anchored to, and
// the text and position of every dialog opened during the test.
class UpdateCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder lives inside the temporary machine; its path is kept for copying build files
        // into it and for the paths the tests check.
        programFolder_ = machine_.UseProgramFolder("program folder");
        page_test::UsePreludex();
        // Every test starts with Renewer in the program folder; tests that need it gone or
        // replaced remove it themselves.
        fs::copy_file(fs::path(testing_support::BuildProgramFolder()) / "Renewer", fs::path(programFolder_) / "Renewer");
        // The widget is sized and shown so that mapToGlobal yields a real screen position, both
        // for RunCheck's anchor and for the position checks.
        titleBar_.resize(800, 48);
        titleBar_.show();
    }

    // Writes the two inputs the tests vary: the update value under cache in localcfg.ini, and the
    // build in the program folder's kyphtupdate.ini. The build goes in unescaped, so quotes in it
    // reach the reported result as they are.
    void SetState(int state, const QString& build = QStringLiteral("1.0.2"))
    {
        Util::setDravielsCfgInfo(QStringLiteral("localcfg.ini"), QStringLiteral("cache"), QStringLiteral("update"), state);
        machine_.WriteFile("program folder/kyphtupdate.ini", "[update]\r\nbuild=" + build.toStdString() + "\r\n");
    }

    // Copies one built file into the program folder under the same name; copy_file fails if the
    // file is already there, so each file is installed at most once per test.
    void InstallFromBuild(const char* file) const
    {
        fs::copy_file(fs::path(testing_support::BuildProgramFolder()) / file, fs::path(programFolder_) / file);
    }

    static std::string Description(const std::string& build, const std::string& url, const std::string& config)
    {
        return "[update]\r\nurl=" + url + "\r\ndes=Build " + build + "\r\nbuild=" + build + "\r\nforce=0\r\nconfig=" +
               config + "\r\n";
    }

    // Starts the program of the program folder at log-in, as the user would next start it.
    static void StartAtLogIn(QProcess& program, const std::string& folder)
    {
        program.setProgram(QString::fromStdString(folder + "/Quarnel"));
        // The new Quarnel in the offered package echoes its arguments into a marker file, so
        // "autostart\n" there shows that the new version was the one started.
        program.setArguments({QStringLiteral("autostart")});
        program.start();
    }

    // Runs the check; each modal dialog that opens is handed to `answer` (which must end it), and
    // its title and content texts are collected.
    void RunCheck(const std::function<void(CMessageBox*)>& answer)
    {
        // The check is local to this call and the tests read shown_ right after it, so every
        // dialog must have opened and ended within Check.
        CUpdateCheck check(&titleBar_);
        QObject::connect(&check, &CUpdateCheck::sigDialogOpened, [this, answer](CMessageBox* dialog) {
            // The handling is deferred by 50 ms with the dialog as context, so it is dropped if
            // the dialog is destroyed first; by then the dialog's labels hold their texts.
            QTimer::singleShot(50, dialog, [this, dialog, answer] {
                QStringList texts;
                for (QLabel* label : dialog->findChildren<QLabel*>()) {
                    const QString text = PlainText(label->text());
                    // Keeps only labels visible within the dialog, with text left after stripping
                    // tags, and not inside the dialog's own title bar. A dialog thus reads as its
                    // body lines, for example "Update failed.|Please try again later.".
                    if (label->isVisibleTo(dialog) && !text.isEmpty() && !InTitleBar(label))
                        texts << text;
                }
                shown_.append(texts.join(QLatin1Char('|')));
                // Positions are appended in step with texts, one entry per dialog, so shown_[i]
                // and positions_[i] describe the same dialog.
                positions_.append(dialog->pos());
                answer(dialog);
            });
        });
        // The anchor is 80,48 from the widget's top-left in screen coordinates, just below its
        // 48-pixel height; the first test expects the dialog to open exactly there.
        check.Check(titleBar_.mapToGlobal(QPoint(0, 0)) + QPoint(80, 48));
    }

    static bool InTitleBar(const QObject* object)
    {
        // Walks the parent chain, so a label at any depth inside a CFixTitleBase counts; reaching
        // a null parent yields false.
        for (; object; object = object->parent())
            if (qobject_cast<const CFixTitleBase*>(object))
                return true;
        return false;
    }

    static QString PlainText(const QString& rich)
    {
        QString plain = rich;
        // Drops every tag: "<b>Update</b> failed." becomes "Update failed.". Entities such as
        // &amp; are left as they are.
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return plain;
    }

    static void PressMain(CMessageBox* dialog)
    {
        // The first visible button with an empty object name is taken as the main action; named
        // buttons are skipped.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisibleTo(dialog) && button->objectName().isEmpty()) {
                // A press followed by a release at 5,5, inside the button, is sent directly, since
                // a push button emits clicked on a release that follows a press over it.
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                    Qt::NoModifier);
                QApplication::sendEvent(button, &press);
                QApplication::sendEvent(button, &release);
                return;
            }
        // When no unnamed visible button exists, the test is marked failed but runs on, and the
        // dialog stays open.
        ADD_FAILURE() << "no button to press";
    }

    std::string RenewerRequests() const
    {
        // Reads Renewer's requests log through its host path; the tests search it for request
        // words such as executeupdate and downloadupdate.
        return testing_support::ReadFile(platform::HostPath(L"C:\\ProgramData\\Orvane\\Renewer\\requests.log"));
    }

    testing_support::TempMachine machine_;
    std::string programFolder_;
    QWidget titleBar_;
    QStringList shown_;
    QList<QPoint> positions_;
};

TEST_F(UpdateCheckTest, UpToDateSaysSoWithTheVersionAndReportsTheCheck)
{
    // The build contains quotes, so the reported CheckResult must carry them JSON-escaped: say
    // "hi" becomes "say \"hi\"".
    SetState(0, QStringLiteral("say \"hi\""));
    RunCheck([](CMessageBox* dialog) { dialog->close(); });
    ASSERT_EQ(1, shown_.size());
    EXPECT_TRUE(shown_[0].startsWith(QStringLiteral("Your Orvane Quarnel Beta is up to date.|Current Version: ")))
        << shown_[0].toStdString();
    EXPECT_EQ(titleBar_.mapToGlobal(QPoint(80, 48)), positions_[0]);
    const auto events = page_test::Events(2);
    EXPECT_TRUE(page_test::HasEvent(events, QStringLiteral("Menu"), QStringLiteral("Click_Check")));
    EXPECT_TRUE(page_test::HasEvent(events, QStringLiteral("Menu"), QStringLiteral("Result_Check"),
                                    "{\"CheckResult\": \"say \\\"hi\\\"\"}"));
}

TEST_F(UpdateCheckTest, AnUnknownStateShowsNothingButStillReportsTheCheck)
{
    // Neither state opens a dialog, yet each run sends its own Result_Check, two in all; the build
    // is empty, so the result is empty.
    for (int state : {3, -1}) {
        SetState(state, QString());
        RunCheck([](CMessageBox* dialog) { dialog->close(); });
    }
    EXPECT_TRUE(shown_.isEmpty());
    const auto events = page_test::Events(4);
    EXPECT_EQ(2u, page_test::EventsOf(events, QStringLiteral("Menu"), QStringLiteral("Result_Check")).size());
    EXPECT_TRUE(page_test::HasEvent(events, QStringLiteral("Menu"), QStringLiteral("Result_Check"),
                                    "{\"CheckResult\": \"\"}"));
}

TEST_F(UpdateCheckTest, AnOfferedUpdateIsDownloadedAndInstalledAndTheNextStartRunsIt)
{
    for (const char* file : {"Update.so", "KyDownload.so", "Quarnel"})
        InstallFromBuild(file);
    community_test::CCommunityTestServer service;
    const std::string config = service.Address("/update/kyphtupdate.ini");
    const std::string package = service.Address("/update/Draviels.zip");
    const std::string marker = programFolder_ + "/new version ran";
    const std::string newProgram = "#!/bin/sh\necho \"$@\" > '" + marker + "'\n";
    const std::string newDescription = Description("1.0.0.2", package, config);
    service.AddFile("/update/kyphtupdate.ini", newDescription);
    service.AddFile("/update/Draviels.zip",
                    update_test::BuildZip({{"Quarnel", newProgram}, {"kyphtupdate.ini", newDescription}}));
    machine_.WriteFile("program folder/kyphtupdate.ini", Description("1.0.0.1", package, config));
    // State 2 is the one that brings up the offer, as in the test that closes it.
    Util::setDravielsCfgInfo(QStringLiteral("localcfg.ini"), QStringLiteral("cache"), QStringLiteral("update"), 2);

    RunCheck(PressMain);
    ASSERT_EQ(1, shown_.size()) << shown_.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(shown_[0].startsWith(QStringLiteral("A new version of Orvane Quarnel Beta is available.")));
    const auto events = page_test::Events(4);
    EXPECT_TRUE(page_test::HasEvent(events, QStringLiteral("Update"), QStringLiteral("Click_Update")));
    EXPECT_TRUE(page_test::HasEvent(events, QStringLiteral("Update"), QStringLiteral("Result_Update"),
                                    "{\"UpdateResult\": \"Success\"}"));
    // The installation runs on after the dialog; it is done when the package is used up.
    const std::string downloaded = programFolder_ + "/Renewer.download/Draviels.zip";
    // Completion is judged by the package leaving Renewer.download. The new Quarnel must then wait
    // beside the old one as Quarnel.TMP, and Renewer must have been asked to executeupdate.
    ASSERT_TRUE(page_test::WaitUntil([&] { return !fs::exists(downloaded); }, testing_support::kPatience.count()));
    EXPECT_EQ(newProgram, testing_support::ReadFile(programFolder_ + "/Quarnel.TMP"));
    EXPECT_NE(std::string::npos, RenewerRequests().find("executeupdate"));

    // The next start moves the new files in...
    QProcess next;
    StartAtLogIn(next, programFolder_);
    // It moves them one after the other: the start is done with them once the last one is in place.
    EXPECT_TRUE(page_test::WaitUntil([&] {
        return !fs::exists(programFolder_ + "/Quarnel.TMP")
            && testing_support::ReadFile(programFolder_ + "/kyphtupdate.ini") == newDescription;
    }, testing_support::kPatience.count()));
    // The started program is killed once the files are in place; by then the description's .TMP
    // copy must be gone as well.
    next.kill();
    next.waitForFinished();
    EXPECT_FALSE(fs::exists(programFolder_ + "/kyphtupdate.ini.TMP"));
    // ...and the start after it runs the new version.
    QProcess after;
    StartAtLogIn(after, programFolder_);
    EXPECT_TRUE(after.waitForFinished(testing_support::kPatience.count()));
    EXPECT_EQ("autostart\n", testing_support::ReadFile(marker));
}

TEST_F(UpdateCheckTest, AFailedDownloadSaysSoAndInstallsNothing)
{
    // With nothing but Renewer installed, pressing the main button leads to a second dialog
    // reporting the failure, and no executeupdate is requested.
    SetState(1);
    RunCheck(PressMain);
    ASSERT_EQ(2, shown_.size());
    EXPECT_EQ(QStringLiteral("Update failed.|Please try again later."), shown_[1]);
    EXPECT_EQ(std::string::npos, RenewerRequests().find("executeupdate"));
    const auto events = page_test::Events(4);
    EXPECT_TRUE(page_test::HasEvent(events, QStringLiteral("Update"), QStringLiteral("Result_Update"),
                                    "{\"UpdateResult\": \"Fail\"}"));
}

// A check that could not read the offered description keeps the forced update it found before:
// Renewer says that the read failed, and the menu's check still offers the update.
TEST_F(UpdateCheckTest, AFailedReadOfTheOfferKeepsThePendingUpdate)
{
    // The server serves no files, so reading the offered description fails on every run.
    for (const char* file : {"Update.so", "KyDownload.so"})
        InstallFromBuild(file);
    community_test::CCommunityTestServer service;
    machine_.WriteFile("program folder/kyphtupdate.ini",
                       Description("1.0.0.1", service.Address("/update/Draviels.zip"),
                                   service.Address("/update/kyphtupdate.ini")));
    Util::setDravielsCfgInfo(QStringLiteral("localcfg.ini"), QStringLiteral("cache"), QStringLiteral("update"), 1);
    const auto pending = [] {
        S_LOCAL_CFG local;
        Util::getDravielsLocalCfgInfo(local);
        return local.iUpdate;
    };
    // An autostart run, then a download run that ends with 3; the state stays 1 across both. The
    // log must record the failed read and must not say "no newer update".
    RunRenewer(L"autostart", kRenewerWaitMs);
    EXPECT_EQ(1, pending());
    EXPECT_EQ(3u, RunRenewer(kRenewerDownload, kRenewerWaitMs));
    EXPECT_EQ(1, pending());
    EXPECT_NE(std::string::npos, RenewerRequests().find("the update description could not be read"));
    EXPECT_EQ(std::string::npos, RenewerRequests().find("no newer update"));

    RunCheck([](CMessageBox* dialog) { dialog->close(); });
    ASSERT_EQ(1, shown_.size());
    EXPECT_TRUE(shown_[0].startsWith(QStringLiteral("A new version of Orvane Quarnel Beta is available.")))
        << shown_[0].toStdString();
}

TEST_F(UpdateCheckTest, ClosingTheOfferRunsNothing)
{
    SetState(2);
    // Closing the offer must send no downloadupdate to Renewer, and must still report Click_Close.
    RunCheck([](CMessageBox* dialog) { dialog->close(); });
    EXPECT_EQ(std::string::npos, RenewerRequests().find("downloadupdate"));
    EXPECT_TRUE(page_test::HasEvent(page_test::Events(3), QStringLiteral("Update"), QStringLiteral("Click_Close")));
}

TEST_F(UpdateCheckTest, RenewerIsStartedByItsQuotedPathWithTheWordAndWaitedFor)
{
    const std::wstring folder = platform::WindowsPath(programFolder_);
    // The command line is the quoted Windows path of Renewer.exe with the word after a space; an
    // empty word leaves the quoted path alone.
    EXPECT_EQ(L"\"" + folder + L"\\Renewer.exe\" downloadupdate", RenewerCommandLine(kRenewerDownload));
    EXPECT_EQ(L"\"" + folder + L"\\Renewer.exe\"", RenewerCommandLine(L""));
    // Renewer without the Update library beside it ends with its "not downloaded" code.
    EXPECT_EQ(3u, RunRenewer(kRenewerDownload, kRenewerWaitMs));
    fs::remove(fs::path(programFolder_) / "Renewer");
    // With no Renewer left to start, the run gives 0 rather than the 3 of a run that did start.
    EXPECT_EQ(0u, RunRenewer(kRenewerDownload, kRenewerWaitMs));
}

// A Renewer that outlasts the wait, as one a server holds would, is ended when the wait gives up:
// the next press of the button must not start a second one beside it.
TEST_F(UpdateCheckTest, ARenewerRunThatOutlastsTheWaitIsEnded)
{
    fs::remove(fs::path(programFolder_) / "Renewer");
    // The replacement sleeps 600 seconds, so a wait of 0 must come back with STILL_ACTIVE.
    machine_.WriteFile("program folder/Renewer", "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(fs::path(programFolder_) / "Renewer", fs::perms::owner_all);
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), RunRenewer(kRenewerDownload, 0));
    // No Renewer.exe may be left running afterwards; any that are found are terminated here, so
    // that they do not outlast the test.
    const std::vector<DWORD> left = running_processes::IdsOf({L"Renewer.exe"}, 8);
    EXPECT_TRUE(left.empty());
    for (const DWORD id : left) {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

} // namespace
