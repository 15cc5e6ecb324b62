// Private to the framework: the screen areas this program's popup menus cover
// or have just uncovered. As on Windows, a menu keeps the pixels under it and
// puts them back when it closes, so what only a menu uncovers needs no repaint:
// the window's backing store shows it again as it was.
#pragma once

#include <QRegion>

class QWindow;

namespace afx {
// Starts following the application's popup menus (once per application).
void WatchMenus();

// The part of region, an expose of window in its own coordinates, that is not
// the area of a popup menu still open or closed since window's last expose.
QRegion OutsideMenus(const QWindow* window, const QRegion& region);
} // namespace afx
