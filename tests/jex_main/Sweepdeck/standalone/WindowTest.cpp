// The stand-alone window with its pages, the home page and the settings dialog.

#include "StandaloneFixture.h"
#include "jex_main/Sweepdeck/kit/KitButtons.h"

#include "diskopt/DiskOptPage.h"
#include "export/IExportWidget.h"
#include "junk/CleanupTreeList.h"
#include "junk/DetailPage.h"
#include "junk/SelectScanPage.h"
#include "kit/AppStyleSheet.h"
#include "kit/CheckBox.h"
#include "kit/HomeLargeBtn.h"
#include "kit/IndexBtn.h"
#include "kit/FuncBtn.h"
#include "kit/MsgBox.h"
#include "kit/PageTitle.h"
#include "kit/ResPath.h"
#include "kit/ResPicture.h"
#include "largefile/DiskWidget.h"
#include "largefile/LFListView.h"
#include "services/UIPublic.h"
#include "standalone/HomePage.h"
#include "standalone/Host.h"
#include "standalone/MainWindow.h"
#include "standalone/SettingsDlg.h"
#include "standalone/TrayTipDlg.h"
#include "wizard/PageWizard.h"

#include "platform/Desktop.h"
#include "platform/ui/WindowRecords.h"
#include "platform/win/Sync.h"
#include "platform/win/WindowManager.h"
#include "support/ColourContrast.h"
#include "support/UsageEvents.h"
#include "support/QuarnelLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <filesystem>
#include <limits>

#include <unistd.h>

