// A plain window of the test's own over a part of the screen of a DesktopSession, above every
// other window: it is override-redirect, so that the window manager neither places nor
// restacks it. Flat grey (0x808080), so that a screenshot tells it from the program's windows.
// Mapping and unmapping it uncovers what lies below as another program's window would.
#pragma once

#include "DesktopSession.h"

#include <memory>

namespace e2e {

class CoverWindow {
public:
    CoverWindow(const DesktopSession& desktop, int x, int y, int width, int height);
    ~CoverWindow();
    CoverWindow(const CoverWindow&) = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;

    // Each returns once the X server has carried it out.
    void Map();
    void Unmap();
    static constexpr int kGrey = 0x80;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace e2e
