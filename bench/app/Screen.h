// The X server's screen, read straight through Xlib: fast enough to poll every few
// milliseconds for the moment something appears.
#pragma once

#include "XWindow.h"

#include <string>

typedef struct _XDisplay Display;

namespace bench {

class Screen {
public:
    explicit Screen(const std::string& display);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The whole root window.
    e2e::Image Capture() const;

private:
    Display* m_display;
};

} // namespace bench
