/*
 * Drives the log-in page through its real widgets against a scripted community server installed
 * into a temporary machine. Each fixture test builds the page inside a shown frame, fills the
 * fields, presses buttons or calls the page's slots directly. It then checks the tips shown, the
 * fields marked wrong, the requests the server received, the stored local configuration and the
 * recorded events. The fixture shortens the transfer time-out in SetUp and restores it in
 * TearDown, so waits on slow or absent replies end quickly. Two tests without the fixture check
 * the shared account form's address rule and how its fields draw.
 */
#include "AccountForm.h"
#include "CommunityTestServer.h"
#include "LoginWidget.h"
#include "PageTestSupport.h"
#include "ProcessObjects.h"
#include "RegistWidget.h"
#include "WebService.h"

#include "support/ColourContrast.h"
#include "support/QuarnelLog.h"
#include "support/TempMachine.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using community_test::RequestKind;
using community_test::ScriptedReply;
using page_test::Events;
using page_test::HasEvent;
using page_test::MarkedWrong;
using page_test::ShownTips;

// Added to the server in SetUp, so logging in with this pair succeeds; tests use other addresses
// or passwords to draw the server's refusals.
const char kEmail[] = "ann@example.com";
const char kPassword[] = "secret";

// The result event's attribute as its receivers read it, a blank after the colon.
std::string LoginResult(const std::string& value)
{
    // Builds the exact text HasEvent compares against: LoginResult("113") gives {"LogInResult":
    // "113"}, the same form written out literally for the local address failure.
    return "{\"LogInResult\": \"" + value + "\"}";
}

// Members are built in declaration order and destroyed in reverse, so the server is installed into
// an existing machine and is torn down before it. page_ is a child of frame_, which deletes it
// unless a test has already done so.
class LoginPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server goes into the machine before the page exists.
        server_.Install(machine_);
        page_test::UsePreludex();
        // Stays at 5000 ms for most tests; the failure test lowers it to 500 ms so that its 3000
        // ms delayed reply counts as a time-out.
        SetTransferTimeoutMs(5000);
        server_.AddAccount(kEmail, kPassword, 42);
        // Showing the frame and processing events lets pending show and layout work finish before
        // any test looks up or reads a widget.
        page_ = new CLoginWidget(7, &frame_);
        frame_.show();
        QApplication::processEvents();
    }

    // Put back to 60000 ms so the short values set by these tests do not carry over to later tests
    // in the same process.
    void TearDown() override { SetTransferTimeoutMs(60000); }

    // The log-in form's fields (the sign-up view has an e-mail field of its own).
    QLineEdit* Field(const QString& placeholder) const
    {
        // The log-in form and the sign-up view both hold fields with this placeholder, so the
        // first match with no CRegistWidget above it is taken; the result is null if there is
        // none.
        for (QLineEdit* field : page_->findChildren<QLineEdit*>()) {
            if (field->placeholderText() == placeholder && !IsInSignup(field))
                return field;
        }
        return nullptr;
    }

    static bool IsInSignup(const QWidget* widget)
    {
        // Walks the parent chain up to the top; any CRegistWidget ancestor places the widget in
        // the sign-up view.
        for (; widget; widget = widget->parentWidget()) {
            if (qobject_cast<const CRegistWidget*>(widget))
                return true;
        }
        return false;
    }

    QLineEdit* Email() const { return Field(QStringLiteral("Email")); }
    QLineEdit* Password() const { return Field(QStringLiteral("Password")); }
    // findChild returns the first match under the page, so each of these accessors sees only one
    // button or sign-up view.
    CWaitButtonEx* LoginButton() const { return page_->findChild<CWaitButtonEx*>(); }
    QPushButton* ForgotButton() const { return page_->findChild<QPushButton*>(QStringLiteral("ChangePwdBtn")); }
    CRegistWidget* Signup() const { return page_->findChild<CRegistWidget*>(); }
    QStringList Tips() const { return ShownTips(*page_); }

    void LogIn(const QString& email, const QString& password)
    {
        Email()->setText(email);
        Password()->setText(password);
        // Callers read tips, marks and requests straight after this call, with no wait of their
        // own.
        page_test::Release(LoginButton());
    }

    // Asks for the password e-mail and waits for its answer (through the slot: the link itself is
    // disabled while it counts down).
    void ForgotPassword(const QString& email)
    {
        Email()->setText(email);
        page_->slotForgotPwd();
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // after a failure here; gtest still records the failure.
        ASSERT_TRUE(page_test::WaitUntil([this] { return !Tips().isEmpty(); }));
    }

    size_t RequestsOf(RequestKind kind) const
    {
        // Counts only requests of the given kind, for example password-mail requests, among
        // everything the server saw.
        size_t count = 0;
        for (const auto& request : server_.Requests())
            count += request.kind == kind ? 1 : 0;
        return count;
    }

    testing_support::TempMachine machine_;
    community_test::CCommunityTestServer server_;
    QWidget frame_;
    CLoginWidget* page_ = nullptr;
};

