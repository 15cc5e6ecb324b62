// Reading drawings back from an image: which pixels are black, dark, or of a colour.
#pragma once

#include <QImage>
#include <QRect>

#include <set>
#include <utility>

namespace pixels {

using Pixel = std::pair<int, int>; // (x, y) in device pixels

inline bool IsBlack(QRgb rgb) {
    return qRed(rgb) == 0 && qGreen(rgb) == 0 && qBlue(rgb) == 0;
}
inline bool IsDark(QRgb rgb) {
    return qGray(rgb) < 128;
}

// The device pixels of image that satisfy pred.
template <class Pred> std::set<Pixel> Where(const QImage& image, Pred pred) {
    std::set<Pixel> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pred(image.pixel(x, y))) {
                found.insert({x, y});
            }
        }
    }
    return found;
}

inline std::set<Pixel> Black(const QImage& image) {
    return Where(image, IsBlack);
}

// Every device pixel of the rectangle [x0, x1) x [y0, y1).
inline std::set<Pixel> Rect(int x0, int y0, int x1, int y1) {
    std::set<Pixel> all;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            all.insert({x, y});
        }
    }
    return all;
}

// A white image of logical size w x h at device-pixel ratio dpr.
inline QImage WhiteImage(int w, int h, qreal dpr = 1.0) {
    QImage image(QSize(int(w * dpr), int(h * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

} // namespace pixels