namespace standalone_test {
namespace {

class WindowTest : public StandaloneTest {
protected:
    void SetUp() override
    {
        MakeMachine(50);
        // Each test runs on a fresh machine with the engines loaded.
        LoadEngines();
    }
};

// CurrentPageId reads the wizard's page at -1, which these tests use as the current page. It
// returns -1 when that page is not a CPage.
int CurrentPageId(CMainWindow& window)
{
    auto* page = qobject_cast<CPage*>(window.Wizard()->GetPage(-1));
    return page ? page->GetPageId() : -1;
}

TEST_F(WindowTest, HoldsTheFivePagesAndShowsOnlyValidPageNumbers)
{
    CMainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("System Cleanup"));
    for (int id = 1; id <= 5; ++id)
        EXPECT_NE(window.Wizard()->GetPage(id), nullptr) << id;
    EXPECT_EQ(CurrentPageId(window), 1);
    window.ShowPage(3);
    EXPECT_EQ(CurrentPageId(window), 3);
    // Page 9 does not exist, so the request is ignored and page 3 stays current.
    window.ShowPage(9);
    EXPECT_EQ(CurrentPageId(window), 3);
    window.ShowAll();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(qobject_cast<CPage*>(window.Wizard()->GetPage(5))->IsShown());
    auto* disk = qobject_cast<CDiskOptPage*>(window.Wizard()->GetPage(5));
    ASSERT_NE(disk, nullptr);
    // The disk page's model has two rows, filled from the volumes of the temporary machine.
    EXPECT_EQ(disk->Data()->rowCount(), 2) << "the volume lister reached the disk page";
}

bool NamesAnUnreadablePicture(const std::wstring& message)
{
    // This matches the text that the log uses for a picture it cannot read.
    return message.find(L"picture cannot be loaded") != std::wstring::npos;
}

// Counts the times a widget is hidden.
class CHides : public QObject {
public:
    // The filter is installed on construction, so every later hide of the widget is counted.
    explicit CHides(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++count;
        // Returning false lets the Hide event go on to the widget.
        return false;
    }
};

TEST_F(WindowTest, ShowingKeepsTheWindowsPublishedHandleAndNeverHidesAShownWindow)
{
    CMainWindow window;
    window.ShowAll();
    const Qt::WindowFlags flags = window.windowFlags();
    // The window is found by its title, as another process would find it.
    const HWND handle = FindWindowW(nullptr, L"System Cleanup");
    ASSERT_NE(handle, nullptr);
    CHides hides(&window);
    // In each round only the explicit hide() hides the window. ShowAll on a window that is already
    // shown must not hide it again, so four rounds give four hides.
    for (int round = 0; round < 4; ++round) {
        window.ShowAll();
        window.hide();
        window.ShowAll();
        EXPECT_EQ(FindWindowW(nullptr, L"System Cleanup"), handle) << "round " << round;
    }
    EXPECT_EQ(hides.count, 4) << "a shown window is brought to the top, never hidden and shown again";
    EXPECT_EQ(window.windowFlags(), flags);
    int records = 0;
    // Among the published windows, this process must have exactly one record with the window's
    // title, despite the repeated showing.
    for (const platform::WindowRecord& record : platform::PublishedWindows())
        if (record.pid == getpid() && record.title == L"System Cleanup")
            ++records;
    EXPECT_EQ(records, 1) << "one record for the window's whole life";
}

using testing_support::Contrast;

// The darkest pixel of the check box's text, right of its picture, on the dialog as it draws
// itself.
QColor CheckBoxInk(QWidget* dialog, const CCheckBox* box)
{
    const QImage image = dialog->grab().toImage();
    // The text starts 5 pixels right of the check-box picture. For a picture 16 pixels wide, the
    // scan begins at x 21 of the box.
    const int textLeft = ResPicture(QStringLiteral("checkbox.png")).width() + 5;
    const QRect text(box->mapTo(dialog, QPoint(textLeft, 0)), QSize(box->width() - textLeft, box->height()));
    // The search starts at white and keeps the pixel with the lowest lightness, so a box with no
    // darker pixel returns white.
    QColor ink = Qt::white;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            if (image.pixelColor(x, y).lightness() < ink.lightness())
                ink = image.pixelColor(x, y);
    return ink;
}

TEST_F(WindowTest, CheckBoxTextsAreDarkOnTheWhiteSettingsDialogAndTrayTip)
{
    // The program's look, read from the program folder as the program reads it.
    EXPECT_EQ(GetAppDirPath() + QStringLiteral("\\res\\Jex\\checkbox.png"),
              GetResPath(QStringLiteral("checkbox.png"), QStringLiteral("res")));
    // The style sheet is read from the program folder, as the program reads it.
    const QString sheet = ReadAppStyleSheet(GetAppDirPath());
    ASSERT_FALSE(sheet.isEmpty());
    qApp->setStyleSheet(sheet);
    CSettingsDlg settings(QStringLiteral("Settings"), nullptr);
    // 400 << 20 is 400 MiB, which is 419430400 bytes.
    CTrayTipDlg junkTip(static_cast<quint64>(400) << 20);
    for (QDialog* dialog : {static_cast<QDialog*>(&settings), static_cast<QDialog*>(&junkTip)}) {
        dialog->show();
        auto* box = dialog->findChild<CCheckBox*>();
        ASSERT_NE(box, nullptr);
        const QColor ink = CheckBoxInk(dialog, box);
        // The contrast ratio against white must be at least 7.
        EXPECT_GE(Contrast(ink, Qt::white), 7.0) << dialog->metaObject()->className() << ": " << ink.name().toStdString();
        dialog->hide();
    }
    // The application-wide style sheet is cleared, so later tests draw without it.
    qApp->setStyleSheet(QString());
}

// The strongest contrast any pixel of the area has against the area's first pixel, its background.
double InkContrast(const QImage& image, const QRect& area)
{
    const QColor background = image.pixelColor(area.topLeft());
    // The search starts at 1, the ratio of a colour to itself, so an area of one colour scores 1.
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, Contrast(image.pixelColor(x, y), background));
    return strongest;
}

