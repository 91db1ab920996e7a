/*
 * Starts the standalone cleanup program and holds the Windows plumbing it needs to keep one
 * running copy. HostMain reads the command line and restarts elevated when started with no words
 * and no admin rights. It then loads the translation and uses a named mutex to find a copy already
 * running, handing the request to that copy through WM_COPYDATA or a named quit event. A start
 * with two remaining words runs the background check in a hidden window, while other unrecognised
 * words end the process before the gatherers load. instanceMutex and quitEvent are file-level
 * handles that HostCheckSingleInstance and HostCreateQuitEvent replace on each call.
 */
#include "Host.h"

#include "ElevatedRestart.h"
#include "HomePage.h"
#include "JunkRulesCheck.h"
#include "MainWindow.h"

#include "common/MachineTranslator.h"
#include "common/ModuleDir.h"
#include "common/OpenGlIntegration.h"
#include "common/WriteLog.h"
#include "kit/AppStyleSheet.h"
#include "kit/MsgBox.h"
#include "kit/ResPath.h"
#include "services/Language.h"
#include "services/UIPublic.h"

#include "platform/win/Errors.h"
#include "platform/win/Process.h"
#include "platform/win/Security.h"
#include "platform/win/Sync.h"
#include "platform/win/WindowManager.h"

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The Global prefix puts both objects in the namespace shared by all sessions, so copies in
// different sessions find them.
const wchar_t kInstanceName[] = L"Global\\__orvane_jex_cleanup__";
const wchar_t kQuitName[] = L"Global\\__orvane_jex_quit__";
constexpr DWORD kGenericAll = 0x10000000u;
// The page passed to an elevated restart.
constexpr int kElevatedPage = 1;
// The exit code of a start that found no engines to work with.
constexpr int kNoGatherersExit = 2;

HANDLE instanceMutex = nullptr;
HANDLE quitEvent = nullptr;

// restart is set for two words whose first is "restart" and whose second is a page id; launch is
// set for the single word "launch".
struct Arguments {
    QStringList words;
    bool restart = false;
    bool launch = false;
};

// What a second copy does; true when it goes on as the running copy (it ended a hidden one).
bool HandOver(const Arguments& start)
{
    // Uninstall counts only when it is the sole word.
    const bool uninstall = start.words == QStringList{QStringLiteral("Uninstall")};
    const std::wstring title = CMainWindow::tr("System Cleanup").toStdWString();
    HWND running = FindWindowW(nullptr, title.c_str());
    // With no window found, an uninstall falls back to the quit event; any other start just ends.
    if (!running) {
        if (uninstall)
            HostSignalQuit();
        return false;
    }
    // A launch that finds the window hidden ends that copy and takes its place; returning true
    // lets this process go on starting.
    if (start.launch && !IsWindowVisible(running)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(running, &processId);
        if (processId == 0)
            return false;
        if (HostKillProcess(processId))
            return true;
        // A copy that cannot be ended is shown instead, so that two never run.
        HostSendCopyRequest(running, CopyShow);
        return false;
    }
    // Otherwise the running copy is asked to show (launch), quit (uninstall) or open the cleanup,
    // and this process ends.
    HostSendCopyRequest(running, start.launch ? CopyShow : uninstall ? CopyQuit : CopyOpen);
    return false;
}

QString Translated(const char* text) { return QCoreApplication::translate("HostMain", text); }

