// What the desktop tells the program's windows, beyond the Windows calls that ask for it.
#pragma once

#pragma GCC visibility push(default)

namespace platform {

// The desktop's active window became (true) or stopped being (false) full-screen: every
// application bar (SHAppBarMessage) hears ABN_FULLSCREENAPP through its callback message, once per
// change. Under X11 the layer follows the desktop's active window itself and calls this; where no
// desktop tells of full-screen windows (the offscreen platform of tests, Wayland), nothing does
// but a caller such as a test. On the GUI thread only.
void AnnounceFullScreen(bool fullScreen);

// Whether the desktop composites its windows: DwmIsCompositionEnabled answers this from now on,
// whatever the desktop says. For a caller such as a test on the offscreen platform, which cannot
// be without composition otherwise.
void AnnounceComposition(bool composited);

// Whether a window manager manages the program's top-level windows (frames, moves and stacks them:
// runs), and whether it also minimises them on request (minimises), so that a minimised window
// leaves the screen and waits where the user finds it again. Asked anew at each call: under X11 one
// or two round trips to the program's X server; the offscreen and minimal platforms of tests frame
// no window but keep a window's state as asked, minimised too; any other desktop manages and
// minimises its windows.
struct WindowManagement {
    bool runs = false;
    bool minimises = false;
};
WindowManagement DesktopWindowManagement();

} // namespace platform

#pragma GCC visibility pop
