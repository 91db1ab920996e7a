/*
 * Builds the home page: a base page on top, a dark bottom strip with a letter link and a
 * log-in/design button, and one modal tool frame for each id in kToolPages, kept in frames_ and
 * keyed by page id. Clicks on the base page and the strip reach ShowCustmsPage, which places the
 * matching frame and runs it with exec. The settings dialog reads its values from the scan manager
 * and writes changes back through the SetShow/SetCleanLv forwarders, so SetScanMgr must be called
 * before those do anything. The design button's visible text is the log-in state the page acts on.
 */
#include "FixHomePage.h"

#include "CleanupExports.h"
#include "FixFrameBase.h"
#include "FixPageId.h"
#include "HomeBasePage.h"
#include "Language.h"

#include "GarbageScanMgr.h"
#include "SetWidget.h"

#include "Paneforge/RoundedRectBase.h"
#include "Paneforge/Util.h"
#include "common/SendInfo.h"
#include "common/WindowPlace.h"
#include "common/WriteLog.h"
#include "platform/Windows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The tool frames, built in this order with the home page.
const int kToolPages[] = {PAGE_WRITE_PROTECTION, PAGE_WINDOWS_UPDATE, PAGE_FILE_SHOWING, PAGE_LOGIN,
                          PAGE_LETTER,           PAGE_SYSTEM_CLEANUP, PAGE_LARGE_FILE_CLEANUP};

// slotLoginActionClicked and slotLoginSig codes.
constexpr int kAccountChanged = 8;

// Treats the user as logged out when the local config has no account or its quit flag is non-zero;
// the title bar's menu uses the same test at start-up.
bool IsLoggedOut()
{
    S_LOCAL_CFG local;
    Util::getDravielsLocalCfgInfo(local);
    return local.strAccount.isEmpty() || local.iIsQuit != 0;
}

} // namespace

// The tool frames are built in InitUI, so every id in kToolPages has a frame once construction
// ends.
CFixHomePage::CFixHomePage(QWidget* parent) : CFixPageBase(PAGE_HOME, parent, 12, false, false, true, true)
{
    InitUI();
}

void CFixHomePage::InitUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    basePage_ = new CHomeBasePage(this);
    // Each base-page button passes its page id straight to ShowCustmsPage; an id with no frame
    // does nothing.
    connect(basePage_, SIGNAL(sigBtnClicked(int)), this, SLOT(ShowCustmsPage(int)));
    layout->addWidget(basePage_);
    layout->addWidget(BuildBottomStrip());

    setWidget_ = new CSetWidget(this);
    connect(setWidget_, &CSetWidget::sigShowAssit, this, &CFixHomePage::SetShowAssit);
    connect(setWidget_, &CSetWidget::sigShowClean, this, &CFixHomePage::SetShowClean);
    connect(setWidget_, &CSetWidget::sigLvChanged, this, &CFixHomePage::SetCleanLv);

    // CreateToolFrame ignores an id already in frames_, so a repeated entry would not make a
    // second frame.
    for (const int pageType : kToolPages)
        CreateToolFrame(pageType);
}

QWidget* CFixHomePage::BuildBottomStrip()
{
    auto* strip = new CRoundedRectBase(12, this, false, false, true, true);
    strip->setBrush(QColor(QStringLiteral("#1b1f28")));
    strip->setFixedSize(800, 48);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(40, 8, 16, 8);
    row->setSpacing(0);

    row->addWidget(new QLabel(Util::GetFormatString(tr("A Letter from Product Manager "),
                                                    GetLangFontFamily(FONT_NORMAL), QStringLiteral("#c6d6f0"), 14, 400),
                              strip));
    letterLink_ = new QPushButton(tr("Click here to read"), strip);
    letterLink_->setObjectName(QStringLiteral("ClickHereBtn"));
    // The page filters its own link's events to swap the cursor on hover; see eventFilter.
    letterLink_->installEventFilter(this);
    connect(letterLink_, SIGNAL(clicked()), this, SLOT(ShowLetterSlot()));
    row->addWidget(letterLink_);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The text chosen here is what slotLoginPress later compares against, so it must stay the same
    // tr string as there.
    designButton_ = new QPushButton(IsLoggedOut() ? tr("Design Quarnel") : tr("Start Designing"), strip);
    designButton_->setObjectName(QStringLiteral("DesignQuarnelBtn"));
    connect(designButton_, SIGNAL(clicked()), this, SLOT(slotLoginPress()));
    row->addWidget(designButton_);
    return strip;
}