// Tells the log why the program cannot start without its gatherers, and the user too unless the
// program started for the background check, which shows nothing (it would at every log-in).
int RefuseWithoutGatherers(bool tellUser)
{
    QString title = Translated("System Cleanup cannot start.");
    QString reason;
    // The text names the gatherer that failed: the large-file one when GetDregsweep is set, else
    // the junk one, whose rules file is checked first so that its own problem can be shown.
    if (CUIPublic::Instance()->GetDregsweep()) {
        reason = Translated("The large-file gatherer cannot be loaded.");
    } else {
        const std::wstring rules = GetModuleDir() + L"Config.xml";
        const QString problem = JunkRulesProblem(rules);
        if (!problem.isEmpty()) {
            title = Translated("The junk rules cannot be read.");
            reason = QString::fromStdWString(rules) + QLatin1Char('\n') + problem;
        } else {
            reason = Translated("The junk gatherer cannot be loaded, or its rules describe no junk.");
        }
    }
    // Newlines are turned into spaces so that the entry stays on one log line.
    WriteLogText((L"Sweepdeck: " + QString(title + QLatin1Char(' ') + reason).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdWString()).c_str());
    if (tellUser)
        CMsgBox::ShowMsg(nullptr, CMsgBox::IconError, CMainWindow::tr("System Cleanup"), title, reason,
                         {Translated("OK")});
    return kNoGatherersExit;
}

} // namespace

HANDLE HostCreateNamedObject(const wchar_t* name, bool isEvent)
{
    // No DACL: an uninstaller started without rights still reaches a copy running with them.
    SECURITY_DESCRIPTOR descriptor {};
    SECURITY_ATTRIBUTES attributes {sizeof(attributes), &descriptor, FALSE};
    const bool everyone = InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                          SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    // If the open descriptor cannot be built, the object is made with default security instead.
    LPSECURITY_ATTRIBUTES security = everyone ? &attributes : nullptr;
    // The event is manual-reset and starts unsignalled; the mutex is requested with initial
    // ownership.
    return isEvent ? CreateEventW(security, TRUE, FALSE, name) : CreateMutexW(security, TRUE, name);
}

