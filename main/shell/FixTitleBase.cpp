/*
 * Builds the title bar of the home and tool frames: a left half with logo and title and a right
 * half with message, menu, back, minimise, maximise and close buttons, sized and painted by style
 * 1 to 7. Button clicks become SigTitleBtnClicked codes or close the parent window, and the menu
 * routes Settings, update checks, About and log-in/out. The log-in state lives in the fourth menu
 * entry's text, switched by slotLoginSig and read by slotActionLogin. Pressing and dragging the
 * bar moves the parent window, and the static autostart helpers write and read a value under the
 * machine-wide Run key.
 */
#include "FixTitleBase.h"

#include "DrawPushButton.h"
#include "FixPageId.h"
#include "Language.h"
#include "MessageBox.h"
#include "MsgCenter.h"
#include "ProcessObjects.h"
#include "UpdateCheck.h"

#include "Paneforge/BPMenu.h"
#include "Paneforge/RoundedRectBase.h"
#include "Paneforge/Util.h"
#include "common/MachinePicture.h"
#include "common/SendInfo.h"
#include "common/VisibleOnChange.h"
#include "common/WindowPlace.h"
#include "common/WriteLog.h"
#include "platform/Windows.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>

#include <cwchar>
#include <iterator>
#include <optional>

namespace {

// Machine-wide Run key, so opening it for writing needs administrator rights; SetAutoLaunch
// returns quietly when the open fails.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kAutoLaunchValue[] = L"Orvane Draviel";
// UserMgt and slotLoginSig codes: the log-in page is asked for, or the account changed (logged out
// through UserMgt, logged in through slotLoginSig).
constexpr int kLoginPage = PAGE_LOGIN;
constexpr int kAccountChanged = 8;
// The value's buffer: 260 wide characters, the text and its terminator included.
constexpr size_t kAutoLaunchChars = MAX_PATH;

// Fixed sizes and fill of the two halves for one style.
struct StyleLook {
    int height;
    int leftWidth;
    int rightWidth;
    const char* fill; // null: translucent halves
};

// The looks of styles 1 to 7.
const StyleLook kStyles[] = {
    {48, 400, 400, "#272d3b"}, {48, 270, 370, nullptr},   {48, 320, 320, "#272d3b"}, {48, 320, 320, "#20242f"},
    {48, 320, 320, "#272d3b"}, {37, 320, 320, "#272d3b"}, {37, 320, 320, "#20242f"},
};

QString FormatTitle(const QString& text, int size)
{
    // Title text in the normal font, grey, weight 600, at the size the caller picks.
    return Util::GetFormatString(text, GetLangFontFamily(FONT_NORMAL), QStringLiteral("#6f788b"), size, 600);
}

QPushButton* MakeButton(const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    // No focus, so clicking a title button never takes keyboard focus from the page.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The Run-key command that starts the program at log-in through the updater, or nothing when the
// updater's path does not fit the value's buffer.
std::optional<std::wstring> AutoLaunchCommand()
{
    // The quoted path plus " autostart" is the path length plus 12 characters, so a 247-character
    // path gives 259 and fits with its terminator, while 248 gives 260 and is refused.
    const std::wstring renewer = Util::getcurappPath(QStringLiteral("Renewer.exe")).toStdWString();
    std::wstring command = L"\"" + renewer + L"\" autostart";
    if (command.size() >= kAutoLaunchChars)
        return std::nullopt;
    return command;
}

} // namespace

CFixTitleBase::CFixTitleBase(int style, int pageType, QWidget* parent)
    : QWidget(parent), window_(parent), style_(style), pageType_(pageType)
{
    // The message centre exists only on the home title, and must exist before InitUI so it can
    // take the message button.
    if (pageType == PAGE_HOME)
        msgCenter_ = new CMsgCenter(this);
    InitUI();
}

void CFixTitleBase::InitUI()
{
    setAttribute(Qt::WA_TranslucentBackground);

    closeButton_ = MakeButton("Quarnel_CloseBtn", this);
    minButton_ = MakeButton("Quarnel_MinBtn", this);
    maxButton_ = MakeButton("Quarnel_MaxBtn", this);
    menuButton_ = MakeButton("Quarnel_BtnMenu", this);
    backButton_ = MakeButton("Quarnel_BtnBack", this);
    msgButton_ = new CDrawPushButton(0, this);
    msgButton_->setObjectName(QStringLiteral("Quarnel_BtnMsg"));
    msgButton_->setFocusPolicy(Qt::NoFocus);
    if (msgCenter_)
        msgCenter_->SetButton(msgButton_);
    titleLabel_ = new QLabel(FormatTitle(tr("Orvane Quarnel Beta"), 16), this);
    logoLabel_ = new QLabel(this);
    logoLabel_->setPixmap(CachedPicture(Util::getDravielsResFullPath(QStringLiteral("pic_logo_title.png"))));

    BuildMenu();

    auto* left = new CRoundedRectBase(12, this, true, false, false, false);
    auto* right = new CRoundedRectBase(12, this, false, true, false, false);
    // Halves keep their default size and brush when the style is outside 1 to 7.
    SizeHalves(left, right);

    connect(closeButton_, &QPushButton::clicked, this, &CFixTitleBase::slotBtnClicked);
    connect(maxButton_, &QPushButton::clicked, this, &CFixTitleBase::slotBtnClicked);
    connect(minButton_, &QPushButton::clicked, this, &CFixTitleBase::slotBtnClicked);
    connect(menuButton_, &QPushButton::clicked, this, &CFixTitleBase::slotMenu);

    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 16, 0);
    rightLayout->setSpacing(16);
    rightLayout->addStretch();
    // Added after the stretch, so the buttons sit at the right edge in this order with close
    // outermost.
    for (QWidget* button : {static_cast<QWidget*>(msgButton_), static_cast<QWidget*>(menuButton_),
                            static_cast<QWidget*>(backButton_), static_cast<QWidget*>(minButton_),
                            static_cast<QWidget*>(maxButton_), static_cast<QWidget*>(closeButton_)})
        rightLayout->addWidget(button);

    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 16, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(logoLabel_);
    leftLayout->addSpacing(12);
    leftLayout->addWidget(titleLabel_);
    leftLayout->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(left);
    layout->addWidget(right);

