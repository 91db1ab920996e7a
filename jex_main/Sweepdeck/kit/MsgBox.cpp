/*
 * Builds and runs the frameless modal message box. ShowCheckMsg makes one CIndexBtn per caption,
 * whose id is its index, fills in icon, texts and check box, places the box and runs it with exec.
 * A button click makes the answer in onBtnClicked from the button's id plus the check box state in
 * bit 16. Closing through the title bar, Escape or the window system answers kClosed. The body is
 * painted as a rounded rectangle inside shadow_, and the drop shadow effect draws in that room.
 */
#include "MsgBox.h"

#include "CheckBox.h"
#include "FrameTitle.h"
#include "IndexBtn.h"
#include "ResPicture.h"
#include "common/WindowGround.h"
#include "common/WindowPlace.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// These object names must match the ones given in TextLabel calls and in AddCheckBox.
const char kBoxStyle[] =
    "QLabel#jexMesTitleLable { color: #c6d6f0; font-size: 16px; font-weight: 600; background: transparent; }"
    "QLabel#jexMesConteLable { color: #8f9ab3; font-size: 14px; background: transparent; }"
    "CCheckBox#jexMsgCheckBox { color: #8f9ab3; }";

// The box's body, and the room its drop shadow takes around it where the desktop shows it.
constexpr int kBodyWidth = 640;
constexpr int kBodyMinHeight = 280;
constexpr int kShadow = 10;
// The content's margin inside the rounded body, added to the shadow room in the constructor.
constexpr int kBodyMargin = 22;

// Any kind other than the three gives an empty name, and SetIcon then hides the icon.
QString IconImage(int kind)
{
    switch (kind) {
    case CMsgBox::IconInfo:
        return QStringLiteral("iconInfo.png");
    case CMsgBox::IconAlert:
        return QStringLiteral("ico_alert.png");
    case CMsgBox::IconError:
        return QStringLiteral("iconError.png");
    default:
        return QString();
    }
}

// The first of several buttons is the cautious choice: outlined instead of filled.
CBtnStyle OutlinedStyle()
{
    CBtnStyle style;
    style.textColors = {QColor("#1be1d0"), QColor("#1bffeb"), QColor("#1db1a4"), QColor("#46494d")};
    // The border uses the text colours entry for entry, so the outline always matches the text, on
    // a transparent background.
    style.borderColors = style.textColors;
    style.bgColors.fill(Qt::transparent);
    style.borderWidth = 1;
    return style;
}

QLabel* TextLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    // Gives wrapped texts a width to wrap at before the layout has sized them.
    label->setMinimumWidth(480);
    return label;
}

// 70 pixels right of and 10 above the caller's corner, an offset made for the main program's
// 800-pixel frame: in a narrower window that can still hold the box, the box moves left (or up)
// as far as it takes to lie inside it.
const QPoint kBoxOffset(70, -10);

} // namespace

// The window is the body plus the shadow room on every side: with shadow_ 10, 660 wide and at
// least 300 high.
CMsgBox::CMsgBox(QWidget* parent) : QDialog(parent), shadow_(ShadowMargin(kShadow))
{
    SetWindowGround(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    setFixedWidth(kBodyWidth + 2 * shadow_);
    setMinimumHeight(kBodyMinHeight + 2 * shadow_);
    setObjectName(QStringLiteral("Jexmessagebox"));
    setStyleSheet(QLatin1String(kBoxStyle));

    titleBar_ = new CFrameTitle(this);
    titleBar_->ShowIcon(false);
    // As wide as the body, so that centred in the outer layout it lines up with the rounded
    // rectangle.
    titleBar_->setFixedSize(kBodyWidth, 48);
    connect(titleBar_, &CFrameTitle::TitleBtnClicked, this, &CMsgBox::TitleBtnClick);

    icon_ = new QLabel(this);
    title_ = TextLabel("jexMesTitleLable", this);
    content_ = TextLabel("jexMesConteLable", this);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(title_);
    texts->addSpacing(8);
    texts->addWidget(content_);

    auto* upper = new QHBoxLayout;
    upper->setSpacing(0);
    upper->addWidget(icon_, 0, Qt::AlignTop);
    upper->addSpacing(12);
    upper->addLayout(texts);
    upper->addStretch();

    checkRow_ = new QHBoxLayout;
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(12);
    auto* lower = new QHBoxLayout;
    lower->setSpacing(0);
    lower->addLayout(checkRow_);
    lower->addStretch();
    lower->addLayout(buttonRow_);

    auto* body = new QVBoxLayout;
    // The body's own margin inside the room of the shadow.
    const int margin = kBodyMargin + shadow_;
    // Example: with shadow_ 10 the content sits 32 pixels from the window edge, 22 inside the
    // painted body.
    body->setContentsMargins(margin, margin, margin, margin);
    body->setSpacing(0);
    body->addLayout(upper);
    body->addStretch();
    body->addLayout(lower);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    // Only the top needs the shadow room here; the title bar is centred and the body layout
    // carries its own margins.
    outer->setContentsMargins(0, shadow_, 0, 0);
    outer->addWidget(titleBar_, 0, Qt::AlignHCenter);
    outer->addLayout(body);

    // With no shadow room there is no effect, and the body fills the window.
    if (shadow_) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor(0, 0, 0, 127));
        shadow->setBlurRadius(kShadow);
        setGraphicsEffect(shadow);
    }
}

