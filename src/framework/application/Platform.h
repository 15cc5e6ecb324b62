// The window system the program starts on, chosen before the Qt application exists.
#pragma once

namespace afx {

// Picks Qt's platform unless the user chose one (QT_QPA_PLATFORM, or -platform on the command
// line): X11 (xcb) whenever an X server answers, as XWayland does in a Wayland session, since
// only there can the main window stay on top and keep its outer size; a Wayland compositor
// otherwise. When no window system the program could start on answers, prints the program's
// one line and returns false.
bool ChooseWindowSystem(int argc, char** argv);

// The program's one line for a window system it cannot reach.
void PrintNoWindowSystem();

// Once the Qt application exists: on Wayland, says once on standard error that the window
// cannot stay on top there.
void ReportWindowSystemLimits();

} // namespace afx