TEST_F(WindowTest, TheHomePagesCaptionsDescriptionAndTitleReadOnTheWindow)
{
    const QString sheet = ReadAppStyleSheet(GetAppDirPath());
    ASSERT_FALSE(sheet.isEmpty());
    qApp->setStyleSheet(sheet);
    CMainWindow window;
    window.ShowAll();
    auto* home = qobject_cast<CHomePage*>(window.Wizard()->GetPage(1));
    ASSERT_NE(home, nullptr);
    QEvent enter(QEvent::Enter);
    // Hovering over the third button gives the description label text to measure.
    QApplication::sendEvent(home->ToolButton(2), &enter);
    const QImage image = window.grab().toImage();
    // The caption band starts 60 pixels below the button's icon height. It is 40 pixels high and
    // inset one pixel from each side of the button.
    const int captionTop = ResPicture(QStringLiteral("icon_garbage.png")).height() + 60;
    for (int entry = 0; entry < 3; ++entry) {
        const CHomeLargeBtn* button = home->ToolButton(entry);
        const QRect caption(button->mapTo(&window, QPoint(1, captionTop)), QSize(button->width() - 2, 40));
        EXPECT_GE(InkContrast(image, caption), 4.5) << "caption " << entry;
    }
    const QLabel* description = home->DescriptionLabel();
    ASSERT_FALSE(description->text().isEmpty());
    EXPECT_GE(InkContrast(image, QRect(description->mapTo(&window, QPoint(0, 0)), description->size())), 4.5);
    const QLabel* title = window.findChild<QLabel*>(QStringLiteral("CFrameTitle_textTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_GE(InkContrast(image, QRect(title->mapTo(&window, QPoint(0, 0)), title->size())), 4.5);
    qApp->setStyleSheet(QString());
}

TEST_F(WindowTest, EveryPageOfTheWindowAndOfBothExportsFindsItsPictures)
{
    // The log names a picture that cannot be read: the check below would see one.
    EXPECT_TRUE(LoadPicture(GetResPath(QStringLiteral("no_such_picture.png"), QStringLiteral("res"))).isNull());
    const auto unreadable = [] {
        std::vector<std::wstring> found;
        for (const std::wstring& message : testing_support::QuarnelLogMessages())
            if (NamesAnUnreadablePicture(message))
                found.push_back(message);
        return found;
    };
    ASSERT_EQ(unreadable().size(), 1u);

    CMainWindow window;
    window.ShowAll();
    for (int id = 1; id <= 5; ++id) {
        window.ShowPage(id);
        // Grabbing a page paints it, which loads every picture it draws.
        window.Wizard()->GetPage(id)->grab();
    }
    auto* home = window.Wizard()->GetPage(1);
    ASSERT_NE(home->findChild<CPageTitle*>(), nullptr);
    EXPECT_EQ(home->findChild<CPageTitle*>()->height(), 50);
    CSettingsDlg settings(QStringLiteral("Settings"), &window);
    settings.grab();

    QWidget host;
    host.resize(800, 520);
    // Both export widgets are kept for the whole run. Only the pages 2, 3 and 4 that each one has
    // are painted.
    for (IExportWidget* exported : {junk_test::KeptForTheRun(BuildSysCleanExportWgt(&host)),
                                    junk_test::KeptForTheRun(BuildLargeFileExportWgt(&host))}) {
        ASSERT_NE(exported, nullptr);
        for (int id : {2, 3, 4})
            if (QWidget* page = exported->GetPage(id))
                page->grab();
    }
    // Any unreadable-picture line other than the deliberate one fails the test.
    for (const std::wstring& line : unreadable())
        if (line.find(L"no_such_picture.png") == std::wstring::npos)
            ADD_FAILURE() << QString::fromStdWString(line).toStdString();
}

using kit_test::FindButton;

// Shown at the size the window takes on a desktop's screen: Qt bounds a new window to two thirds
// of its screen, and the offscreen screen of tests is too low for the window's whole height.
void ShowAtDesktopSize(CMainWindow& window)
{
    window.ShowAll();
    // expandedTo only grows the window, up to its minimum size hint, and never shrinks it.
    window.resize(window.size().expandedTo(window.minimumSizeHint()));
}

// At the window's own size the large-file result page shows its instruction in all the lines it
// needs, and its confirmation opens inside the window (its offset was made for a wider frame).
TEST_F(WindowTest, TheResultPageFitsTheWindowItsInstructionWholeAndItsConfirmationInside)
{
    // The test places one file of 30 << 20 bytes (30 MiB) on the machine; the list below must show
    // exactly one row.
    std::filesystem::resize_file(machine.WriteFile("data/Films/holiday.mkv", ""), 30 << 20);
    CMainWindow window;
    ShowAtDesktopSize(window);
    window.ShowPage(3);
    QWidget* drives = window.Wizard()->GetPage(3);
    // Every tile of type 3 is clicked before the first function button starts the search.
    for (CDiskWidget* tile : drives->findChildren<CDiskWidget*>())
        if (tile->GetType() == 3)
            QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(FindButton<CFuncBtn>(drives, 0), Qt::LeftButton);
    ASSERT_EQ(CurrentPageId(window), 4);

    QWidget* results = window.Wizard()->GetPage(4);
    auto* header = results->findChild<CPageTitle*>();
    ASSERT_NE(header, nullptr);
    QLabel* instruction = nullptr;
    // The instruction is the header's label whose text is the page title.
    for (QLabel* label : header->findChildren<QLabel*>())
        if (label->text() == header->GetTitleInfo().title)
            instruction = label;
    ASSERT_NE(instruction, nullptr);
    ASSERT_TRUE(instruction->text().contains(QStringLiteral("Please only choose the file")));
    const auto needed = [&] { return instruction->heightForWidth(instruction->width()); };
    // More height at the current width than at a width of 10000 means the text wraps.
    EXPECT_GT(needed(), instruction->heightForWidth(10000)) << "the instruction takes two lines at this width";
    // The layout grows the label only later, so the height is polled until it is enough.
    EXPECT_TRUE(QTest::qWaitFor([&] { return instruction->height() >= needed(); }))
        << instruction->height() << " of " << needed();

    auto* view = results->findChild<CLFListView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 1);
    // A click on the row's second column selects the listed file.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    QRect box;
    // Clicking the button below runs the confirmation modally and blocks there. A timer polling
    // every 20 ms finds the modal box, records its frame and closes it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<CMsgBox*>(QApplication::activeModalWidget())) {
            box = shown->frameGeometry();
            shown->done(CMsgBox::kClosed);
        }
    });
    answer.start(20);
    QTest::mouseClick(FindButton<CFuncBtn>(results, 0), Qt::LeftButton);
    ASSERT_FALSE(box.isNull()) << "the confirmation came up";
    EXPECT_TRUE(window.frameGeometry().contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << " in " << window.width();
}

