#include "PanelWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace e2e {

struct PanelWindow::Connection {
    Display* display = nullptr;
    Window window = 0;
};

namespace {

// The first desktop's work area as the window manager publishes it on the root window.
std::optional<WorkArea> ReadWorkArea(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<WorkArea> area;
    if (format == 32 && count >= 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        area = WorkArea{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    XFree(data);
    return area;
}

} // namespace

PanelWindow::PanelWindow(const DesktopSession& desktop, int height)
    : m_x(std::make_unique<Connection>()) {
    Display* display = XOpenDisplay(desktop.Display().c_str());
    if (display == nullptr)
        throw std::runtime_error("cannot open display " + desktop.Display());
    m_x->display = display;
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    m_x->window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, screenHeight - height,
                                      unsigned(screenWidth), unsigned(height), 0, 0, 0x404040);
    Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, m_x->window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                    XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
    // left, right, top, bottom; then the start and end of each strip along its edge.
    long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screenWidth - 1};
    XChangeProperty(display, m_x->window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XChangeProperty(display, m_x->window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
    // Where it was put, as a panel asks: the window manager places it nowhere else.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints.x = 0;
    hints.y = screenHeight - height;
    hints.min_width = hints.max_width = screenWidth;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, m_x->window, &hints);
    XMapWindow(display, m_x->window);
    XSync(display, False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const std::optional<WorkArea> area = ReadWorkArea(display);
        if (area && area->height == screenHeight - height) {
            m_area = *area;
            return;
        }
        if (std::chrono::steady_clock::now() > until) {
            XDestroyWindow(display, m_x->window);
            XCloseDisplay(display);
            throw std::runtime_error("the window manager's work area does not leave the panel out");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PanelWindow::~PanelWindow() {
    XDestroyWindow(m_x->display, m_x->window);
    XCloseDisplay(m_x->display);
}

} // namespace e2e
