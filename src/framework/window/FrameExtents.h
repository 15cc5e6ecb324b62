// Private to the framework: the window manager's frame around a top-level
// window, as the window system reports it and before the window is mapped.
#pragma once

#include <QMargins>

#include <functional>

class QWidget;

namespace afx {
// The frame around window as the window system reports it (empty until the
// window manager has framed the window).
QMargins FrameMargins(const QWidget* window);

// Centres window's frame over owner's (over the screen without one), kept on
// the screen. Before the window manager has framed the window, its frame is
// taken to be as wide as the owner's.
void CentreOver(QWidget* window, const QWidget* owner);

// Asks the window manager which frame it will put around window
// (_NET_REQUEST_FRAME_EXTENTS, X11 only) and waits briefly for the answer;
// empty margins where the window system or the window manager cannot tell.
// From then on calls changed whenever the window manager changes that frame
// (_NET_FRAME_EXTENTS): taking the decorations away, fullscreen. changed gets
// the new frame; the watch ends with window.
QMargins RequestFrameExtents(QWidget* window, std::function<void(const QMargins&)> changed);
} // namespace afx
