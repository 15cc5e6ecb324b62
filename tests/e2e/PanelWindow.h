// A panel of the test's own along the bottom of the screen of a DesktopSession, as a desktop's
// task bar: a dock window that reserves its strip (_NET_WM_STRUT_PARTIAL), so that the window
// manager's work area, and with it a program's available screen, leaves the strip out.
#pragma once

#include "DesktopSession.h"

#include <memory>

namespace e2e {

struct WorkArea {
    int x = 0, y = 0, width = 0, height = 0;
};

class PanelWindow {
public:
    // Returns once the window manager's work area (_NET_WORKAREA) leaves the panel out; throws
    // std::runtime_error if it does not within a few seconds.
    PanelWindow(const DesktopSession& desktop, int height);
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    // The screen above the panel, as the window manager gives it.
    WorkArea Area() const { return m_area; }

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    WorkArea m_area;
};

} // namespace e2e