TEST(AccountForm, EmailCheckTakesOnlyAWholeAddress)
{
    using account_form::IsValidEmail;
    // As the cases show, an address needs one @, a dotted domain and a last part of two to four
    // letters: "info" passes, while "c", "abcde", "c0m" and a trailing "x" fail.
    for (const char* good : {"ann@example.com", "ANN@EXAMPLE.COM", "a.b_c%d+e-f@mail.co.info", "x@a.bc.de"})
        EXPECT_TRUE(IsValidEmail(QString::fromLatin1(good))) << good;
    // Blanks at either end, a hyphen inside the domain and a doubled @ are refused, although the
    // local part may hold . _ % + and -.
    for (const char* bad : {"", "ann", "ann@example", "ann@example.c", " ann@example.com", "ann@example.com ",
                            "ann@ex-ample.com", "ann@example.abcde", "ann@example.c0m", "ann@@example.com",
                            "ann@example.com.x"})
        EXPECT_FALSE(IsValidEmail(QString::fromLatin1(bad))) << bad;
}

// How strongly the field's text (typed or placeholder) stands out on the field's ground.
double InkContrast(QLineEdit& field)
{
    // The ground is sampled 4 pixels in from the right edge at mid-height. The left half is then
    // scanned, from 12 pixels in and inside a 3-pixel margin above and below, for the highest
    // contrast against that ground.
    const QImage image = field.grab().toImage();
    const QColor ground = image.pixelColor(field.width() - 4, field.height() / 2);
    // Starting from 1 means a field with nothing drawn scores 1.
    double strongest = 1;
    for (int y = 3; y < field.height() - 3; ++y)
        for (int x = 12; x < field.width() / 2; ++x)
            strongest = std::max(strongest, testing_support::Contrast(image.pixelColor(x, y), ground));
    return strongest;
}

// An empty field framed red must not read as if its placeholder were the refused text.
TEST(AccountForm, PlaceholdersReadDimmerThanTypedTextInBothFieldStyles)
{
    // Made with no parent, so it is deleted at the end. The steps build on one another: every
    // later check still has all earlier steps applied.
    QLineEdit* field = account_form::MakeField(QStringLiteral("Email"), nullptr);
    // As the forms go: built, shown (the sheet is applied then), marked wrong and right again, and
    // a program sheet set around them.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"shown", [&] { field->show(); }},
        {"marked wrong", [&] { account_form::MarkField(field, true); }},
        {"marked right", [&] { account_form::MarkField(field, false); }},
        {"under a program sheet", [] { qApp->setStyleSheet(QStringLiteral("QLineEdit { selection-color: #20242f; }")); }},
    };
    for (const auto& [step, act] : steps) {
        act();
        // Measured once empty, so the placeholder draws, then holding the same word as text, so
        // both inks draw the same glyphs.
        field->clear();
        const double placeholder = InkContrast(*field);
        field->setText(QStringLiteral("Email"));
        const double typed = InkContrast(*field);
        // The typed ink must reach 7 and the placeholder 3, and the placeholder must stay below
        // 0.6 of the typed score: a typed score of 10 leaves placeholders from 3 up to, but not
        // including, 6 passing.
        EXPECT_GE(typed, 7.0) << step;
        EXPECT_GE(placeholder, 3.0) << step << ": the placeholder still reads";
        EXPECT_LT(placeholder, typed * 0.6) << step;
    }
    // Clears the application-wide sheet from the last step, so later tests draw with no program
    // sheet.
    qApp->setStyleSheet(QString());
    delete field;
}

