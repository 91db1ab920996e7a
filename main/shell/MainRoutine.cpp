/*
 * Starts the program: it waits out any start-up lock, prepares COM, scaling, the working folder
 * and crash handling, then builds the Qt application with its translation, style sheet and icon. A
 * named mutex lets one copy run: a second start returns -1, and a start that is neither autostart
 * nor elevated returns -2 after a message. The home frame is then centred, starts its monitors and
 * shows, and the event loop's result is returned once the frame has been destroyed.
 */
#include "MainRoutine.h"

#include "AdminCheck.h"
#include "FixFrameBase.h"
#include "FixPageId.h"
#include "KyCrush.h"
#include "MessageBox.h"
#include "StagedUpdate.h"
#include "StartupGuards.h"

#include "ShutDownFilter.h"

#include "Paneforge/Util.h"
#include "common/MachineFile.h"
#include "common/MachinePicture.h"
#include "common/MachineTranslator.h"
#include "common/SendInfo.h"
#include "common/WriteLog.h"
#include "platform/Machine.h"
#include "platform/Windows.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <memory>

namespace {

const wchar_t kInstanceMutex[] = L"Global\\ORVANE Draviels 1.0";
const char kBuiltinStyle[] = "*{font-size:14px;font-family:\"Segoe UI\";}\r\n";

int RefuseWithoutRights()
{
    // The modal message comes first, so the user sees why the program stops before -2 is returned.
    CMessageBox box(MSGBOX_LOGO, nullptr, QString(), QString(), 3);
    box.SetText(QCoreApplication::translate("QuarnelMain", "You must run with administrator privileges."), QString());
    box.exec();
    WriteLogA("not admin and not autostart quit");
    return -2;
}

// Falls back to 800 by 472, or to the title bar's width with that height; e.g. an 800x472 page on
// a 1920x1080 screen moves to (560, 304).
void CentreOnScreen(CFixFrameBase& frame)
{
    const QScreen* screen = frame.screen();
    if (!screen)
        return;
    int width = 800;
    int height = 472;
    if (const QWidget* page = frame.GetPage()) {
        width = page->width();
        height = page->height();
    } else if (const QWidget* title = frame.GetTitleBar()) {
        width = title->width();
    }
    const QRect area = screen->geometry();
    frame.move((area.width() - width) / 2, (area.height() - height) / 2);
}

} // namespace

void InstallTranslation(QApplication& app)
{
    // Parented to the application, which keeps it once installed; a file that fails to load is
    // deleted and the program runs untranslated.
    auto* translator = new CMachineTranslator(&app);
    if (!translator->LoadFile(Util::getDravielsResFullPath(QStringLiteral("draviels_en.qm")))) {
        delete translator;
        return;
    }
    app.installTranslator(translator);
}

void ApplyProgramStyle(QApplication& app)
{
    QString style = QLatin1String(kBuiltinStyle);
    QByteArray sheet;
    // The file's rules follow the built-in font rule, and when the read fails only that rule is
    // applied.
    if (machine_file::ReadWhole(Util::getDravielsResFullPath(QStringLiteral("StyleSheet.css")),
                                machine_file::kLargestStyleSheet, sheet))
        style += QString::fromUtf8(sheet);
    app.setStyleSheet(style);
}

int QuarnelMain(int argc, char** argv)
{
    const std::wstring programFolder = GetProgramFolder();
    WaitWhileStartupLocked(programFolder);
    CoInitialize(nullptr);
    ApplyScaleFactor();
    // The relative icon path read below resolves against this folder.
    SetCurrentDirectoryW(programFolder.c_str());
    // Qt looks for its plug-ins by host path; the program folder is the layer's own place, not a name
    // of the machine's user.
    QCoreApplication::addLibraryPath(QString::fromStdString(platform::ProgramFolder()));
    // Installed before QApplication exists and kept alive for the whole run.
    CKyCrush crashFilter;
    crashFilter.Install();

    QApplication app(argc, argv);
    InstallTranslation(app);
    ApplyProgramStyle(app);
    app.setWindowIcon(ReadIcon(QStringLiteral("./res/icon.ico")));

    const SStartupWords words = ReadStartupWords(argc, argv);
    if (words.autostart)
        SendInfoEvent("Home", "Info_Start", nullptr, "Launch_Trigger");

    // A second start only ends: nothing in the program asks the running copy to come forward.
    switch (TakeInstanceMutex(kInstanceMutex)) {
    case EInstance::Alone:
        break;
    case EInstance::Running:
        WriteLogA("quarnel exist quit");
        return -1;
    case EInstance::Failed:
        // A mutex that cannot be made (a full disk) is no other copy: the program runs without it,
        // so that its junk clean-up can free the room it lacks.
        WriteLogA("quarnel instance mutex failed (error %d), running without it", static_cast<int>(GetLastError()));
        break;
    }
    // Reached only by a copy that holds the mutex or runs without one.
    FinishStagedUpdate(programFolder);
    // An autostart launch skips the rights check.
    if (!words.autostart && !IsRunAsAdmin())
        return RefuseWithoutRights();

    CShutDownFilter shutDownFilter;
    auto frame = std::make_unique<CFixFrameBase>(PAGE_HOME, nullptr);
    app.installNativeEventFilter(&shutDownFilter);
    CentreOnScreen(*frame);
    frame->StartMonitor(words.autostart, words.autoscan);
    frame->ShowMain(words.autostart);
    const int result = app.exec();
    WriteLogA("**************************************************************");
    // The frame is destroyed here, before the shut-down filter and the application leave scope.
    frame.reset();
    return result;
}
