// Where the program's windows lie on the screen. Under X11 Qt keeps its own copy of a top-level
// window's place, which a reparenting window manager can leave behind: a window it moved, then
// hidden and shown again, stays at (0, 0) for Qt while the screen shows it elsewhere. The X server
// is asked instead, as Windows answers from the window itself.
#include "MessageDelivery.h"
#include "XProperties.h"

#include "platform/win/Errors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <optional>

namespace {

// The window's top-left corner in the screen's own pixels, as the X server has it; none off X11,
// for a hidden window (whose next place is still Qt's to give it) or without an answer.
std::optional<QPoint> ShownCorner(const QWindow& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.isVisible())
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::optional<QPoint> corner;
    platform::AskOwnXServer([&](xcb_connection_t* connection, int screen) {
        const uint32_t root = platform::XRootWindow(connection, screen);
        const auto reply = platform::XAnswer(connection, xcb_translate_coordinates(connection, id, root, 0, 0),
                                             xcb_translate_coordinates_reply);
        if (reply && reply->same_screen)
            corner = QPoint(reply->dst_x, reply->dst_y);
        return corner.has_value();
    });
    return corner;
}

// Qt's coordinates of a corner given in the screen's pixels: scaled about the screen's origin,
// which both share.
QPoint DeviceIndependent(const QWindow& window, const QPoint& corner)
{
    const QScreen* screen = window.screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const qreal ratio = window.devicePixelRatio();
    return origin + ((corner - origin) / (ratio > 0 ? ratio : 1.0));
}

} // namespace

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    const QCoreApplication* app = QCoreApplication::instance();
    QWindow* own = app && QThread::currentThread() == app->thread() ? platform::WindowOfHandle(window) : nullptr;
    if (!own) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const QPoint client(point->x, point->y);
    const std::optional<QPoint> corner = ShownCorner(*own);
    const QPoint screen = corner ? DeviceIndependent(*own, *corner) + client : own->mapToGlobal(client);
    point->x = screen.x();
    point->y = screen.y();
    return TRUE;
}