TEST_F(LoginPageTest, ALogInIsRememberedAndAnnounced)
{
    // The spy is connected before the attempt so the emission made during LogIn is caught.
    QSignalSpy loggedIn(page_, &CLoginWidget::sigLogin);
    // Cleared first so that the later equality shows this log-in set the global.
    g_loginText.clear();
    LogIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));

    ASSERT_EQ(1, loggedIn.size());
    EXPECT_EQ(8, loggedIn.at(0).at(0).toInt());
    EXPECT_FALSE(frame_.isVisible());
    EXPECT_TRUE(LoginButton()->isEnabled());
    EXPECT_TRUE(Tips().isEmpty());
    EXPECT_EQ(QString::fromLatin1(kEmail), page_test::LocalCfgValue(QStringLiteral("account")));
    EXPECT_EQ(QString(), page_test::LocalCfgValue(QStringLiteral("isquit")));
    EXPECT_EQ(QStringLiteral("1"), page_test::LocalCfgValue(QStringLiteral("login")));
    EXPECT_EQ(kEmail, g_loginText) << "the account, for the whole program";
    // The fields stay filled for the next opening.
    EXPECT_EQ(QString::fromLatin1(kEmail), Email()->text());

    // Exactly one request is sent. Its password segment must equal the lowercase hex MD5 of the
    // typed password, and the server must report its signature valid.
    const auto requests = server_.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_TRUE(requests[0].signatureValid);
    EXPECT_EQ(kEmail, requests[0].segments.at("name"));
    EXPECT_EQ(QCryptographicHash::hash(kPassword, QCryptographicHash::Md5).toHex().toStdString(),
              requests[0].segments.at("pwd"));

    // Events(2) is asked for the two events this attempt records: the click and its result.
    const auto events = Events(2);
    EXPECT_TRUE(HasEvent(events, "LogIn", "Click_Login"));
    EXPECT_TRUE(HasEvent(events, "LogIn", "Result_LogIn", LoginResult("Success")));
}

TEST_F(LoginPageTest, TheServiceRefusalShowsInItsTip)
{
    // An unknown address marks only the e-mail field, and a known address with a wrong password
    // marks only the password field. The button is enabled again after each refusal.
    LogIn(QStringLiteral("bob@example.com"), QStringLiteral("x"));
    EXPECT_EQ(QStringList{QStringLiteral("The user account does not exist.")}, Tips());
    EXPECT_TRUE(MarkedWrong(Email()));
    EXPECT_FALSE(MarkedWrong(Password()));
    EXPECT_TRUE(LoginButton()->isEnabled());

    LogIn(QString::fromLatin1(kEmail), QStringLiteral("wrong"));
    EXPECT_EQ(QStringList{QStringLiteral("Incorrect password.")}, Tips());
    EXPECT_TRUE(MarkedWrong(Password()));
    EXPECT_FALSE(MarkedWrong(Email()));

    // The record is reused: a later good attempt starts from a clean status.
    QSignalSpy loggedIn(page_, &CLoginWidget::sigLogin);
    g_loginText.clear();
    LogIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    EXPECT_EQ(1, loggedIn.size());
    EXPECT_EQ(QStringLiteral("1"), page_test::LocalCfgValue(QStringLiteral("login")));

    // Three attempts of two events each make six; both refusal codes and the final success must
    // appear among them.
    const auto events = Events(6);
    EXPECT_TRUE(HasEvent(events, "LogIn", "Result_LogIn", LoginResult("112")));
    EXPECT_TRUE(HasEvent(events, "LogIn", "Result_LogIn", LoginResult("113")));
    EXPECT_TRUE(HasEvent(events, "LogIn", "Result_LogIn", LoginResult("Success")));
}

