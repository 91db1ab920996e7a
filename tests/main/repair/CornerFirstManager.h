// A reparenting window manager of the test's own on an X server, doing in a fixed order what a
// real one (openbox) does in a race with the program: it frames a window at the screen's corner
// and moves the frame to the window's place only once the program has answered a ping sent after
// the framing, so the program has read every event of the framing by then. Like openbox it sends
// no synthetic ConfigureNotify for that move, the window ending where it asked to be. A program
// that takes its window's place from the events it read then believes the window at the corner
// (Qt does, for a window placed in its frame after the framing).
#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

struct xcb_connection_t;

class CCornerFirstManager {
public:
    explicit CCornerFirstManager(const QByteArray& display);
    ~CCornerFirstManager();

    // False when the display could not be reached or another manager holds it.
    bool Started() const { return started_; }

private:
    void Run(xcb_connection_t* connection);

    std::thread thread_;
    std::atomic<bool> stop_ {false};
    bool started_ = false;
};
