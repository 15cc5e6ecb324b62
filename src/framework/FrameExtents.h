// Private to the framework: the window manager's frame around a top-level
// window that is not mapped yet.
#pragma once

#include <QMargins>

class QWidget;

namespace afx {
// Asks the window manager which frame it will put around window
// (_NET_REQUEST_FRAME_EXTENTS, X11 only) and waits briefly for the answer.
// Empty margins where the window system or the window manager cannot tell.
QMargins RequestFrameExtents(QWidget* window);
} // namespace afx