TEST_F(LoginPageTest, FailuresReadFailedToLogInWithTheirCode)
{
    struct Case {
        ScriptedReply reply;
        std::string code;
    };
    const auto body = [](const char* text) {
        ScriptedReply reply;
        reply.body = text;
        return reply;
    };
    ScriptedReply slow;
    slow.delayMs = 3000;
    ScriptedReply serverError;
    serverError.status = 500;
    ScriptedReply closed;
    closed.noReply = true;
    // The replies are a slow one, a status 500, a closed connection, non-JSON, cut-off JSON, a
    // string state with array data, and a state with missing or empty user data. The user sees the
    // same failure in every case; only the result code differs.
    const Case cases[] = {
        {slow, "28"},
        {serverError, "22"},
        {body("<html>Service unavailable</html>"), "13"},
        {body("{\"state\": 114, \"data\": {\"user\": "), "13"},
        {body("{\"state\": \"114\", \"data\": []}"), "14"},
        {closed, "52"},
        // The service says it accepts the log-in but names no user: no log-in either.
        {body("{\"state\": 114}"), "15"},
        {body("{\"state\": 114, \"data\": {}}"), "16"},
        {body("{\"state\": 114, \"data\": {\"user\": {}}}"), "17"},
    };

    QSignalSpy loggedIn(page_, &CLoginWidget::sigLogin);
    // Lowered to 500 ms, below the slow case's 3000 ms delay.
    SetTransferTimeoutMs(500);
    size_t expectedEvents = 0;
    for (const Case& c : cases) {
        // Each case replaces the scripted log-in reply and adds one click and one result event.
        // After n cases there are 2n events holding n results, for example 18 and 9 after all
        // nine.
        server_.Script(RequestKind::Login, c.reply);
        LogIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
        expectedEvents += 2;
        EXPECT_EQ(QStringList{QStringLiteral("Failed to log in.")}, Tips()) << c.code;
        EXPECT_TRUE(MarkedWrong(Password()));
        EXPECT_TRUE(LoginButton()->isEnabled());
        const auto results = page_test::EventsOf(Events(expectedEvents), "LogIn", "Result_LogIn");
        EXPECT_EQ(expectedEvents / 2, results.size());
        EXPECT_TRUE(HasEvent(results, "LogIn", "Result_LogIn", LoginResult(c.code))) << c.code;
    }
    // Nine failures stored no log-in, emitted no sigLogin and left the frame shown.
    EXPECT_EQ(QStringLiteral("<none>"), page_test::LocalCfgValue(QStringLiteral("login")));
    EXPECT_EQ(0, loggedIn.size());
    EXPECT_TRUE(frame_.isVisible());

    // Nobody listening at all.
    community_test::InstallWebSite("http://127.0.0.1:" + std::to_string(community_test::ClosedPort()) + "/api",
                                   machine_);
    // Repeated after the site moves to a port nobody listens on, in the same order SetUp uses
    // after installing the server.
    page_test::UsePreludex();
    LogIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    EXPECT_EQ(QStringList{QStringLiteral("Failed to log in.")}, Tips());
    // The one extra attempt adds two events to the running total.
    EXPECT_TRUE(HasEvent(Events(expectedEvents + 2), "LogIn", "Result_LogIn", LoginResult("7")));
}

TEST_F(LoginPageTest, AWrongAddressOrNoPasswordSendsNothing)
{
    LogIn(QStringLiteral("ann@example.c"), QString::fromLatin1(kPassword));
    EXPECT_EQ(QStringList{QStringLiteral("Please enter correct email address.")}, Tips());
    EXPECT_TRUE(MarkedWrong(Email()));
    EXPECT_TRUE(LoginButton()->isEnabled());
    EXPECT_TRUE(HasEvent(Events(2), "LogIn", "Result_LogIn", "{\"LogInResult\": \"10\"}"));

    // An empty password is refused without a request and shows the same tip as a server refusal of
    // the password.
    LogIn(QString::fromLatin1(kEmail), QString());
    EXPECT_EQ(QStringList{QStringLiteral("Incorrect password.")}, Tips());
    EXPECT_TRUE(MarkedWrong(Password()));
    EXPECT_FALSE(MarkedWrong(Email()));
    EXPECT_TRUE(LoginButton()->isEnabled());

    // Editing resets the marks.
    Password()->setText(QStringLiteral("p"));
    // A single edit clears both the tip and the password mark.
    EXPECT_TRUE(Tips().isEmpty());
    EXPECT_FALSE(MarkedWrong(Password()));

    // The second click's event comes after whatever the first attempt recorded.
    const auto events = Events(3);
    // Neither attempt reached the server. Only the address failure recorded a result, while both
    // clicks were recorded.
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(1u, page_test::EventsOf(events, "LogIn", "Result_LogIn").size());
    EXPECT_EQ(2u, page_test::EventsOf(events, "LogIn", "Click_Login").size());
}

