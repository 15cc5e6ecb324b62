// Reading the drill view back from a screenshot of the main window's client area, by the
// view's own geometry: staff line k (k = 0..10 but 5) at view row 20 + 8k over columns 10..119,
// ledger ticks at rows 4j (j odd) over columns 30..59, the notehead of note n over columns
// 40..49 and rows 4n - 3..4n + 3, the label from (20, 125).
#pragma once

#include "XWindow.h"

#include <optional>

namespace e2e {

struct Point {
    int x = 0, y = 0;
};

// Where the view's origin lies in the picture, found by the top staff line: the first row
// holding a dark run of exactly 110 pixels, which the view draws at its row 20 from column 10.
std::optional<Point> FindViewOrigin(const Image& client);

// A dark pixel in the view at (x, y), the picture's edges bounding what is visible.
bool DarkInView(const Image& client, Point origin, int x, int y);

// The note number whose notehead is shown: the middle of the dark rows of the notehead's
// centre column that no tick covers, divided by 4. Nothing when no notehead is seen.
std::optional<int> NoteShown(const Image& client, Point origin);

// Whether anything dark is in the visible part of the label rectangle (from (20, 125)).
bool LabelShown(const Image& client, Point origin);
// Whether anything dark is in the label's own line (the first of the rectangle's text lines),
// and in the line under it (answer mode's hints and answers).
bool LabelLineShown(const Image& client, Point origin);
bool SecondLineShown(const Image& client, Point origin);

} // namespace e2e
