// Where boxes, dialogs and pop-ups open over the window they belong to. A window's place is taken
// from where the window system shows it: under a window manager Qt's own copy of it can be left at
// the screen's corner (a window it moved, hidden and shown again), and whatever is placed from
// that copy opens at the corner, far from its window.
#pragma once

#include "platform/Windows.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <algorithm>

// The widget's point `local` in screen coordinates.
inline QPoint ScreenPoint(const QWidget* widget, const QPoint& local)
{
    const QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, local);
    POINT point {inWindow.x(), inWindow.y()};
    if (window->internalWinId() && ClientToScreen(reinterpret_cast<HWND>(window->internalWinId()), &point))
        return QPoint(point.x, point.y);
    return widget->mapToGlobal(local);
}

// Where the window system shows the top-level window, as move() takes it: its frame's corner.
inline QPoint ShownWindowPos(const QWidget* window)
{
    return ScreenPoint(window, QPoint(0, 0)) - (window->geometry().topLeft() - window->pos());
}

// Where a box of `size` opens at the anchor's point `offset`: moved left (or up) as far as it
// takes to lie inside the anchor's window, where the window can hold it.
inline QPoint PlaceInWindow(const QWidget* anchor, const QPoint& offset, const QSize& size)
{
    QPoint at = ScreenPoint(anchor, offset);
    const QWidget* window = anchor->window();
    const QRect area(ScreenPoint(window, QPoint(0, 0)), window->size());
    if (size.width() <= area.width())
        at.setX(std::clamp(at.x(), area.left(), area.left() + area.width() - size.width()));
    if (size.height() <= area.height())
        at.setY(std::clamp(at.y(), area.top(), area.top() + area.height() - size.height()));
    return at;
}
