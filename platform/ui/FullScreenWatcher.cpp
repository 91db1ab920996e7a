/*
 * Tracks whether the active X window is full screen, over its own xcb connection. The constructor
 * listens for property changes on the root window and starts following the active window. A socket
 * notifier then drives ReadEvents, which sorts PropertyNotify events into two cases. A change of
 * _NET_ACTIVE_WINDOW on the root moves the property subscription to the new active window. A
 * change of _NET_WM_STATE on the active window reports again, through AnnounceFullScreen, whether
 * that state holds _NET_WM_STATE_FULLSCREEN.
 */
#include "FullScreenWatcher.h"
#include "XProperties.h"

#include "platform/Desktop.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

void ListenToProperties(xcb_connection_t* connection, uint32_t window, bool listen)
{
    // This replaces the event mask this connection holds on the window; NO_EVENT stops its
    // property notifications.
    const uint32_t mask = listen ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

CFullScreenWatcher::CFullScreenWatcher(QObject* parent) : QObject(parent)
{
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // On a failed connection or a missing root, the constructor stops early, leaving notifier_
    // unset and no events read.
    if (xcb_connection_has_error(connection_))
        return;
    root_ = XRootWindow(connection_, screenNumber);
    if (!root_)
        return;
    activeAtom_ = XAtom(connection_, "_NET_ACTIVE_WINDOW");
    stateAtom_ = XAtom(connection_, "_NET_WM_STATE");
    fullScreenAtom_ = XAtom(connection_, "_NET_WM_STATE_FULLSCREEN");
    ListenToProperties(connection_, root_, true);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CFullScreenWatcher::ReadEvents);
    FollowActiveWindow();
    // Events that came with the replies wait in the connection's queue, unseen by the notifier.
    ReadEvents();
}

CFullScreenWatcher::~CFullScreenWatcher()
{
    xcb_disconnect(connection_);
}

void CFullScreenWatcher::FollowActiveWindow()
{
    const std::vector<uint32_t> active = XValues(connection_, root_, activeAtom_, XCB_ATOM_WINDOW);
    // With no active window, the window id is 0 and no window is followed.
    const uint32_t window = active.empty() ? 0 : active.front();
    if (window != active_) {
        if (active_)
            ListenToProperties(connection_, active_, false);
        active_ = window;
        if (active_)
            ListenToProperties(connection_, active_, true);
        // Flushing sends the event mask changes to the server now rather than with some later
        // request.
        xcb_flush(connection_);
    }
    AnnounceState();
}

void CFullScreenWatcher::AnnounceState()
{
    // With no active window, the state is empty, so the announcement is false.
    const std::vector<uint32_t> state = active_ ? XValues(connection_, active_, stateAtom_, XCB_ATOM_ATOM) : std::vector<uint32_t>();
    AnnounceFullScreen(std::find(state.begin(), state.end(), fullScreenAtom_) != state.end());
}

void CFullScreenWatcher::ReadEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const XReply<xcb_generic_event_t> owned(event);
        // The high bit marks events that another client sent, so masking it keeps those events
        // too.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == root_ && change->atom == activeAtom_)
            FollowActiveWindow();
        else if (change->window == active_ && change->atom == stateAtom_)
            AnnounceState();
    }
    // A broken connection would keep waking the notifier, so reading stops.
    if (xcb_connection_has_error(connection_))
        notifier_->setEnabled(false);
}

} // namespace platform