int CMsgBox::ShowMsg(QWidget* parent, int iconKind, QString caption, QString title, QString content,
                     QStringList buttons)
{
    return ShowCheckMsg(parent, iconKind, caption, title, content, buttons, nullptr);
}

int CMsgBox::ShowCheckMsg(QWidget* parent, int iconKind, QString caption, QString title, QString content,
                          QStringList buttons, CCheckBox* checkBox)
{
    // Modal to the whole window the caller sits in, not just to an inner widget of it.
    QPointer<CMsgBox> box = new CMsgBox(parent ? parent->window() : nullptr);
    QList<CIndexBtn*> indexBtns;
    for (int i = 0; i < buttons.size(); ++i) {
        // Each button's id is its caption's index, which the answer returns; the box owns the
        // buttons.
        auto* button = new CIndexBtn(i, buttons.at(i), box);
        // A single button keeps the default filled style.
        if (buttons.size() >= 2 && i == 0)
            button->SetBtnStyle(OutlinedStyle());
        indexBtns.append(button);
    }
    box->setModal(true);
    box->SetIcon(iconKind);
    box->SetText(caption, title, content);
    if (checkBox)
        box->AddCheckBox(checkBox);
    box->AddButtons(indexBtns);
    if (parent) {
        // Laid out first so the size passed to PlaceInWindow is the real one; without a parent the
        // box is not moved.
        box->adjustSize();
        box->move(PlaceInWindow(parent, kBoxOffset, box->size()));
    }

    const int result = box->exec();
    // A box destroyed with its parent window while it ran was answered by no button.
    if (!box)
        return kClosed;
    // Deleting the box also destroys the check box the layout parented to it, so its state is
    // known only from the answer.
    delete box;
    return result;
}

void CMsgBox::SetIcon(int kind)
{
    const QString image = IconImage(kind);
    // An unknown kind hides the label instead of showing an empty pixmap.
    if (image.isEmpty()) {
        icon_->hide();
        return;
    }
    icon_->setPixmap(ResPicture(image));
    icon_->show();
}

void CMsgBox::SetText(const QString& caption, const QString& title, const QString& content)
{
    titleBar_->SetTitle(caption);
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    // Without a title line the text moves 5 pixels down.
    content_->setContentsMargins(0, title.isEmpty() ? 5 : 0, 0, 0);
    content_->setText(content);
    content_->setVisible(!content.isEmpty());
}

void CMsgBox::AddCheckBox(CCheckBox* checkBox)
{
    if (!checkBox)
        return;
    // Expanding vertically so the check box takes the full height of the bottom row.
    checkBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    checkBox->setObjectName(QStringLiteral("jexMsgCheckBox"));
    checkRow_->addWidget(checkBox);
    checkBox_ = checkBox;
}

void CMsgBox::AddButtons(const QList<CIndexBtn*>& buttons)
{
    for (CIndexBtn* button : buttons) {
        if (!button)
            continue;
        buttonRow_->addWidget(button);
        button->setFixedWidth(120);
        connect(button, &CIndexBtn::clicked, this, &CMsgBox::onBtnClicked);
    }
}

void CMsgBox::onBtnClicked()
{
    const auto* button = qobject_cast<CIndexBtn*>(sender());
    if (!button)
        return;
    // Example: the second button with the box checked gives 1 | (1 << 16) = 65537; ButtonIndex
    // returns 1 and IsChecked true.
    result_ = button->GetId();
    if (checkBox_ && result_ != kClosed && checkBox_->checkState() == Qt::Checked)
        result_ |= 1 << 16;
    done(result_);
}

void CMsgBox::TitleBtnClick(int)
{
    // The bar only emits for its close button, so any id ends the box as closed.
    done(kClosed);
}

void CMsgBox::reject()
{
    done(kClosed);
}

void CMsgBox::closeEvent(QCloseEvent* event)
{
    // Closing through the window system answers kClosed like the title bar does.
    done(kClosed);
    QDialog::closeEvent(event);
}

void CMsgBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#272d3b"));
    // Inset by shadow_ on every side with 12-pixel corners; the room outside is left to the shadow
    // effect.
    painter.drawRoundedRect(rect().adjusted(shadow_, shadow_, -shadow_, -shadow_), 12, 12);
    painter.end();
    QDialog::paintEvent(event);
}
