/*
 * Runs a small reparenting window manager for tests on a thread of its own. The constructor
 * connects to the given X display, claims substructure redirection on the root and advertises
 * itself there; Run then polls events and hands each one to a CManagerRun. A mapped window is
 * wrapped in a frame made at the root's corner, moved inside the frame's one-pixel border and
 * pinged, and only the program's answer to that ping moves the frame to the window's recorded
 * place. Configure requests update that place and the window's size, and an unmap undoes the
 * framing. All window state lives in the run object on the manager thread, which the destructor
 * stops and joins.
 */
#include "CornerFirstManager.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include <poll.h>

namespace {

// The frame's border around a window.
constexpr int16_t kBorder = 1;

// Interns the atom synchronously. A failed reply yields XCB_ATOM_NONE, and the reply is freed
// either way because xcb hands its ownership to the caller.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t Root(xcb_connection_t* connection)
{
    // Takes the first screen from the setup, so the manager works on that screen's root alone.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

struct Place {
    int16_t x = 0;
    int16_t y = 0;
};

// Bookkeeping for one managed window: its frame, the root-relative place the window should end at,
// and the client's own size, which the frame's size pads with the border.
struct Framed {
    xcb_window_t frame = 0;
    Place place;
    uint16_t width = 0;
    uint16_t height = 0;
};

class CManagerRun {
public:
    explicit CManagerRun(xcb_connection_t* connection)
        : x_(connection),
          root_(Root(connection)),
          protocols_(Atom(connection, "WM_PROTOCOLS")),
          ping_(Atom(connection, "_NET_WM_PING"))
    {
    }

    void Handle(const xcb_generic_event_t* event)
    {
        // Masking off the high bit, which marks events sent with SendEvent, lets the program's
        // synthetic ping answer reach Answered.
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_REQUEST:
            Configure(*reinterpret_cast<const xcb_configure_request_event_t*>(event));
            break;
        case XCB_MAP_REQUEST:
            Frame(reinterpret_cast<const xcb_map_request_event_t*>(event)->window);
            break;
        case XCB_CLIENT_MESSAGE:
            Answered(*reinterpret_cast<const xcb_client_message_event_t*>(event));
            break;
        case XCB_UNMAP_NOTIFY: {
            const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            // Reports delivered through the root concern the root's direct children, frames
            // included. Only a report through a frame, whose child is the client, leads to
            // Release.
            if (unmap->event != root_)
                Release(unmap->window);
            break;
        }
        default:
            break;
        }
    }

private:
    // An unframed window keeps its asked place for its framing; a framed one's frame moves, and
    // the window hears where it now is, as the protocol has it.
    void Configure(const xcb_configure_request_event_t& request)
    {
        // Checked before indexing so that the framed branch never inserts into clients_. The
        // unframed branch creates an asked_ entry on first use.
        const bool framed = clients_.count(request.window) != 0;
        Place& place = framed ? clients_[request.window].place : asked_[request.window];
        if (request.value_mask & XCB_CONFIG_WINDOW_X)
            place.x = request.x;
        if (request.value_mask & XCB_CONFIG_WINDOW_Y)
            place.y = request.y;
        // X takes the value list in bit order, width before height, so values are packed only for
        // the bits present. A height-only request sends size[0] = height with just the height bit
        // set.
        const uint16_t sizeMask = request.value_mask & (XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
        uint32_t size[2];
        int count = 0;
        if (sizeMask & XCB_CONFIG_WINDOW_WIDTH)
            size[count++] = request.width;
        if (sizeMask & XCB_CONFIG_WINDOW_HEIGHT)
            size[count++] = request.height;
        // The size goes straight to the client window, framed or not. The place does not, because
        // a framed window's place is carried by its frame.
        if (sizeMask)
            xcb_configure_window(x_, request.window, sizeMask, size);
        // For an unframed window the place is only remembered, and Frame reads it at map time.
        if (!framed)
            return;
        Framed& client = clients_[request.window];
        client.width = (sizeMask & XCB_CONFIG_WINDOW_WIDTH) ? request.width : client.width;
        client.height = (sizeMask & XCB_CONFIG_WINDOW_HEIGHT) ? request.height : client.height;
        // The frame sits one border up and to the left of the place and is two borders wider and
        // taller. A window asking for (50, 80) at 200x100 gets a frame at (49, 79) sized 202x102.
        const uint32_t frame[] = {static_cast<uint32_t>(client.place.x - kBorder), static_cast<uint32_t>(client.place.y - kBorder),
                                  client.width + 2u * kBorder, client.height + 2u * kBorder};
        xcb_configure_window(x_, client.frame,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             frame);
        // The synthetic notice carries the root-relative place and the client's size, not the
        // window's coordinates inside the frame, which stay at (1, 1).
        xcb_configure_notify_event_t notice {};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = request.window;
        notice.window = request.window;
        notice.x = client.place.x;
        notice.y = client.place.y;
        notice.width = client.width;
        notice.height = client.height;
        xcb_send_event(x_, 0, request.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
    }

    // Framed at the corner first, the window then set inside the frame's border; the ping that
    // follows tells when the program has read it all.
    void Frame(xcb_window_t window)
    {
        // A window already gone yields no reply, and the map request is dropped without framing.
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, window), nullptr);
        if (!geometry)
            return;
        Framed client;
        // A place asked for before mapping wins over the window's own geometry, and its asked_
        // entry is then erased.
        client.place = asked_.count(window) ? asked_[window] : Place {geometry->x, geometry->y};
        client.width = geometry->width;
        client.height = geometry->height;
        std::free(geometry);
        asked_.erase(window);
        client.frame = xcb_generate_id(x_);
        const uint32_t hears = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        // The frame is made at (0, 0) on the root. With the redirect bit, later map and configure
        // requests from its child come to this manager; with the notify bit, its child's unmaps do
        // too.
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, client.frame, root_, 0, 0, client.width + 2 * kBorder,
                          client.height + 2 * kBorder, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &hears);
        // The window is reparented at the frame's origin first and then moved to (1, 1) by a
        // separate request, so the program sees both steps among the framing's events.
        xcb_reparent_window(x_, window, client.frame, 0, 0);
        const uint32_t inFrame[] = {kBorder, kBorder};
        xcb_configure_window(x_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, inFrame);
        xcb_map_window(x_, window);
        xcb_map_window(x_, client.frame);
        // A ping in the WM_PROTOCOLS form, with the window in data32[2] so the answer names which
        // frame to move. Sent with an empty mask, it goes to the client that created the window.
        xcb_client_message_event_t ping {};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = protocols_;
        ping.data.data32[0] = ping_;
        ping.data.data32[1] = XCB_CURRENT_TIME;
        ping.data.data32[2] = window;
        xcb_send_event(x_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        // Recorded after the requests. The answer can only be handled on a later pass of the same
        // thread, by which time this entry exists.
        clients_[window] = client;
    }

    // The program's answer to the ping: the frame goes to the window's place.
    void Answered(const xcb_client_message_event_t& message)
    {
        // Any other client message, or a ping answer for a window no longer framed, is ignored.
        if (message.type != protocols_ || message.data.data32[0] != ping_)
            return;
        const auto client = clients_.find(message.data.data32[2]);
        if (client == clients_.end())
            return;
        // Only the frame's position changes, using the same border offset as in Configure, and no
        // ConfigureNotify is sent for this move.
        const uint32_t place[] = {static_cast<uint32_t>(client->second.place.x - kBorder),
                                  static_cast<uint32_t>(client->second.place.y - kBorder)};
        xcb_configure_window(x_, client->second.frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    }

    // A window the program hid goes back to the root where its frame was.
    void Release(xcb_window_t window)
    {
        const auto client = clients_.find(window);
        if (client == clients_.end())
            return;
        // The client goes back to the root at its recorded place before its frame is destroyed, so
        // destroying the frame does not take the client down with it.
        xcb_reparent_window(x_, window, root_, client->second.place.x, client->second.place.y);
        xcb_destroy_window(x_, client->second.frame);
        clients_.erase(client);
    }

    xcb_connection_t* x_;
    xcb_window_t root_;
    xcb_atom_t protocols_;
    xcb_atom_t ping_;
    // Places asked for by windows not yet framed, consumed by Frame.
    std::map<xcb_window_t, Place> asked_;
    // Framed windows, keyed by the client window rather than the frame.
    std::map<xcb_window_t, Framed> clients_;
};

} // namespace

CCornerFirstManager::CCornerFirstManager(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_window_t root = Root(connection);
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only one client may select substructure redirection on the root, so an error here means
    // another manager holds the display. The checked request waits for the server's verdict.
    xcb_generic_error_t* refused =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &redirect));
    if (refused) {
        std::free(refused);
        xcb_disconnect(connection);
        return;
    }
    // The manager names itself on the root window, as the desktop's convention has it.
    const xcb_window_t check = xcb_generate_id(connection);
    // An input-only 1x1 window, named by the property on both the root and itself.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t supporting = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t named : {root, check})
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, named, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_flush(connection);
    started_ = true;
    // The thread takes over the connection and disconnects it when it ends. started_ stays false
    // on either early return above, and no thread is started then.
    thread_ = std::thread([this, connection] { Run(connection); });
}

CCornerFirstManager::~CCornerFirstManager()
{
    // Run checks the flag before each event and after each idle poll, whose 20 ms timeout bounds
    // an idle wait.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void CCornerFirstManager::Run(xcb_connection_t* connection)
{
    // The atoms are interned here, on this thread, before any event is read.
    CManagerRun manager(connection);
    pollfd readable {xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!stop_ && !xcb_connection_has_error(connection)) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            // Woken at least now and then to see whether the test is done.
            poll(&readable, 1, 20);
            continue;
        }
        manager.Handle(event);
        std::free(event);
        // Flushed after each event so the requests it made reach the server before the next wait.
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
}
