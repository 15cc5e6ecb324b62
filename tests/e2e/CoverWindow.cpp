#include "CoverWindow.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace e2e {

struct CoverWindow::Connection {
    Display* display = nullptr;
    Window window = 0;
};

CoverWindow::CoverWindow(const DesktopSession& desktop, int x, int y, int width, int height)
    : m_x(std::make_unique<Connection>()) {
    m_x->display = XOpenDisplay(desktop.Display().c_str());
    if (m_x->display == nullptr)
        throw std::runtime_error("cannot open display " + desktop.Display());
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = kGrey * 0x010101UL;
    m_x->window = XCreateWindow(m_x->display, DefaultRootWindow(m_x->display), x, y,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
}

CoverWindow::~CoverWindow() {
    XDestroyWindow(m_x->display, m_x->window);
    XCloseDisplay(m_x->display);
}

void CoverWindow::Map() {
    XMapRaised(m_x->display, m_x->window);
    XSync(m_x->display, False);
}

void CoverWindow::Unmap() {
    XUnmapWindow(m_x->display, m_x->window);
    XSync(m_x->display, False);
}

} // namespace e2e