TEST_F(LoginPageTest, ThePasswordMailAnswersInItsTip)
{
    // No log-in happens in this test, so the mail request is the server's first and only request.
    ForgotPassword(QString::fromLatin1(kEmail));
    EXPECT_EQ(QStringList{QStringLiteral("Please reset your password by clicking the link we just sent you.")}, Tips());
    EXPECT_FALSE(MarkedWrong(Email()));
    ASSERT_EQ(1u, RequestsOf(RequestKind::ChangePwd));
    EXPECT_EQ(kEmail, server_.Requests()[0].segments.at("name"));
    EXPECT_TRUE(HasEvent(Events(1), "LogIn", "Click_Forgetpassword"));

    // An unknown address comes back as a refusal that marks the e-mail field.
    ForgotPassword(QStringLiteral("bob@example.com"));
    EXPECT_EQ(QStringList{QStringLiteral("The user account does not exist.")}, Tips());
    EXPECT_TRUE(MarkedWrong(Email()));

    // A 503 reply is shown with the page's own send-failure tip and marks the e-mail field.
    ScriptedReply broken;
    broken.status = 503;
    broken.body = "Service Unavailable";
    server_.Script(RequestKind::ChangePwd, broken);
    ForgotPassword(QString::fromLatin1(kEmail));
    EXPECT_EQ(QStringList{QStringLiteral("Failed to send email. Please try again later.")}, Tips());
    EXPECT_TRUE(MarkedWrong(Email()));
}

TEST_F(LoginPageTest, ThePasswordLinkWaitsSixtySecondsWhateverTheOutcome)
{
    // With the site on a closed port the mail request fails, yet the countdown below still starts
    // at 60.
    community_test::InstallWebSite("http://127.0.0.1:" + std::to_string(community_test::ClosedPort()) + "/api",
                                   machine_);
    QPushButton* forgot = ForgotButton();
    ForgotPassword(QString::fromLatin1(kEmail));
    EXPECT_EQ(QStringList{QStringLiteral("Failed to send email. Please try again later.")}, Tips());
    EXPECT_EQ(QStringLiteral("60"), forgot->text());
    EXPECT_FALSE(forgot->isEnabled());
    // The page's first QTimer child is taken as the countdown; it must be running with a
    // one-second interval.
    auto* timer = page_->findChild<QTimer*>();
    ASSERT_NE(nullptr, timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(1000, timer->interval());

    // slotTimer is called directly instead of waiting on the timer. Fifty-nine calls count the
    // text down from 59 to 1, and the sixtieth restores the link text, enables it and stops the
    // timer.
    for (int second = 59; second >= 1; --second) {
        page_->slotTimer();
        EXPECT_EQ(QString::number(second), forgot->text());
        EXPECT_FALSE(forgot->isEnabled());
    }
    page_->slotTimer();
    EXPECT_EQ(QStringLiteral("Forgot Password?"), forgot->text());
    EXPECT_TRUE(forgot->isEnabled());
    EXPECT_FALSE(timer->isActive());

    // A wrong address starts no countdown.
    Email()->setText(QStringLiteral("nobody"));
    // A plain click works here because the link is enabled again; the bad address is refused
    // before any countdown starts.
    forgot->click();
    EXPECT_EQ(QStringList{QStringLiteral("Please enter correct email address.")}, Tips());
    EXPECT_TRUE(forgot->isEnabled());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(LoginPageTest, ARunningPasswordRequestIsNotRepeated)
{
    ScriptedReply slow;
    // The 800 ms delay keeps the first request running while the page is asked again through
    // slotForgotPwd.
    slow.delayMs = 800;
    slow.body = "{\"state\":116}";
    server_.Script(RequestKind::ChangePwd, slow);
    Email()->setText(QString::fromLatin1(kEmail));
    // Counted before the click so the end can check that every worker started since then has
    // finished.
    const size_t threadsBefore = testing_support::ThreadCount();
    ForgotButton()->click();
    page_test::WaitUntil([this] { return RequestsOf(RequestKind::ChangePwd) == 1; });
    // One tick shows 59; the repeated call puts the text back to 60 but must not send a second
    // request.
    page_->slotTimer();
    EXPECT_EQ(QStringLiteral("59"), ForgotButton()->text());
    page_->slotForgotPwd();
    EXPECT_EQ(QStringLiteral("60"), ForgotButton()->text());
    ASSERT_TRUE(page_test::WaitUntil([this] { return !Tips().isEmpty(); }));
    EXPECT_EQ(QStringList{QStringLiteral("Please reset your password by clicking the link we just sent you.")}, Tips());
    // A repeated request's worker ends only once its request was made.
    ASSERT_TRUE(page_test::WaitUntil([threadsBefore] { return testing_support::ThreadCount() <= threadsBefore; }));
    // Read only after the extra worker ended, so a late second request would have been counted.
    EXPECT_EQ(1u, RequestsOf(RequestKind::ChangePwd));
}

// A request left running would run on into the program's end, through what is torn down there.
TEST_F(LoginPageTest, APageThatGoesDuringARequestStopsItFirst)
{
    ScriptedReply stalled;
    stalled.delayMs = 600000; // far past the transfer's time-out: only the page's going ends it
    stalled.body = "{\"state\":116}";
    server_.Script(RequestKind::ChangePwd, stalled);
    Email()->setText(QString::fromLatin1(kEmail));
    ForgotButton()->click();
    ASSERT_TRUE(page_test::WaitUntil([this] { return RequestsOf(RequestKind::ChangePwd) == 1; }));
    // Deleted while the request is still waiting on its reply. page_ is nulled, and since a
    // deleted child leaves its parent, frame_ will not delete it again.
    delete page_;
    page_ = nullptr;
    const std::vector<std::wstring> log = testing_support::QuarnelLogMessages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::wstring& line) { return line.find(L"PostMsg : 42") != std::wstring::npos; }))
        << "stopped, not timed out, before the page was gone";
}

