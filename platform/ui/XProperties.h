// What the layer reads of an X11 desktop: atoms, the 32-bit values of a window's properties, a
// screen's root window, and the program's own connection for questions asked now and then.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A reply or event of the X library, freed with the object.
struct FreeXReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeXReply>;

// The server's reply to a request, read with its reader (xcb_..._reply); none where the server sent
// an error, which is dropped here rather than queued among the connection's events, which no one
// reads.
template <typename Reply, typename Cookie>
XReply<Reply> XAnswer(xcb_connection_t* connection, Cookie cookie,
                      Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**))
{
    xcb_generic_error_t* error = nullptr;
    XReply<Reply> reply(read(connection, cookie, &error));
    std::free(error);
    return reply;
}

// The atom of the name; XCB_ATOM_NONE when the server did not answer.
uint32_t XAtom(xcb_connection_t* connection, const char* name);
// The property's 32-bit values of the type (none when the window or the property is missing).
std::vector<uint32_t> XValues(xcb_connection_t* connection, uint32_t window, uint32_t property, uint32_t type);
// The root window of the screen; 0 for a screen the server lacks.
uint32_t XRootWindow(xcb_connection_t* connection, int screen);

// Runs the question over the program's own connection to its X server (the display Qt uses),
// made at the first question and kept, so that a question is then a round trip or two; one
// question at a time. False without a connection, else the question's answer.
bool AskOwnXServer(const std::function<bool(xcb_connection_t* connection, int screen)>& question);

} // namespace platform
