/*
 * Answers DwmIsCompositionEnabled from a value announced through AnnounceComposition. Without one,
 * it checks whether a compositing manager owns the screen's _NET_WM_CM_S selection on xcb, and
 * answers TRUE on other Qt platforms. The flag is atomic, so announcing and asking may happen on
 * different threads.
 */
#include "CompositingManager.h"
#include "XProperties.h"

#include "platform/Desktop.h"
#include "platform/win/Dwm.h"
#include "platform/win/Errors.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <atomic>
#include <string>

namespace {

// -1 means nothing has been announced yet; otherwise the value is 0 or 1.
constexpr int kNotAnnounced = -1;
std::atomic<int> g_announced {kNotAnnounced};

} // namespace

namespace platform {

bool CompositingManagerRuns(xcb_connection_t* connection, int screen)
{
    // The selection name carries the screen number; screen 0 gives "_NET_WM_CM_S0".
    const uint32_t atom = XAtom(connection, ("_NET_WM_CM_S" + std::to_string(screen)).c_str());
    if (atom == XCB_ATOM_NONE)
        return false;
    const auto owner = XAnswer(connection, xcb_get_selection_owner(connection, atom), xcb_get_selection_owner_reply);
    // An empty reply or an unowned selection both mean no compositing manager is running.
    return owner && owner->owner != XCB_NONE;
}

void AnnounceComposition(bool composited)
{
    g_announced.store(composited ? 1 : 0);
}

} // namespace platform

HRESULT DwmIsCompositionEnabled(BOOL* enabled)
{
    if (!enabled)
        return E_INVALIDARG;
    const int announced = g_announced.load();
    if (announced != kNotAnnounced)
        *enabled = announced;
    else
        *enabled = QGuiApplication::platformName() == QLatin1String("xcb") ? platform::AskOwnXServer(&platform::CompositingManagerRuns) : TRUE;
    return S_OK;
}