    // Max and back start hidden; owners change the set later through slotSetShowFlags.
    slotSetShowFlags(TITLE_SHOW_TITLE | TITLE_SHOW_LOGO | TITLE_SHOW_MENU | TITLE_SHOW_CLOSE | TITLE_SHOW_MIN |
                     TITLE_SHOW_MESSAGE);
}

void CFixTitleBase::BuildMenu()
{
    menu_ = new CBPMenu(this);
    connect(menu_, &QMenu::triggered, this, &CFixTitleBase::menuClickSlot);
    // Each entry's data equals its text, and menuClickSlot dispatches on the data.
    for (const QString& entry : {tr("Settings"), tr("Check for updates"), tr("About")})
        menu_->AddAction({}, entry, entry);
    S_LOCAL_CFG local;
    Util::getDravielsLocalCfgInfo(local);
    const bool loggedOut = local.strAccount.isEmpty() || local.iIsQuit != 0;
    // The log-in entry's data stays "Log in" whatever its text, so GetActionText and SetActionText
    // find it by that key and a click always reaches slotActionLogin.
    menu_->AddAction({}, loggedOut ? tr("Log in") : tr("Log out"), tr("Log in"));
}

void CFixTitleBase::SizeHalves(QWidget* left, QWidget* right)
{
    if (style_ < 1 || style_ > static_cast<int>(std::size(kStyles)))
        return;
    const StyleLook& look = kStyles[style_ - 1];
    left->setFixedSize(look.leftWidth, look.height);
    right->setFixedSize(look.rightWidth, look.height);
    const QBrush brush = look.fill ? QBrush(QColor(QLatin1String(look.fill))) : QBrush(Qt::transparent);
    // The casts rely on both halves being CRoundedRectBase, as InitUI makes them.
    static_cast<CRoundedRectBase*>(left)->setBrush(brush);
    static_cast<CRoundedRectBase*>(right)->setBrush(brush);
    if (!look.fill) {
        left->setAttribute(Qt::WA_TranslucentBackground);
        right->setAttribute(Qt::WA_TranslucentBackground);
    }
}

void CFixTitleBase::SetTitle(const QString& title)
{
    // Style 4 uses a 14-point title, every other style 16.
    if (titleLabel_)
        titleLabel_->setText(FormatTitle(title, style_ == 4 ? 14 : 16));
}

