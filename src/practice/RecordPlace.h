// Where the record window opens: at its stored place when that lies clear of
// the drill window, kept on the available screen; else beside the drill
// window, which stays on top of every other window and would cover it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace practice {

// The frame rectangle for a window of frame size `size` (shrunk towards
// `minimum` where the screen has no room for it, and never larger than the
// screen) given its stored place, the drill window's frame and the available
// screen.
QRect PlaceRecordWindow(std::optional<QPoint> stored, QSize size, QSize minimum, const QRect& drill,
                        const QRect& screen);

// The frame rectangle of size `size` at `topLeft` kept on the available screen: no larger than
// the screen nor smaller than `minimum` (where the screen has room for that), moved only as far
// as it must be to lie within the screen.
QRect KeepOnScreen(QPoint topLeft, QSize size, QSize minimum, const QRect& screen);

} // namespace practice
