// Whether the desktop's window manager runs and minimises: under X11 on an X server of the test's
// own, where the test plays the window manager by the properties one keeps; elsewhere by the
// platform.
#include "support/OwnXServer.h"
#include "WindowManagement.h"
#include "XProperties.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

void SetValues(xcb_connection_t* connection, uint32_t window, const char* property, uint32_t type,
               const std::vector<uint32_t>& values)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, platform::XAtom(connection, property), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
    // Served before the program's next question: a reply to a later request of this connection.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

TEST(WindowManagement, AnXScreenIsManagedWhileAManagersCheckWindowNamesItself)
{
    COwnXServer server;
    if (!server.Started())
        GTEST_SKIP() << "no Xvfb";
    int screen = 0;
    xcb_connection_t* program = xcb_connect(server.Display().constData(), &screen);
    xcb_connection_t* manager = xcb_connect(server.Display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(program));
    ASSERT_FALSE(xcb_connection_has_error(manager));
    const auto management = [&] { return platform::XWindowManagement(program, screen); };
    EXPECT_FALSE(management().runs) << "a bare X server";

    const uint32_t root = platform::XRootWindow(manager, screen);
    ASSERT_NE(root, 0u);
    const xcb_window_t check = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    SetValues(manager, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    EXPECT_FALSE(management().runs) << "a check window that does not name itself";
    SetValues(manager, check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    EXPECT_TRUE(management().runs);
    EXPECT_FALSE(management().minimises) << "a manager that keeps no hidden state";
    SetValues(manager, root, "_NET_SUPPORTED", XCB_ATOM_ATOM,
              {platform::XAtom(manager, "_NET_WM_STATE"), platform::XAtom(manager, "_NET_WM_STATE_HIDDEN")});
    EXPECT_TRUE(management().minimises);

    // The manager ends: its check window goes, while the root window keeps what it wrote.
    xcb_disconnect(manager);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return !management().runs; }));
    EXPECT_FALSE(management().minimises);
    EXPECT_FALSE(platform::XWindowManagement(program, screen + 1).runs) << "a screen the server lacks";
    xcb_disconnect(program);
}

TEST(WindowManagement, TheOffscreenDesktopFramesNoWindowButMinimisesAsAsked)
{
    const platform::WindowManagement management = platform::DesktopWindowManagement();
    EXPECT_FALSE(management.runs);
    EXPECT_TRUE(management.minimises);
}

} // namespace