void CFixTitleBase::slotSetShowFlags(int iCmd)
{
    const std::pair<QWidget*, int> elements[] = {
        {msgButton_, TITLE_SHOW_MESSAGE}, {minButton_, TITLE_SHOW_MIN},   {closeButton_, TITLE_SHOW_CLOSE},
        {maxButton_, TITLE_SHOW_MAX},     {menuButton_, TITLE_SHOW_MENU}, {logoLabel_, TITLE_SHOW_LOGO},
        {titleLabel_, TITLE_SHOW_TITLE},  {backButton_, TITLE_SHOW_BACK},
    };
    // An element is shown only when every bit of its flag is set in iCmd; null elements are
    // skipped.
    for (const auto& [element, bits] : elements)
        if (element)
            SetVisibleOnChange(element, (iCmd & bits) == bits);
}

void CFixTitleBase::slotCloseDisable(bool bDisable)
{
    // Acts only when the enabled state differs from the request, so repeated calls change nothing.
    if (closeButton_ && closeButton_->isEnabled() == bDisable)
        closeButton_->setEnabled(!bDisable);
}

void CFixTitleBase::slotCurWindowName(const QString& strName)
{
    // Stored so ReportClose can tag the clean-up tools' close event with this name.
    SetCurWindowName(strName.toStdString());
}

void CFixTitleBase::slotBtnClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    if (button == closeButton_) {
        // The home window's close button only hides it to the tray.
        if (msgButton_ && !msgButton_->isHidden()) {
            emit SigTitleBtnClicked(TITLE_BTN_CLOSE);
            return;
        }
        // Other windows report the close first and then close the parent window.
        ReportClose();
        if (window_)
            window_->close();
    } else if (button == minButton_) {
        emit SigTitleBtnClicked(TITLE_BTN_MIN);
    } else if (button == maxButton_) {
        emit SigTitleBtnClicked(TITLE_BTN_MAX);
    }
}

void CFixTitleBase::ReportClose()
{
    switch (pageType_) {
    case PAGE_WRITE_PROTECTION:
        SendInfoEvent("WriteProtection", "Click_Close", nullptr, nullptr);
        break;
    case PAGE_WINDOWS_UPDATE:
        SendInfoEvent("WindowsUpdate", "Click_Close", nullptr, nullptr);
        break;
    case PAGE_FILE_SHOWING:
        SendInfoEvent("FileFixing", "Click_Close", nullptr, nullptr);
        break;
    case PAGE_SYSTEM_CLEANUP:
    case PAGE_LARGE_FILE_CLEANUP:
        // The clean-up tools report under the name set through slotCurWindowName and send nothing
        // while it is empty.
        if (const std::string name = GetCurWindowName(); !name.empty())
            SendInfoEvent(name.c_str(), "Click_Close", nullptr, nullptr);
        break;
    case PAGE_LOGIN:
        // The log-in window also tells its owner, before slotBtnClicked closes it.
        emit SigTitleBtnClicked(TITLE_BTN_CLOSE);
        break;
    default:
        break;
    }
}

void CFixTitleBase::slotMenu()
{
    if (menu_)
        menu_->exec(ScreenPoint(this, QPoint(620, 48)));
}

void CFixTitleBase::menuClickSlot(QAction* paction)
{
    if (!paction || !menu_)
        return;
    // Dispatch goes by the action's data, not its text, so the log-in entry reaches
    // slotActionLogin whether it reads Log in or Log out.
    const QString entry = paction->data().toString();
    if (entry == tr("Settings")) {
        SendInfoEvent("Menu", "Click_Settings", nullptr, nullptr);
        emit sigShowSettings();
    } else if (entry == tr("Check for updates")) {
        slotActionUpdateClicked(false);
    } else if (entry == tr("About")) {
        slotActionAboutClicked(false);
    } else if (entry == tr("Log in")) {
        slotActionLogin(false);
    }
}

QPoint CFixTitleBase::DialogPosition() const
{
    return ScreenPoint(this, QPoint(80, 48));
}

void CFixTitleBase::SetLastDialog(CMessageBox* dialog)
{
    // Keeps the most recent dialog, from About or from the update check.
    lastDialog_ = dialog;
}

void CFixTitleBase::slotActionAutoUpdateClicked(bool)
{
    slotActionUpdateClicked(true);
}

void CFixTitleBase::slotActionUpdateClicked(bool)
{
    // The checker is made once and reused; each dialog it opens is recorded through
    // sigDialogOpened.
    if (!updateCheck_) {
        updateCheck_ = new CUpdateCheck(this);
        connect(updateCheck_, &CUpdateCheck::sigDialogOpened, this, &CFixTitleBase::SetLastDialog);
    }
    updateCheck_->Check(DialogPosition());
}

