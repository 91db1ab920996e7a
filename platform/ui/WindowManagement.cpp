/*
 * Tells whether the desktop has a window manager and whether that manager minimises windows. Under
 * xcb the X server is asked over the program's own connection: the root window's
 * _NET_SUPPORTING_WM_CHECK must name exactly one window, and that window must name itself the same
 * way. Only then does _NET_SUPPORTED decide the minimising. Other platforms are answered from the
 * platform's name alone.
 */
#include "WindowManagement.h"
#include "XProperties.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace platform {

WindowManagement XWindowManagement(xcb_connection_t* connection, int screen)
{
    // Returned exactly as built here whenever a check below fails.
    WindowManagement management;
    const uint32_t root = XRootWindow(connection, screen);
    const uint32_t check = XAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (!root || check == XCB_ATOM_NONE)
        return management;
    const std::vector<uint32_t> named = XValues(connection, root, check, XCB_ATOM_WINDOW);
    // A stale root value names a window that is gone, so reading that window gives no values,
    // which never equal the one-element `named`.
    if (named.size() != 1 || XValues(connection, named.front(), check, XCB_ATOM_WINDOW) != named)
        return management;
    management.runs = true;
    const std::vector<uint32_t> supported = XValues(connection, root, XAtom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const uint32_t hidden = XAtom(connection, "_NET_WM_STATE_HIDDEN");
    // XAtom gives XCB_ATOM_NONE when the server does not answer; the first test keeps a NONE entry
    // in the list from counting as support.
    management.minimises = hidden != XCB_ATOM_NONE && std::find(supported.begin(), supported.end(), hidden) != supported.end();
    return management;
}

WindowManagement DesktopWindowManagement()
{
    const QString platformName = QGuiApplication::platformName();
    if (platformName == QLatin1String("xcb")) {
        WindowManagement management;
        // Returning true marks the question answered; without a connection the lambda never runs
        // and `management` stays as default-built.
        AskOwnXServer([&](xcb_connection_t* connection, int screen) {
            management = XWindowManagement(connection, screen);
            return true;
        });
        return management;
    }
    // Tests' platforms frame nothing, but keep a window's state as asked, minimised too; every
    // other desktop manages its windows.
    const bool framed = platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
    return WindowManagement {framed, true};
}

} // namespace platform
