// What the drill's repaint must draw, in logical pixels: the ten staff lines,
// the fifteen ledger ticks, the stem, the notehead's box and the label.
#pragma once

#include "LabelInk.h"
#include "PixelHelpers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "framework/afxgdi.h"

namespace drill_test {

using pixels::kLabelBottom;
using pixels::kLabelLeft;
using pixels::kLabelRight;
using pixels::kLabelTop;

inline bool InNoteheadBox(int note, int x, int y) {
    const int ny = 4 * note;
    return x >= 40 && x < 50 && y >= ny - 3 && y < ny + 4;
}

// Staff lines, ticks and the stem of note, cut at the top edge.
inline std::set<pixels::Pixel> LinesOf(int note) {
    std::set<pixels::Pixel> all;
    for (int k = 0; k <= 10; ++k) {
        if (k != 5) {
            const auto line = pixels::Rect(10, 20 + 8 * k, 120, 21 + 8 * k);
            all.insert(line.begin(), line.end());
        }
    }
    for (int j = 1; j <= 29; j += 2) {
        const auto tick = pixels::Rect(30, 4 * j, 60, 4 * j + 1);
        all.insert(tick.begin(), tick.end());
    }
    const int y = 4 * note;
    for (int row = std::max(0, y - 23); row <= y; ++row) {
        all.insert({48, row});
    }
    return all;
}

// The same set at a device-pixel ratio (each logical pixel becomes dpr x dpr).
inline std::set<pixels::Pixel> Scaled(const std::set<pixels::Pixel>& logical, int dpr) {
    std::set<pixels::Pixel> device;
    for (const auto& [x, y] : logical) {
        for (int dy = 0; dy < dpr; ++dy) {
            for (int dx = 0; dx < dpr; ++dx) {
                device.insert({x * dpr + dx, y * dpr + dy});
            }
        }
    }
    return device;
}

// The dark pixels of the label text as QPainter draws the Unicode text with
// the framework's font at the label rectangle's top-left corner.
inline std::set<pixels::Pixel> ExpectedLabelPixels(const QString& text, qreal dpr) {
    QImage image = pixels::WhiteImage(200, 200, dpr);
    QPainter painter(&image);
    const QFont font = afx::DrawTextFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setClipRect(
        QRect(kLabelLeft, kLabelTop, kLabelRight - kLabelLeft, kLabelBottom - kLabelTop));
    painter.drawText(QPoint(kLabelLeft, kLabelTop + QFontMetrics(font).ascent()), text);
    painter.end();
    return pixels::Where(image, pixels::IsDark);
}

// The label of note number n (1-based) in Unicode, as it is meant to read.
inline QString ExpectedLabel(int note) {
    static const char16_t* const kLabels[29] = {
        u"6C　ド",   u"5B　シ",   u"5A　ラ", u"5G　ソ", u"5F　ファ", u"5E　ミ",
        u"5D　レ",   u"5C　ド",   u"4B　シ", u"4A　ラ", u"4G　ソ",   u"4F　ファ",
        u"4E　ミ",   u"4D　レ",   u"4C　ド", u"3B　シ", u"3A　ラ",   u"3G　ソ",
        u"3F　ファ", u"3E　ミ",   u"3D　レ", u"3C　ド", u"2B　シ",   u"2A　ラ",
        u"2G　ソ",   u"2F　ファ", u"2E　ミ", u"2D　レ", u"2C　ド"};
    return QString::fromUtf16(kLabels[note - 1]);
}

} // namespace drill_test