void CFixTitleBase::slotActionAboutClicked(bool)
{
    SendInfoEvent("Menu", "Click_About", nullptr, nullptr);
    S_NETWORK_CFG network;
    Util::getDravielsNetworkCfgInfo(network);
    // Parented to the title bar; its heading carries the version from the network config.
    auto* about = new CMessageBox(MSGBOX_LOGO, this, QString(), tr("About"), 4);
    SetLastDialog(about);
    about->SetText(tr("Orvane Quarnel %1").arg(network.strVersion),
                   tr("Orvane Quarnel Beta is still a Beta version. We sincerely expect you to join us and build better "
                      "Quarnel starting with you ideas."));
    about->move(DialogPosition());
    about->exec();
}

void CFixTitleBase::slotActionLogin(bool)
{
    QString entry;
    if (menu_)
        menu_->GetActionText(tr("Log in"), entry);
    // The menu's text, not the stored config, decides between logging out and logging in.
    if (entry == tr("Log out")) {
        SendInfoEvent("Menu", "Click_Logout", nullptr, nullptr);
        // Log-out writes the quit flag and an empty account into localcfg.ini's cache section; the
        // empty account alone makes the start-up checks read the user as logged out.
        Util::setDravielsCfgInfo(QStringLiteral("localcfg.ini"), QStringLiteral("cache"), QStringLiteral("isquit"),
                                 QStringLiteral("0"));
        Util::setDravielsCfgInfo(QStringLiteral("localcfg.ini"), QStringLiteral("cache"), QStringLiteral("account"),
                                 QString());
        // The menu first goes back to Log in, then the owner is told the account changed.
        slotLoginSig(kLoginPage);
        emit UserMgt(kAccountChanged);
    } else {
        SendInfoEvent("Menu", "Click_Login", nullptr, nullptr);
        // Logging in only asks the owner to show the log-in page; the menu text changes later when
        // slotLoginSig receives code 8.
        emit UserMgt(kLoginPage);
    }
}

void CFixTitleBase::slotLoginSig(int state)
{
    if (!menu_)
        return;
    if (state == kAccountChanged)
        menu_->SetActionText(tr("Log in"), tr("Log out"));
    else if (state == kLoginPage)
        menu_->SetActionText(tr("Log in"), tr("Log in"));
}

void CFixTitleBase::mousePressEvent(QMouseEvent* event)
{
    if (window_ && event) {
        dragging_ = true;
        // The offset from the window's position is kept so the window follows the cursor without
        // jumping.
        dragOffset_ = event->globalPos() - ShownWindowPos(window_);
    }
    QWidget::mousePressEvent(event);
}

void CFixTitleBase::mouseMoveEvent(QMouseEvent* event)
{
    if (window_ && event && dragging_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Moves are ignored while the cursor is outside the primary screen's available area, so
        // the window stops following there.
        if (screen && screen->availableGeometry().contains(event->globalPos()))
            window_->move(event->globalPos() - dragOffset_);
    }
    QWidget::mouseMoveEvent(event);
}

void CFixTitleBase::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void CFixTitleBase::SetAutoLaunch(bool on)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key) !=
        ERROR_SUCCESS)
        return;
    // Off deletes the value, on writes the command, and a command too long for the buffer is
    // logged with nothing written.
    if (!on) {
        RegDeleteValueW(key, kAutoLaunchValue);
    } else if (const std::optional<std::wstring> command = AutoLaunchCommand()) {
        wchar_t data[kAutoLaunchChars] = {};
        std::wmemcpy(data, command->c_str(), command->size());
        // The whole zero-filled 260-character buffer is written, so the stored string always
        // carries its terminator.
        RegSetValueExW(key, kAutoLaunchValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof(data));
        WriteLogA("RegSetValueEx: %ls", command->c_str());
        WriteLogA("RegSetValueEx LastError : %d", static_cast<int>(GetLastError()));
    } else {
        WriteLogA("autostart not set: the program folder's path is too long for the Run key");
    }
    RegCloseKey(key);
}

// True when the value exists and fits in 260 characters; its command is not compared with
// AutoLaunchCommand.
bool CFixTitleBase::IsAutoLaunch()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    wchar_t data[kAutoLaunchChars] = {};
    DWORD size = sizeof(data);
    const bool found = RegQueryValueExW(key, kAutoLaunchValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                                        &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}
