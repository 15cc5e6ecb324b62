// Draws a written note in standard notation: the clef (both, with the brace, on the grand
// staff), the key signature, the notehead with only the ledger lines it needs, its accidental
// in front and its stem, scaled to the size it is given. Glyphs come from the Noto Music font;
// without it the staff, the ledger lines and the note are drawn all the same, without clefs or
// signs.
#pragma once

#include "practice/notation/Notation.h"

#include <QFont>
#include <QRect>

#include <array>
#include <optional>

class QPainter;

namespace notation {

// The music font, loaded once from Debian's fonts-noto-core (or found by its family); none
// when it is missing, which standard error is told once.
const std::optional<QFont>& MusicFont();
// The same from a given file, for tests: none if that file holds no font.
std::optional<QFont> LoadMusicFont(const QString& path);

// What a picture shows.
struct Picture {
    Clef clef = Clef::Grand;
    Range range;      // the staff leaves room for the ledger lines of all of it
    int keySlots = 0; // room for this many signs of a key signature (the most that comes)
    int key = 0;
    Note note;
    bool showNote = true; // false: the staff, clef and key alone (answer mode's pause)
    // Whether notes of the range may come with an accidental in front (room is kept for it).
    bool accidentals = true;
};

// Where everything of a picture lies, in the logical pixels of its size.
struct Layout {
    int space = 0; // staff spacing: the distance of two staff lines
    int lineWidth = 1;
    int staffLeft = 0, staffRight = 0;
    std::array<int, 2> bottomLine{}; // y of each staff's bottom line (the upper staff first)
    int braceX = 0, clefX = 0, keyX = 0, accidentalX = 0;
    int noteX = 0;    // the notehead's centre
    QRect label;      // the label as written, left of the note below the staff
    QRect secondLine; // the answer's line, left of the note above the staff
    int staffCount = 1;

    // The height of a position on a staff, at the middle of its line's thickness (positions
    // count half spaces up from the bottom line).
    double Y(int staff, int position) const;
    // The first row of the line at an even position.
    int LineRow(int staff, int position) const;
    int TopLine(int staff) const { return bottomLine[staff] - 4 * space; }
};

// Fits the picture's staff, its range and a line of text of textHeight pixels above and below
// into size: the texts lie on no ink of the picture, and nothing leaves the window but, where
// that keeps the spacing at 10 pixels, the tips of the outermost notes' accidentals.
Layout LayOut(QSize size, const Picture& picture, int textHeight);
// Draws the picture (not its texts) with antialiasing in black.
void Paint(QPainter& painter, const Layout& layout, const Picture& picture,
           const std::optional<QFont>& font);

} // namespace notation
