// Standard notation's pictures drawn offscreen for tests, and what their pixels show.
#pragma once

#include "practice/notation/NotationPainter.h"

#include <QImage>
#include <QPainter>

#include <optional>
#include <vector>

namespace notation_test {

enum Letter { C, D, E, F, G, A, B };

// The drill view inside the 140 x 200 window, caption and menu bar taken off.
constexpr QSize kViewSize(138, 155);
constexpr int kTextHeight = 13;

struct Drawn {
    QImage image; // in device pixels
    notation::Layout layout;
    int dpr = 1;
};

// The picture laid out for size and drawn at a device-pixel ratio; with a border, on a canvas
// that much larger on every side (in logical pixels), the picture's own area in its middle.
inline Drawn Draw(const notation::Picture& picture, QSize size, int dpr,
                  const std::optional<QFont>& font = notation::MusicFont(), int border = 0,
                  int textHeight = kTextHeight) {
    const QSize canvas = size + QSize(2 * border, 2 * border);
    Drawn drawn{QImage(canvas * dpr, QImage::Format_RGB32), {}, dpr};
    drawn.image.setDevicePixelRatio(dpr);
    drawn.image.fill(Qt::white);
    drawn.layout = notation::LayOut(size, picture, textHeight);
    QPainter painter(&drawn.image);
    painter.translate(border, border);
    notation::Paint(painter, drawn.layout, picture, font);
    return drawn;
}

inline bool Dark(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]) < 128;
}

// Ink to be seen, antialiased edges too: at least 2% darker than white (the rasteriser leaves
// a shade of 1/255 half a pixel beyond an edge, which no eye sees).
inline bool Inked(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]) < 250;
}

// Inked pixels in a box of device pixels (cut to the image).
inline int InkedPixels(const QImage& image, QRect box) {
    box &= image.rect();
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            ink += qGray(row[x]) < 250 ? 1 : 0;
        }
    }
    return ink;
}

// Rows (device pixels) dark over at least 60% of the picture's width, grouped into lines:
// the first row of each group and its thickness.
struct Band {
    int top, rows;
    friend bool operator==(const Band&, const Band&) = default;
};
inline std::vector<Band> StaffLines(const QImage& image) {
    std::vector<Band> lines;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x) {
            dark += Dark(image, x, y) ? 1 : 0;
        }
        const bool full = dark >= image.width() * 6 / 10;
        if (full && !lines.empty() && lines.back().top + lines.back().rows == y) {
            ++lines.back().rows;
        } else if (full) {
            lines.push_back({y, 1});
        }
    }
    return lines;
}

inline bool OnLine(const std::vector<Band>& lines, int y) {
    for (const Band& b : lines) {
        if (y >= b.top && y < b.top + b.rows) {
            return true;
        }
    }
    return false;
}

// Dark pixels in a box (device pixels), staff lines' rows left out.
inline int InkIn(const QImage& image, QRect box, const std::vector<Band>& lines) {
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right() && !OnLine(lines, y); ++x) {
            ink += Dark(image, x, y) ? 1 : 0;
        }
    }
    return ink;
}

} // namespace notation_test
