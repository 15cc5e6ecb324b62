#include "practice/RecordPlace.h"

#include <algorithm>
#include <array>

namespace practice {
namespace {
constexpr int kGap = 8; // between the drill window and this one

enum class Side { Right, Left, Below, Above };

// start..end clamped so that a length of `length` from it stays inside [low, high].
int Clamp(qint64 start, int length, int low, int high) {
    return int(std::clamp<qint64>(start, low, std::max<qint64>(low, qint64(high) + 1 - length)));
}

// The free strip of the screen on one side of the drill window.
QRect Strip(Side side, const QRect& drill, const QRect& screen) {
    switch (side) {
    case Side::Right:
        return QRect(QPoint(drill.right() + 1 + kGap, screen.top()), screen.bottomRight());
    case Side::Left:
        return QRect(screen.topLeft(), QPoint(drill.left() - 1 - kGap, screen.bottom()));
    case Side::Below:
        return QRect(QPoint(screen.left(), drill.bottom() + 1 + kGap), screen.bottomRight());
    case Side::Above:
        return QRect(screen.topLeft(), QPoint(screen.right(), drill.top() - 1 - kGap));
    }
    return {};
}

// A window of size in the strip, next to the drill window and level with it.
QRect Beside(Side side, const QRect& strip, QSize size, const QRect& drill) {
    const bool across = side == Side::Right || side == Side::Left;
    int x = side == Side::Left ? strip.right() + 1 - size.width() : strip.left();
    int y = side == Side::Above ? strip.bottom() + 1 - size.height() : strip.top();
    if (across) {
        y = Clamp(drill.top(), size.height(), strip.top(), strip.bottom());
    } else {
        x = Clamp(drill.left(), size.width(), strip.left(), strip.right());
    }
    return QRect(QPoint(x, y), size);
}
} // namespace

QRect PlaceRecordWindow(std::optional<QPoint> stored, QSize size, QSize minimum, const QRect& drill,
                        const QRect& screen) {
    // A screen smaller than the window's minimum takes the window all the same, as small as the
    // screen: its content scrolls.
    minimum = minimum.boundedTo(screen.size());
    size = size.boundedTo(screen.size()).expandedTo(minimum);
    if (stored) {
        const QRect kept = KeepOnScreen(*stored, size, minimum, screen);
        if (!kept.intersects(drill)) {
            return kept;
        }
    }
    constexpr std::array sides{Side::Right, Side::Left, Side::Below, Side::Above};
    for (Side side : sides) {
        const QRect strip = Strip(side, drill, screen);
        if (strip.width() >= size.width() && strip.height() >= size.height()) {
            return Beside(side, strip, size, drill);
        }
    }
    // No side has room for the whole window: the roomiest side, the window shrunk to it.
    Side best = Side::Right;
    qint64 bestArea = -1;
    for (Side side : sides) {
        const QRect strip = Strip(side, drill, screen);
        const QSize fits = size.boundedTo(strip.size()).expandedTo(minimum);
        const qint64 area =
            strip.isValid() && fits.width() <= strip.width() && fits.height() <= strip.height()
                ? qint64(fits.width()) * fits.height()
                : 0;
        if (area > bestArea) {
            best = side;
            bestArea = area;
        }
    }
    const QRect strip = Strip(best, drill, screen);
    const QRect placed =
        Beside(best, strip, size.boundedTo(strip.size()).expandedTo(minimum), drill);
    return KeepOnScreen(placed.topLeft(), placed.size(), minimum, screen);
}

QRect KeepOnScreen(QPoint topLeft, QSize size, QSize minimum, const QRect& screen) {
    size = size.boundedTo(screen.size()).expandedTo(minimum.boundedTo(screen.size()));
    return QRect(QPoint(Clamp(topLeft.x(), size.width(), screen.left(), screen.right()),
                        Clamp(topLeft.y(), size.height(), screen.top(), screen.bottom())),
                 size);
}

} // namespace practice
