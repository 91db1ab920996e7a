// The main window on a real X server with a window manager (DISPLAY), as a user meets it: the
// Windows Update frame is opened from the home page where the program places it, and once the
// window manager has put it there its page's result box is shown. Prints the rectangles of the
// frame and of the box as the X server shows them ("window x y w h", "box x y w h") and ends
// with 0; 2 when no window manager came, 1 when a step did not happen, 3 when Qt's OpenGL
// integration came into the process, which the programs keep out.
#include "FixFrameBase.h"
#include "FixHomePage.h"
#include "FixPageId.h"
#include "MessageBox.h"
#include "RepairPageParts.h"

#include "common/OpenGlIntegration.h"
#include "platform/Desktop.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

const int kPatience = static_cast<int>(testing_support::kPatience.count());

// The window as the X server shows it: its rectangle on the root window, once it is mapped. The
// state is asked first, so that the place read after it is at least as new.
std::optional<QRect> OnScreen(xcb_connection_t* x, const QWidget& widget)
{
    const auto id = static_cast<xcb_window_t>(widget.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_get_window_attributes_cookie_t stateAsked = xcb_get_window_attributes(x, id);
    const xcb_translate_coordinates_cookie_t placeAsked = xcb_translate_coordinates(x, id, root, 0, 0);
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(x, id);
    xcb_get_window_attributes_reply_t* state = xcb_get_window_attributes_reply(x, stateAsked, nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(x, placeAsked, nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x, sizeAsked, nullptr);
    std::optional<QRect> shown;
    if (place && size && state && state->map_state == XCB_MAP_STATE_VIEWABLE)
        shown = QRect(place->dst_x, place->dst_y, size->width, size->height);
    std::free(place);
    std::free(size);
    std::free(state);
    return shown;
}

// Whether X shows the window where the program asked to have it.
bool ShownAt(xcb_connection_t* x, const QWidget& widget, const QPoint& asked)
{
    const std::optional<QRect> shown = OnScreen(x, widget);
    return shown && shown->topLeft() == asked;
}

// Where the program asked to have a window when it showed it.
class CAskedPlace : public QObject {
public:
    explicit CAskedPlace(QWidget* window) { window->installEventFilter(this); }
    std::optional<QPoint> asked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !asked)
            asked = static_cast<QWidget*>(watched)->pos();
        return false;
    }
};

// Whether Qt's OpenGL integration was loaded, and with it the GL stack's libraries.
bool OpenGlIntegrationLoaded()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("xcbglintegrations") != std::string::npos)
            return true;
    return false;
}

void Print(const char* name, const QRect& rect)
{
    std::printf("%s %d %d %d %d\n", name, rect.x(), rect.y(), rect.width(), rect.height());
}

} // namespace

int main(int argc, char** argv)
{
    // As the programs start.
    TurnOffUnusedOpenGlIntegration();
    QApplication app(argc, argv);
    if (!QTest::qWaitFor([] { return platform::DesktopWindowManagement().runs; }, kPatience))
        return 2;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return 1;

    CFixFrameBase home(PAGE_HOME, nullptr);
    home.show();
    auto* homePage = qobject_cast<CFixHomePage*>(home.GetPage());
    CFixFrameBase* tool = homePage ? homePage->GetToolFrame(PAGE_WINDOWS_UPDATE) : nullptr;
    if (!tool || !tool->GetPage())
        return 1;
    CAskedPlace frameAsked(tool);

    std::optional<QRect> window;
    std::optional<QRect> box;
    QTimer::singleShot(0, [&] {
        if (frameAsked.asked && QTest::qWaitFor([&] { return ShownAt(x, *tool, *frameAsked.asked); }, kPatience)) {
            ResultBoxText_ texts;
            texts.type = MSGBOX_RESULT;
            texts.caption = QStringLiteral("Windows Update");
            texts.title = QStringLiteral("Operation Completed");
            CMessageBox* result = MakeResultBox(tool->GetPage(), texts);
            const QPoint boxAsked = result->pos();
            result->show();
            if (QTest::qWaitFor([&] { return ShownAt(x, *result, boxAsked); }, kPatience)) {
                window = OnScreen(x, *tool);
                box = OnScreen(x, *result);
            }
            result->close();
        }
        tool->done(0);
    });
    homePage->ShowCustmsPage(PAGE_WINDOWS_UPDATE);
    xcb_disconnect(x);
    if (OpenGlIntegrationLoaded())
        return 3;
    if (!window || !box)
        return 1;
    Print("window", *window);
    Print("box", *box);
    return 0;
}
