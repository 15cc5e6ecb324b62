// Reading the record window's grabs: a pixel at a logical point, dark ink in a logical
// rectangle (through the grab's device-pixel ratio), and UTF-8 text literals as QString.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace practice_test {

// A pixel of a grab, at a point in the widget's own (logical) coordinates.
inline QColor At(const QImage& shot, const QPoint& logical) {
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)));
}

// Whether any pixel of the logical rectangle is dark.
inline bool DarkIn(const QImage& shot, const QRect& logical) {
    const qreal ratio = shot.devicePixelRatio();
    const QRect device(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                       QPoint(qRound((logical.right() + 1) * ratio) - 1,
                              qRound((logical.bottom() + 1) * ratio) - 1));
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 128) {
                return true;
            }
        }
    }
    return false;
}

inline QString U8(const char8_t* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

} // namespace practice_test