void CFixHomePage::SetScanMgr(CGarbageScanMgr* scanMgr)
{
    // Stored without ownership; until it is set, OpenSettings shows the dialog's own defaults and
    // the three forwarders drop every change.
    scanMgr_ = scanMgr;
}

void CFixHomePage::CreateToolFrame(int pageType)
{
    if (frames_.contains(pageType))
        return;
    auto* frame = new CFixFrameBase(pageType, this);
    frames_.insert(pageType, frame);
    // Each case wires the new frame to what it reports to or listens for; a frame whose GetPage is
    // null gets no wiring, and ShowCustmsPage later refuses it.
    switch (pageType) {
    case PAGE_WRITE_PROTECTION:
    case PAGE_FILE_SHOWING:
        // Driver updates come from the frame holding this page, and only when that parent is a
        // CFixFrameBase.
        if (auto* home = qobject_cast<CFixFrameBase*>(parentWidget()))
            connect(home, SIGNAL(sigUpdateDrivers()), frame, SLOT(slotUpdateDrivers()));
        break;
    case PAGE_LOGIN:
        if (QWidget* login = frame->GetPage()) {
            connect(login, SIGNAL(sigLogin(int)), this, SLOT(slotLoginSig(int)));
            connect(this, SIGNAL(RestoreLoginPage()), login, SLOT(slotRestoreLoginPage()));
        }
        break;
    case PAGE_SYSTEM_CLEANUP:
        // Finished work on the system clean-up's page 2 refreshes the home disk figures; the
        // export is moved to that page at once so it is ready when first shown.
        if (IExportWidget* cleanup = GetSysCleanExport(); cleanup && frame->GetPage()) {
            if (QWidget* scan = cleanup->GetPage(2))
                connect(scan, "2WorkStart(bool )", this, SLOT(slotUpdateHomeDisk(bool)));
            cleanup->Navigate(2, true);
        }
        break;
    case PAGE_LARGE_FILE_CLEANUP:
        if (IExportWidget* cleanup = GetLargeFileExport(); cleanup && frame->GetPage()) {
            // Only page 3 is watched here; ShowCustmsPage navigates the export to it each time the
            // large-file tool opens.
            if (QWidget* choice = cleanup->GetPage(3))
                connect(choice, "2WorkStart(bool )", this, SLOT(slotUpdateHomeDisk(bool)));
        }
        break;
    default:
        break;
    }
}

void CFixHomePage::RequestScan()
{
    // The flag is read and cleared by ShowCustmsPage, which asks the export to scan once the frame
    // is placed.
    pendingScan_ = true;
    ShowCustmsPage(PAGE_SYSTEM_CLEANUP);
}

void CFixHomePage::RequestClean()
{
    pendingClean_ = true;
    ShowCustmsPage(PAGE_SYSTEM_CLEANUP);
}

void CFixHomePage::PlaceToolFrame(int pageType, CFixFrameBase* frame) const
{
    // The log-in and letter frames sit at a fixed offset from this page; others are centred on the
    // screen by this page's size, e.g. a 1920-wide screen and an 800-wide page give x = 560.
    if (pageType == PAGE_LOGIN || pageType == PAGE_LETTER) {
        frame->move(ScreenPoint(this, QPoint(80, 0)));
        return;
    }
    const QScreen* holder = screen();
    // With no screen the rectangle is empty, so the frame moves to minus half the page size on
    // each axis.
    const QRect area = holder ? holder->geometry() : QRect();
    frame->move((area.width() - width()) / 2, (area.height() - height()) / 2);
}

// Returns the frame's exec result, or 0 when the id has no frame or its page could not be made; an
// id with no frame leaves the pending flags as they are.
int CFixHomePage::ShowCustmsPage(int iPageId)
{
    CFixFrameBase* frame = frames_.value(iPageId);
    if (!frame)
        return 0;
    if (!frame->GetPage()) {
        // A clean-up tool whose library or export is missing stays off; the program has no message
        // for it, the log says why.
        pendingScan_ = pendingClean_ = false;
        if (iPageId == PAGE_SYSTEM_CLEANUP || iPageId == PAGE_LARGE_FILE_CLEANUP)
            WriteLog(L"clean-up tool %d is off: its export object was not made", iPageId);
        return 0;
    }
    if (iPageId == PAGE_LARGE_FILE_CLEANUP)
        GetLargeFileExport()->Navigate(3, false);
    PlaceToolFrame(iPageId, frame);
    // A pending clean takes priority over a pending scan when both were requested.
    if (iPageId == PAGE_SYSTEM_CLEANUP) {
        if (pendingClean_)
            GetSysCleanExport()->CleanLater();
        else if (pendingScan_)
            GetSysCleanExport()->ScanLater(false);
    }
    // Cleared before the modal run so a later plain open of the same tool does not repeat the
    // request.
    pendingScan_ = pendingClean_ = false;
    return frame->exec();
}