// The junk page's Details dialog, placed for the main program's wider frame, opens inside this
// window as the confirmations do.
TEST_F(WindowTest, TheJunkDetailsOpenInsideTheWindow)
{
    CMainWindow window;
    ShowAtDesktopSize(window);
    window.ShowPage(2);
    auto* page = qobject_cast<CSelectScanPage*>(window.Wizard()->GetPage(2));
    ASSERT_NE(page, nullptr);
    page->StartScan();
    QTreeWidgetItem* prefetch = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        // While the scan is busy the loop body does not run, so prefetch stays null and WaitUntil
        // tries again.
        for (QTreeWidgetItemIterator it(page->Tree()); *it && !page->IsBusy(); ++it)
            if ((*it)->text(0) == QLatin1String("Prefetch files"))
                prefetch = *it;
        return prefetch != nullptr;
    }));
    QRect dialog;
    QTimer answer;
    // The details dialog also runs modally, so the same timer approach records its frame and
    // closes it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<CDetailPage*>(QApplication::activeModalWidget())) {
            dialog = shown->frameGeometry();
            shown->done(0);
        }
    });
    answer.start(20);
    // Emitting the tree's detail signal opens the dialog for the prefetch item.
    emit page->Tree()->detail(prefetch);
    ASSERT_FALSE(dialog.isNull()) << "the details came up";
    EXPECT_TRUE(window.frameGeometry().contains(dialog))
        << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height() << " in " << window.width();
}

