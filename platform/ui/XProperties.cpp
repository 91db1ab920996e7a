/*
 * Reads atoms, 32-bit property values and root windows, each through XAnswer so that server errors
 * are freed rather than queued. It also holds the single connection that AskOwnXServer lends,
 * under a lock, to each question in turn.
 */
#include "XProperties.h"

#include <xcb/xcb.h>

#include <cstring>
#include <mutex>

namespace platform {

uint32_t XAtom(xcb_connection_t* connection, const char* name)
{
    const auto reply = XAnswer(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), xcb_intern_atom_reply);
    return reply ? reply->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

std::vector<uint32_t> XValues(xcb_connection_t* connection, uint32_t window, uint32_t property, uint32_t type)
{
    // Asks for at most 1024 32-bit units from offset 0, so a longer property is cut; a property of
    // another type yields no values.
    const auto reply = XAnswer(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024),
                               xcb_get_property_reply);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // xcb_get_property_value_length counts bytes, hence the division into 32-bit values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

uint32_t XRootWindow(xcb_connection_t* connection, int screen)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A negative screen number or one past the server's last screen ends with 0.
    for (int skipped = 0; skipped < screen && screens.rem; ++skipped)
        xcb_screen_next(&screens);
    return screen >= 0 && screens.rem ? screens.data->root : 0;
}

bool AskOwnXServer(const std::function<bool(xcb_connection_t* connection, int screen)>& question)
{
    // The connection is made once and never closed; xcb_connect returns an errored connection
    // rather than null, so a failed first connect makes every later question return false without
    // a retry.
    static std::mutex mutex;
    static xcb_connection_t* connection = nullptr;
    static int screen = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (!connection)
        connection = xcb_connect(nullptr, &screen);
    return !xcb_connection_has_error(connection) && question(connection, screen);
}

} // namespace platform
