// The drill's label rectangle, in logical pixels, and the ink found in it.
#pragma once

#include "PixelHelpers.h"

#include <QImage>

#include <set>

namespace pixels {

inline constexpr int kLabelLeft = 20, kLabelTop = 125, kLabelRight = 180, kLabelBottom = 200;

inline bool InLabelRect(int x, int y) {
    return x >= kLabelLeft && x < kLabelRight && y >= kLabelTop && y < kLabelBottom;
}

// The dark device pixels of image inside the label rectangle (at the image's
// device-pixel ratio).
inline std::set<Pixel> LabelInk(const QImage& image) {
    const int d = int(image.devicePixelRatio());
    std::set<Pixel> ink;
    for (const Pixel& p : Where(image, IsDark)) {
        if (InLabelRect(p.first / d, p.second / d)) {
            ink.insert(p);
        }
    }
    return ink;
}

} // namespace pixels