// The dark pages round their bottom corners for the main program's dark frame: in this window the
// corners show the page's own colour, and the home page keeps its white.
TEST_F(WindowTest, TheDarkPagesCornersShowThePagesColourAndTheHomePageStaysWhite)
{
    CMainWindow window;
    ShowAtDesktopSize(window);
    // Page 1 comes last, so the home-page check below sees the window on the home page.
    for (int id : {2, 3, 1}) {
        window.ShowPage(id);
        const QImage image = window.grab().toImage();
        const int bottom = image.height() - 1;
        for (const int x : {0, image.width() - 1}) {
            // The middle of the corner's rounding, well inside the page's own paint.
            const QColor inside = image.pixelColor(x == 0 ? 12 : image.width() - 13, bottom - 12);
            EXPECT_EQ(image.pixelColor(x, bottom).name().toStdString(), inside.name().toStdString())
                << "page " << id << ", x " << x;
        }
        // On the home page the bottom-left corner must be pure white.
        if (id == 1)
            EXPECT_EQ(image.pixelColor(0, bottom), QColor(Qt::white));
    }
}

// No window manager frames a dialog on the offscreen desktop, as on a bare X server: the white
// dialog draws its own edge, lest it melt into the white home page below it.
TEST_F(WindowTest, WithoutAWindowManagerTheSettingsDialogShowsItsEdge)
{
    // This is a precondition: the offscreen desktop runs no window manager.
    ASSERT_FALSE(platform::DesktopWindowManagement().runs);
    CSettingsDlg settings(QStringLiteral("Settings"), nullptr);
    settings.show();
    const QImage image = settings.grab().toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_GE(Contrast(image.pixelColor(corner), Qt::white), 2.0) << corner.x() << "," << corner.y();
    EXPECT_EQ(image.pixelColor(image.width() / 2, 3), QColor(Qt::white)) << "white within its edge";
}

