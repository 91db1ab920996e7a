// Whether an X11 screen has a window manager, and one that minimises windows: by the EWMH
// convention a running manager names a check window of its own in the root window's
// _NET_SUPPORTING_WM_CHECK, and that window names itself the same way (a manager that ended
// leaves the root's value naming a window that is gone); it lists in _NET_SUPPORTED the hints it
// follows, among them _NET_WM_STATE_HIDDEN where it minimises windows.
#pragma once

#include "platform/Desktop.h"

struct xcb_connection_t;

namespace platform {

WindowManagement XWindowManagement(xcb_connection_t* connection, int screen);

} // namespace platform