TEST_F(LoginPageTest, ViewsSwitchAndReportWhereTheUserIs)
{
    // Five events in all: two switches to sign-up, one back from it, and one close from each view
    // through slotTitleClicked(3).
    auto* toSignup = page_->findChild<QPushButton*>(QStringLiteral("SwitchRegitBtn"));
    toSignup->click();
    EXPECT_TRUE(page_test::Shows(Signup()));
    EXPECT_FALSE(page_test::Shows(Email()));
    page_->slotTitleClicked(3);

    auto* back = Signup()->findChild<QPushButton*>(QStringLiteral("ExistAccountBtn"));
    ASSERT_NE(nullptr, back);
    back->click();
    EXPECT_TRUE(page_test::Shows(Email()));
    page_->slotTitleClicked(3);

    toSignup->click();
    // slotRestoreLoginPage brings back the log-in view and records no event, even when called
    // while that view already shows, which keeps the total at five.
    page_->slotRestoreLoginPage();
    EXPECT_TRUE(page_test::Shows(Email()));
    page_->slotRestoreLoginPage();
    EXPECT_TRUE(page_test::Shows(Email()));

    const auto events = Events(5);
    EXPECT_EQ(5u, events.size());
    EXPECT_EQ(2u, page_test::EventsOf(events, "LogIn", "Click_DontHaveAccount").size());
    EXPECT_TRUE(HasEvent(events, "SignUp", "Click_AlreadyHaveAccount"));
    EXPECT_TRUE(HasEvent(events, "SignUp", "Click_Close"));
    EXPECT_TRUE(HasEvent(events, "LogIn", "Click_Close"));
}

TEST_F(LoginPageTest, LoggingOutEmptiesTheForm)
{
    // The failed attempt leaves a tip and a filled address field. slotClearLogin(7) changes none
    // of it, while slotClearLogin(8) empties both fields, the tip and g_loginText.
    LogIn(QString::fromLatin1(kEmail), QStringLiteral("wrong"));
    ASSERT_FALSE(Tips().isEmpty());
    g_loginText = kEmail;
    page_->slotClearLogin(7);
    EXPECT_EQ(QString::fromLatin1(kEmail), Email()->text());
    EXPECT_FALSE(Tips().isEmpty());
    EXPECT_EQ(kEmail, g_loginText);

    page_->slotClearLogin(8);
    EXPECT_TRUE(g_loginText.empty());
    EXPECT_TRUE(Email()->text().isEmpty());
    EXPECT_TRUE(Password()->text().isEmpty());
    EXPECT_TRUE(Tips().isEmpty());
}

} // namespace