TEST_F(WindowTest, ClosingPutsAwayAfterATrayOpenAndEndsAfterANormalStart)
{
    CMainWindow window;
    window.SetApplication(qobject_cast<QApplication*>(QCoreApplication::instance()));
    // A tray probe that reports a tray makes a close after a tray open hide the window.
    window.SetTrayProbe([] { return true; });
    window.onIconTrayActivate(0);
    EXPECT_TRUE(window.HidesOnClose());
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());

    // Where the desktop has no tray, nothing would lead back to a hidden window: it is minimised.
    window.SetTrayProbe([] { return false; });
    window.onIconTrayActivate(0);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowState(), Qt::WindowMinimized);

    CMainWindow normal;
    normal.SetApplication(qobject_cast<QApplication*>(QCoreApplication::instance()));
    normal.ShowAll();
    // The close is queued to run inside exec. The 3000 ms fallback exits with 7, so a close that
    // does not end the application fails instead of hanging.
    QTimer::singleShot(0, &normal, &QWidget::close);
    QTimer::singleShot(3000, &normal, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(WindowTest, AStaleQuitNeverEndsANewRunButAQuitFromAnUninstallerDoes)
{
    // A quit set by an earlier run whose event is still held somewhere.
    HANDLE leftover = HostCreateNamedObject(L"Global\\__orvane_jex_quit__", true);
    // The leftover event is set before the new run creates its own quit event.
    SetEvent(leftover);
    HostCreateQuitEvent(true);
    CMainWindow window;
    window.SetApplication(qobject_cast<QApplication*>(QCoreApplication::instance()));
    // Exiting with 7 from the timer shows that nothing else ended the loop in those 400 ms.
    QTimer::singleShot(400, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);

    // A fresh quit signal ends the loop with 0 well before the 3000 ms fallback.
    EXPECT_TRUE(HostSignalQuit());
    QTimer::singleShot(3000, &window, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    CloseHandle(leftover);
}

TEST_F(WindowTest, AnotherCopysRequestsAndAPaintWhileHiddenReachTheWindow)
{
    CMainWindow window;
    window.SetApplication(qobject_cast<QApplication*>(QCoreApplication::instance()));
    std::vector<int> restarts;
    // The restarter records the page that each restart asks for, instead of starting anything.
    window.Tray().SetRestarter([&](int page) { restarts.push_back(page); });
    // Shown and hidden, as in the background mode: known by its title from then on.
    window.showMinimized();
    window.hide();
    window.StartCheck(600, 300);
    // The handle found once serves for the window's whole life, shown or hidden.
    const HWND handle = FindWindowW(nullptr, L"System Cleanup");
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(IsWindowVisible(handle));

    // A paint message wakes the hidden window: the tray goes and its check stops.
    SendMessageW(handle, WM_PAINT, 0, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.Tray().isVisible());
    EXPECT_TRUE(window.Tray().IsStopped());
    EXPECT_FALSE(window.Tray().IsCounting());
    EXPECT_FALSE(window.HidesOnClose());

    window.hide();
    EXPECT_EQ(HostSendCopyRequest(handle, CopyShow), TRUE);
    EXPECT_TRUE(window.isVisible());
    // An open request restarts on page 1.
    EXPECT_EQ(HostSendCopyRequest(handle, CopyOpen), TRUE);
    EXPECT_EQ(restarts, std::vector<int>{1});
    // The quit request is sent from inside the running loop, because handling it ends that loop
    // with 0. The 10000 ms fallback would return 7.
    QTimer::singleShot(0, [handle] { HostSendCopyRequest(handle, CopyQuit); });
    QTimer::singleShot(10000, &window, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(WindowTest, ACopyOfDataToTheTipAsksForTheHomePage)
{
    CTrayTipDlg tip(static_cast<quint64>(400) << 20);
    QSignalSpy cleanup(&tip, &CTrayTipDlg::showCleanup);
    tip.show();
    // The tip's window is found by the title it shows.
    HWND handle = FindWindowW(nullptr, L"Orvane Zelmar");
    ASSERT_NE(handle, nullptr);
    BYTE byte = 0;
    // The message carries a single zero byte with dwData 0.
    COPYDATASTRUCT data {0, 1, &byte};
    SendMessageW(handle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    ASSERT_EQ(cleanup.count(), 1);
    // The signal carries page 1.
    EXPECT_EQ(cleanup[0][0].toInt(), 1);
}

TEST_F(WindowTest, TheBackgroundCheckWaitsForAnyNumberOfMinutes)
{
    // Minutes whose milliseconds no int holds, and a threshold beyond what 64 bits count.
    for (const int minutes : {35792, 1000000, std::numeric_limits<int>::max()}) {
        CMainWindow window;
        window.StartCheck(minutes, 1e300);
        // A single tick must not end a wait this long.
        window.Tray().onTimeOut();
        EXPECT_TRUE(window.Tray().IsCounting()) << minutes << " minutes are not over at the first tick";
        EXPECT_EQ(window.Tray().ThresholdBytes(), std::numeric_limits<quint64>::max());
    }
}

TEST_F(WindowTest, TheHomePageDescribesTheToolUnderTheMouseAndNavigatesToIt)
{
    CHomePage page;
    page.resize(690, 472);
    page.show();
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page.ToolButton(0), &enter);
    EXPECT_EQ(page.DescriptionLabel()->text(),
              QStringLiteral("Delete junk files to save disk space and improve your computer performance."));
    // Leaving a button clears the description.
    QApplication::sendEvent(page.ToolButton(0), &leave);
    QApplication::sendEvent(page.ToolButton(1), &enter);
    EXPECT_EQ(page.DescriptionLabel()->text(),
              QStringLiteral("Locate large files on your hard disk and delete/move them."));
    QApplication::sendEvent(page.ToolButton(1), &leave);
    EXPECT_TRUE(page.DescriptionLabel()->text().isEmpty());

    QSignalSpy navigate(&page, &CPage::navigate);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(page.ToolButton(i), Qt::LeftButton);
    ASSERT_EQ(navigate.count(), 3);
    // The three buttons navigate to pages 2, 3 and 5 in turn.
    EXPECT_EQ(navigate[0][0].toInt(), 2);
    EXPECT_EQ(navigate[1][0].toInt(), 3);
    EXPECT_EQ(navigate[2][0].toInt(), 5);
}

TEST_F(WindowTest, TheHomePageReportsBeingLeftUnusedOnceAndOnlyWhenShownAndUnused)
{
    const auto reports = [] { return testing_support::InfoDataReports("Clean_Home_NoOperation"); };
    struct Case {
        bool shown;
        bool used;
        size_t reports;
    };
    for (const Case& test : {Case{true, false, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        const size_t before = reports();
        {
            CHomePage page;
            page.SetShown(test.shown);
            if (test.used)
                QTest::mouseClick(page.ToolButton(1), Qt::LeftButton);
        }
        EXPECT_EQ(reports() - before, test.reports) << "shown " << test.shown << ", used " << test.used;
    }
}

// Runs the dialog, lets act change it while it is open, and returns its result.
int RunSettings(const std::function<void(CSettingsDlg&)>& act)
{
    CSettingsDlg dialog(QStringLiteral("Settings"), nullptr);
    // The action is queued, so it runs once Exec's loop is running. Tying it to the dialog keeps
    // it from running after the dialog is gone.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    return dialog.Exec();
}

CIndexBtn* Button(CSettingsDlg& dialog, int id)
{
    // The button with the given id is returned, or nullptr when there is none.
    for (CIndexBtn* button : dialog.findChildren<CIndexBtn*>())
        if (button->GetId() == id)
            return button;
    return nullptr;
}

TEST_F(WindowTest, TheSettingsDialogSwitchesTheAutostartEntryOnlyOnSave)
{
    ASSERT_FALSE(CUIPublic::IsAutoRun());
    EXPECT_EQ(RunSettings([](CSettingsDlg& dialog) {
                  EXPECT_EQ(dialog.CheckBox()->checkState(), Qt::Unchecked);
                  dialog.CheckBox()->setChecked(true);
                  // Cancel leaves autostart off, whatever the box was set to.
                  QTest::mouseClick(Button(dialog, CSettingsDlg::Cancelled), Qt::LeftButton);
              }),
              CSettingsDlg::Cancelled);
    EXPECT_FALSE(CUIPublic::IsAutoRun());

    EXPECT_EQ(RunSettings([](CSettingsDlg& dialog) {
                  dialog.CheckBox()->setChecked(true);
                  QTest::mouseClick(Button(dialog, CSettingsDlg::Saved), Qt::LeftButton);
              }),
              CSettingsDlg::Saved);
    EXPECT_TRUE(CUIPublic::IsAutoRun());

    // Escape and the close box are Cancel, whatever the box says.
    EXPECT_EQ(RunSettings([](CSettingsDlg& dialog) {
                  EXPECT_EQ(dialog.CheckBox()->checkState(), Qt::Checked);
                  dialog.CheckBox()->setChecked(false);
                  QTest::keyClick(&dialog, Qt::Key_Escape);
              }),
              CSettingsDlg::Cancelled);
    EXPECT_EQ(RunSettings([](CSettingsDlg& dialog) {
                  dialog.CheckBox()->setChecked(false);
                  dialog.close();
              }),
              CSettingsDlg::Cancelled);
    EXPECT_TRUE(CUIPublic::IsAutoRun());

    EXPECT_EQ(RunSettings([](CSettingsDlg& dialog) {
                  dialog.CheckBox()->setChecked(false);
                  QTest::mouseClick(Button(dialog, CSettingsDlg::Saved), Qt::LeftButton);
              }),
              CSettingsDlg::Saved);
    EXPECT_FALSE(CUIPublic::IsAutoRun());

    // Each saved change, and only a change, is reported with monitoring now on (1) or off (0).
    const std::vector<std::string> changes = testing_support::StatisticsCalls("_SetActionData");
    // Only the two saves that changed the setting are reported. The ", 0, 1, 0)" call is for on,
    // then ", 0, 0, 0)" for off.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NE(changes[0].find(", 0, 1, 0)"), std::string::npos) << changes[0];
    EXPECT_NE(changes[1].find(", 0, 0, 0)"), std::string::npos) << changes[1];
}

} // namespace
} // namespace standalone_test
