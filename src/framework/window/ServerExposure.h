// Private to the framework: whether the X server has shown a top-level window
// since it was last mapped. Qt counts a window as exposed as soon as the server
// reports it mapped, but a window manager maps the window inside its frame and
// may map the frame only after it (openbox does, on a restore): what is drawn in
// between never reaches the screen. The server's Expose comes once the window
// can be seen, so a repaint waits for it, as an X client that draws on Expose.
#pragma once

class QWindow;

namespace afx {
// Starts following the X server's Expose and UnmapNotify events (once per
// application; nothing off Qt's X11 platform). Call before a window is first shown.
void WatchServerExposures();

// Whether the X server has exposed window since it was last mapped; always
// true off Qt's X11 platform, where the platform's own expose is what counts.
bool ServerExposed(const QWindow* window);
} // namespace afx
