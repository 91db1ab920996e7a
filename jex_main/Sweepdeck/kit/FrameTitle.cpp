/*
 * A title bar for a frameless window: a logo, a text and a close button in one row, 35 pixels
 * high. A click on the close button is reported as TitleBtnClicked(1). Pressing on the bar and
 * moving the mouse drags the window given to the constructor; the press stores the cursor's offset
 * from that window, each move keeps it, and the release ends the drag.
 */
#include "FrameTitle.h"

#include "ResPicture.h"
#include "common/WindowPlace.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// The library's dark look for the bar; an application style sheet may refine it by object name.
QString BarStyle()
{
    // The selectors match the object names set in the constructor, so renaming either breaks the
    // look; %1 and %2 take the close button's normal and hover pictures.
    return QStringLiteral("QLabel#CFrameTitle_textTitle { color: #c6d6f0; font-size: 14px; background: transparent; }"
                          "QPushButton#CFrameTitle_CloseBtn { border: none; background: transparent; image: %1; }"
                          "QPushButton#CFrameTitle_CloseBtn:hover { image: %2; }")
        .arg(ResPictureUrl(QStringLiteral("title_close.png")), ResPictureUrl(QStringLiteral("title_close_hover.png")));
}

} // namespace

CFrameTitle::CFrameTitle(QWidget* window) : QFrame(window), window_(window)
{
    setObjectName(QStringLiteral("CFrameTitle"));
    setStyleSheet(BarStyle());

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("CFrameTitle_textTitle"));
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("CFrameTitle_IconLabel"));
    icon_->setPixmap(ResPicture(QStringLiteral("title_logo.png")));
    closeBtn_ = new QPushButton(this);
    closeBtn_->setObjectName(QStringLiteral("CFrameTitle_CloseBtn"));
    closeBtn_->setFixedSize(32, 32);
    closeBtn_->setFocusPolicy(Qt::NoFocus);
    // Routed through BtnClicked, which checks the sender before emitting.
    connect(closeBtn_, &QPushButton::clicked, this, &CFrameTitle::BtnClicked);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(7, 0, 12, 0);
    row->addWidget(icon_);
    row->addSpacing(8);
    row->addWidget(text_);
    row->addStretch();
    row->addWidget(closeBtn_);

    setFixedHeight(35);
}

void CFrameTitle::SetTitle(const QString& text)
{
    text_->setText(text);
}

void CFrameTitle::ShowIcon(bool show)
{
    icon_->setVisible(show);
}

// Closes the bar widget itself, not window_.
void CFrameTitle::CloseTitle() { close(); }

void CFrameTitle::BtnClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    // Emits only for a click coming from closeBtn_; a direct call with no sender emits nothing.
    if (button && button == closeBtn_)
        emit TitleBtnClicked(1);
}

void CFrameTitle::mousePressEvent(QMouseEvent* event)
{
    // Without a window the bar never drags.
    if (window_) {
        dragging_ = true;
        // Example: cursor at (500, 300) and window at (400, 280) give an offset of (100, 20); a
        // move to (520, 310) then puts the window at (420, 290), so it follows without jumping.
        dragOffset_ = event->globalPos() - ShownWindowPos(window_);
    }
    QFrame::mousePressEvent(event);
}

void CFrameTitle::mouseMoveEvent(QMouseEvent* event)
{
    // Only while the cursor stays on the primary screen's usable area, so the dialog cannot be
    // dragged to where its title bar can no longer be reached.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Moves outside that area are skipped, not clamped: the window stays where the last accepted
    // move put it.
    if (dragging_ && window_ && screen && screen->availableGeometry().contains(event->globalPos()))
        window_->move(event->globalPos() - dragOffset_);
    QFrame::mouseMoveEvent(event);
}

void CFrameTitle::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the drag.
    dragging_ = false;
    QFrame::mouseReleaseEvent(event);
}