void CFixHomePage::OpenSettings()
{
    if (!setWidget_)
        return;
    // The manager's current values and which sections are enabled are copied in before each
    // showing, so the dialog reflects the latest state.
    if (scanMgr_) {
        setWidget_->SetShowAssit(scanMgr_->GetShowAssit());
        setWidget_->SetShowClean(scanMgr_->GetShowClean());
        setWidget_->SetCleanLv(scanMgr_->GetCleanLv());
        setWidget_->SetLvTextList(scanMgr_->GetLvTextList());
        setWidget_->SetAssitVisible(scanMgr_->GetEnableAssit());
        setWidget_->SetCleanVisible(scanMgr_->GetEnableScan());
    }
    setWidget_->move(ScreenPoint(this, QPoint(80, -10)));
    setWidget_->exec();
}

void CFixHomePage::SetShowAssit(bool show)
{
    if (scanMgr_)
        scanMgr_->SetShowAssit(show);
}

void CFixHomePage::SetShowClean(bool show)
{
    if (scanMgr_)
        scanMgr_->SetShowClean(show);
}

void CFixHomePage::SetCleanLv(int lv)
{
    if (scanMgr_)
        scanMgr_->SetCleanLv(lv);
}

void CFixHomePage::slotLoginPress()
{
    if (!designButton_)
        return;
    // This runs as a slot from the button or directly from slotLoginActionClicked; only a real
    // click is counted as an event.
    const bool byButton = sender() == designButton_;
    // The branch rests on the button's visible text, which slotLoginSig and slotLoginActionClicked
    // switch.
    if (designButton_->text() == tr("Design Quarnel")) {
        // The log-in page is reset before its frame opens.
        emit RestoreLoginPage();
        if (byButton)
            SendInfoEvent("Home", "Click_Login", nullptr, nullptr);
        ShowCustmsPage(PAGE_LOGIN);
    } else if (designButton_->text() == tr("Start Designing")) {
        if (byButton)
            SendInfoEvent("Home", "Click_Design", nullptr, nullptr);
        S_NETWORK_CFG network;
        Util::getDravielsNetworkCfgInfo(network);
        // a web address only, through the layer, which starts the desktop's handler as the
        // machine's user even when elevated
        if (!network.strWebsite.isEmpty())
            ShellExecuteW(nullptr, L"open",
                          QUrl(network.strWebsite, QUrl::TolerantMode).toString(QUrl::FullyEncoded).toStdWString().c_str(),
                          nullptr, nullptr, SW_SHOWNORMAL);
    }
}

// Code 8 from the log-in page means the account is now logged in, so the button offers designing;
// other codes are ignored.
void CFixHomePage::slotLoginSig(int state)
{
    if (state == kAccountChanged && designButton_)
        designButton_->setText(tr("Start Designing"));
}

// PAGE_LOGIN acts like pressing the button but sends no click event; code 8 returns the button to
// the logged-out text.
void CFixHomePage::slotLoginActionClicked(int action)
{
    if (!designButton_)
        return;
    if (action == PAGE_LOGIN)
        slotLoginPress();
    else if (action == kAccountChanged)
        designButton_->setText(tr("Design Quarnel"));
}

void CFixHomePage::ShowLetterSlot()
{
    SendInfoEvent("Home", "Click_Clicktoview", nullptr, nullptr);
    ShowCustmsPage(PAGE_LETTER);
}

void CFixHomePage::slotUpdateHomeDisk(bool working)
{
    // Work starting (true) changes nothing; partition figures refresh only once a clean-up reports
    // it has stopped.
    if (basePage_ && !working)
        basePage_->UpdateSysPartInfo();
}

bool CFixHomePage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter pushes a pointing-hand override and Leave pops it, so each hover adds and removes
    // exactly one cursor; every event still goes on to the base filter.
    if (watched == letterLink_) {
        if (event->type() == QEvent::Enter)
            QApplication::setOverrideCursor(Qt::PointingHandCursor);
        else if (event->type() == QEvent::Leave)
            QApplication::restoreOverrideCursor();
    }
    return CFixPageBase::eventFilter(watched, event);
}