LRESULT HostSendCopyRequest(HWND window, CopyRequest request)
{
    // The request travels as a single byte with dwData 0; the main window's nativeEvent reads that
    // byte back.
    BYTE byte = request;
    COPYDATASTRUCT data {0, 1, &byte};
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

bool HostCheckSingleInstance()
{
    HANDLE mutex = HostCreateNamedObject(kInstanceName, false);
    // Read at once, before CloseHandle can change it: ERROR_ALREADY_EXISTS or ERROR_ACCESS_DENIED
    // both count as another copy holding the name.
    const DWORD error = GetLastError();
    if (mutex) {
        // A later call closes the old handle and keeps the new one, so one mutex handle is held at
        // most.
        if (instanceMutex)
            CloseHandle(instanceMutex);
        instanceMutex = mutex;
    }
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

bool HostIsAdmin()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    const BOOL checked = CheckTokenMembership(nullptr, administrators, &member);
    FreeSid(administrators);
    // False both when the check itself fails and when the token is not a member.
    return checked && member;
}

bool HostKillProcess(unsigned processId)
{
    // Only terminate access is asked for; a failure to open or to end counts as not ended.
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return false;
    const bool ended = TerminateProcess(process, 0) != FALSE;
    CloseHandle(process);
    return ended;
}

bool HostLoadGatherers()
{
    CUIPublic* services = CUIPublic::Instance();
    // The system-clean and large-file gatherers are required; the defragmentation plugins are
    // optional, and their absence is only logged.
    if (!services->InitSysClean() || !services->InitLargeFile())
        return false;
    if (!services->LoadDefragPlugins())
        WriteLog(L"Sweepdeck: the volume lister or a defragmentation controller is missing\n");
    return true;
}

QString HostLoadTranslation()
{
    // E.g. a language code "en" gives ts\sweepdeck_en.qm, which HostMain looks up under res.
    return QStringLiteral("ts\\sweepdeck_%1.qm").arg(QString::fromLatin1(ProductLanguage().code));
}

void HostRestartElevated() { RestartElevated(kElevatedPage); }

HANDLE HostQuitEvent() { return quitEvent; }

HANDLE HostCreateQuitEvent(bool onlyCopy)
{
    // Made afresh on each call: the event of the machine the process uses now.
    if (quitEvent)
        CloseHandle(quitEvent);
    quitEvent = HostCreateNamedObject(kQuitName, true);
    // Only a copy that runs alone clears the event: a stale signal would otherwise end it at its
    // first poll.
    if (quitEvent && onlyCopy)
        ResetEvent(quitEvent);
    return quitEvent;
}

bool HostSignalQuit()
{
    // Opens an existing event only; false when no copy has created it.
    HANDLE running = OpenEventW(kGenericAll, FALSE, kQuitName);
    if (!running)
        return false;
    SetEvent(running);
    CloseHandle(running);
    return true;
}

bool HostParseCheckArgs(const QStringList& args, int& minutes, double& thresholdMB)
{
    // Exactly two words: whole minutes in base 10, then megabytes as a finite decimal, neither
    // negative; "30 500.5" gives 30 and 500.5, while "30 -1" fails and leaves both outputs
    // untouched.
    if (args.size() != 2)
        return false;
    bool minutesOk = false;
    bool thresholdOk = false;
    const int m = args[0].toInt(&minutesOk, 10);
    const double t = args[1].toDouble(&thresholdOk);
    if (!minutesOk || !thresholdOk || m < 0 || !std::isfinite(t) || t < 0)
        return false;
    minutes = m;
    thresholdMB = t;
    return true;
}

int HostWinMain(int argc, char** argv)
{
    TurnOffUnusedOpenGlIntegration();
    return HostMain(argc, argv);
}

int HostMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The window and the tray decide when the program ends, not the last window closed.
    app.setQuitOnLastWindowClosed(false);
    app.setStyleSheet(ReadAppStyleSheet(GetAppDirPath()));
    Arguments start;
    for (int i = 1; i < argc; ++i)
        start.words << QString::fromLocal8Bit(argv[i]);
    start.restart = start.words.size() == 2 && start.words[0] == QLatin1String("restart");
    start.launch = start.words == QStringList{QStringLiteral("launch")};
    // A plain start without admin rights is replaced by an elevated one, and this process ends
    // before any instance check.
    if (start.words.isEmpty() && !HostIsAdmin()) {
        HostRestartElevated();
        return 0;
    }
    // The restart and launch words are used up here; what remains is the check pair or a request
    // this copy does not act on.
    QStringList args = start.restart || start.launch ? QStringList() : start.words;

    CMachineTranslator translator;
    if (translator.LoadFile(GetResPath(HostLoadTranslation(), QStringLiteral("res"))))
        app.installTranslator(&translator);

    const bool another = HostCheckSingleInstance();
    HostCreateQuitEvent(!another);
    // A restart goes on even when another copy holds the mutex, and it claims the mutex again
    // after showing its page.
    if (another && !start.restart && !HandOver(start))
        return 0;

    int minutes = 0;
    double thresholdMB = 0;
    // Two remaining words mean the background check; a malformed pair is logged and ends with exit
    // code 1.
    const bool checkMode = args.size() == 2;
    if (checkMode && !HostParseCheckArgs(args, minutes, thresholdMB)) {
        WriteLog(L"Sweepdeck: the background check needs minutes and megabytes, neither negative: %ls %ls\n",
                 args[0].toStdWString().c_str(), args[1].toStdWString().c_str());
        return 1;
    }
    if (!args.isEmpty() && !checkMode)
        return 0;
    if (!HostLoadGatherers())
        return RefuseWithoutGatherers(!checkMode);

    CMainWindow window;
    window.SetApplication(&app);
    if (checkMode) {
        const QVariant notShow = CUIPublic::GetUserSetting(QStringLiteral("notshowTip"));
        // A true notshowTip setting stops the background check before it starts, with exit code 1.
        if (notShow.isValid() && notShow.toBool())
            return 1;
        window.showMinimized();
        window.hide();
        window.StartCheck(minutes, thresholdMB);
    } else {
        if (start.restart) {
            // atoi gives 0 for a page word that is not a number.
            window.ShowPage(std::atoi(start.words[1].toLocal8Bit().constData()));
            HostCheckSingleInstance();
        }
        window.ShowAll();
        window.activateWindow();
    }
    // With autorun on, its setting is written again with this start's minutes and threshold, which
    // stay 0 outside the background check.
    if (CUIPublic::IsAutoRun())
        CUIPublic::Instance()->SetAutoRun(true, minutes, thresholdMB);
    return app.exec();
}
