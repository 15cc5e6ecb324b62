#include "DrillPicture.h"

#include <algorithm>

namespace e2e {

namespace {
constexpr int kStaffLeft = 10, kStaffRight = 119;
constexpr int kTopLine = 20;
constexpr int kNoteCentre = 44;
constexpr int kLabelLeft = 20, kLabelTop = 125;
// The text lines' height in the program's font (IPAPGothic at 12 pixels).
constexpr int kLineHeight = 13;

bool DarkRows(const Image& client, Point origin, int top, int bottom) {
    for (int y = origin.y + top; y < std::min(origin.y + bottom, client.height); ++y)
        for (int x = origin.x + kLabelLeft; x < client.width; ++x)
            if (client.Dark(x, y))
                return true;
    return false;
}
} // namespace

std::optional<Point> FindViewOrigin(const Image& client) {
    const int length = kStaffRight - kStaffLeft + 1;
    for (int y = 0; y < client.height; ++y) {
        for (int x = 0; x < client.width;) {
            if (!client.Dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < client.width && client.Dark(x, y))
                ++x;
            if (x - start == length)
                return Point{start - kStaffLeft, y - kTopLine};
        }
    }
    return std::nullopt;
}

bool DarkInView(const Image& client, Point origin, int x, int y) {
    return client.Dark(origin.x + x, origin.y + y);
}

std::optional<int> NoteShown(const Image& client, Point origin) {
    int sum = 0, count = 0;
    for (int y = 0; y < kLabelTop; ++y) {
        const bool onTick = y % 8 == 4;
        if (!onTick && DarkInView(client, origin, kNoteCentre, y)) {
            sum += y;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return (sum / count + 2) / 4;
}

bool LabelShown(const Image& client, Point origin) {
    return DarkRows(client, origin, kLabelTop, client.height - origin.y);
}

bool LabelLineShown(const Image& client, Point origin) {
    return DarkRows(client, origin, kLabelTop, kLabelTop + kLineHeight);
}

bool SecondLineShown(const Image& client, Point origin) {
    return DarkRows(client, origin, kLabelTop + kLineHeight, kLabelTop + 2 * kLineHeight);
}

} // namespace e2e
