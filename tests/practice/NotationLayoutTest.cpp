// Standard notation's layout, read back from offscreen pictures: the label and the answer's
// line never lie on ink of the staff, clefs, key signature or note, for every clef, the
// outermost notes of short and wide ranges with their ledger lines, stems and accidentals, at
// 1x, 2x and in resized windows; nothing but an accidental's tip leaves the window; without
// accidentals the notes get their room; at the window's size the spacing stays at least 10
// pixels for every clef, key and accidental, the signs of the key apart from each other and
// from the note's accidental, each on its place.
#include "NotationDrawing.h"

#include "framework/afxgdi.h"
#include "framework/afxstr.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using notation::Clef;
using notation::Note;
using notation::Range;
using namespace notation_test;

const char* const kClefNames[] = {"grand", "treble", "bass", "alto", "tenor"};

// The step of a natural MIDI key (the ranges hold naturals).
int StepOf(int key) {
    int step = 0;
    while (notation::NaturalKey(step) < key) {
        ++step;
    }
    return step;
}

Range Single(int step) {
    return {notation::NaturalKey(step), notation::NaturalKey(step)};
}

// The ranges whose outermost notes reach furthest from the staff or come close to the texts:
// the default and the widest, their lowest and highest notes alone, and on each staff the
// middle line (its stem down, below the staff on the lower one) and the space under it (its
// stem up, above the upper one).
std::vector<Range> RangesOf(Clef clef) {
    const Range widest = notation::WidestRange(clef);
    const Range usual = notation::DefaultRange(clef);
    std::vector<Range> ranges = {usual,
                                 widest,
                                 Single(StepOf(usual.low)),
                                 Single(StepOf(usual.high)),
                                 Single(StepOf(widest.low)),
                                 Single(StepOf(widest.high))};
    for (int staff = 0; staff < notation::StaffCount(clef); ++staff) {
        const int bottom = notation::BottomLineStep(notation::ClefOfStaff(clef, staff));
        ranges.push_back(Single(bottom + notation::kMiddleLine));
        ranges.push_back(Single(bottom + notation::kMiddleLine - 1));
    }
    return ranges;
}

// The range's lowest and highest notes, each flat, natural and sharp.
std::vector<Note> OutermostNotes(Range range) {
    std::vector<Note> notes;
    for (const int step : {StepOf(range.low), StepOf(range.high)}) {
        for (int alter = -1; alter <= 1; ++alter) {
            notes.push_back(notation::NoteAt(step, alter));
        }
    }
    return notes;
}

struct Size {
    QSize size;
    int dpr;
};
// The window's size at 1x and 2x, and resized larger, wider and taller.
const Size kSizes[] = {{kViewSize, 1},       {kViewSize, 2},       {QSize(276, 310), 1},
                       {QSize(220, 170), 1}, {QSize(138, 260), 1}, {QSize(400, 155), 1}};

// Keys and the signs they leave room for: as many as they have, or seven (random keys).
const std::pair<int, int> kKeys[] = {{0, 0}, {0, 7}, {3, 3}, {7, 7}, {-7, 7}, {-2, 7}};

int TextHeight() {
    return QFontMetrics(afx::DrawTextFont()).height();
}

// Ink of the picture inside a box of logical pixels, on a canvas with a border round it.
int InkedIn(const Drawn& drawn, const QRect& box, int border) {
    return InkedPixels(drawn.image, QRect((box.topLeft() + QPoint(border, border)) * drawn.dpr,
                                          box.size() * drawn.dpr));
}

// Ink of the picture outside its window, on a canvas with a border round it.
int InkedOutside(const Drawn& drawn, QSize window, int border) {
    const QRect inside(QPoint(border, border) * drawn.dpr, window * drawn.dpr);
    const int width = drawn.image.width();
    const int height = drawn.image.height();
    return InkedPixels(drawn.image, QRect(0, 0, width, inside.top())) +
           InkedPixels(drawn.image, QRect(0, inside.bottom() + 1, width, height)) +
           InkedPixels(drawn.image, QRect(0, inside.top(), inside.left(), inside.height())) +
           InkedPixels(drawn.image,
                       QRect(inside.right() + 1, inside.top(), width, inside.height()));
}

std::string Describe(Clef clef, Range range, int key, const Note& note, const Size& size) {
    return std::string(kClefNames[int(clef)]) + " range " + std::to_string(range.low) + ".." +
           std::to_string(range.high) + " key " + std::to_string(key) + " note " +
           notation::Spelling(note) + " at " + std::to_string(size.size.width()) + "x" +
           std::to_string(size.size.height()) + " @" + std::to_string(size.dpr);
}

// The picture at a size: its texts' boxes hold no ink, and nothing lies outside the window but,
// where the spacing is held at 10 pixels, the tip of the note's accidental.
testing::AssertionResult TextsClearAndInside(const notation::Picture& picture, const Size& size) {
    constexpr int kBorder = 24; // room round the window for what would fall outside it
    const int textHeight = TextHeight();
    const Drawn drawn =
        Draw(picture, size.size, size.dpr, notation::MusicFont(), kBorder, textHeight);
    const notation::Layout& layout = drawn.layout;
    if (layout.label != QRect(layout.label.left(), size.size.height() - textHeight,
                              layout.label.width(), textHeight) ||
        layout.secondLine != QRect(layout.label.left(), 0, layout.label.width(), textHeight)) {
        return testing::AssertionFailure()
               << "texts not a line high at the window's bottom and top";
    }
    if (const int ink = InkedIn(drawn, layout.label, kBorder)) {
        return testing::AssertionFailure() << ink << " pixels of ink under the label";
    }
    if (const int ink = InkedIn(drawn, layout.secondLine, kBorder)) {
        return testing::AssertionFailure() << ink << " pixels of ink under the answer's line";
    }
    const bool sign = notation::SignOf(picture.note, picture.key) != notation::Sign::None;
    if (const int outside = InkedOutside(drawn, size.size, kBorder);
        outside > 0 && (!sign || layout.space != 10)) {
        return testing::AssertionFailure()
               << outside << " pixels of ink outside the window, spacing " << layout.space;
    }
    return testing::AssertionSuccess();
}

TEST(NotationLayoutTest, TheTextsNeverLieOnInkAndOnlyAnAccidentalsTipLeavesTheWindow) {
    ASSERT_TRUE(notation::MusicFont().has_value()) << "the music font (fonts-noto-core)";
    int cases = 0;
    for (int c = 0; c < notation::kClefCount; ++c) {
        const Clef clef = Clef(c);
        for (const Range& range : RangesOf(clef)) {
            for (const auto& [key, keySlots] : kKeys) {
                for (const Note& note : OutermostNotes(range)) {
                    const bool sign = notation::SignOf(note, key) != notation::Sign::None;
                    for (const Size& size : kSizes) {
                        // Without accidentals chosen, notes come as the key gives them and the
                        // layout keeps no room for a sign.
                        for (const bool accidentals : {true, false}) {
                            if (sign && !accidentals) {
                                continue;
                            }
                            notation::Picture picture{clef, range, keySlots, key, note};
                            picture.accidentals = accidentals;
                            ASSERT_TRUE(TextsClearAndInside(picture, size))
                                << Describe(clef, range, key, note, size) << " room for "
                                << keySlots << (accidentals ? "" : ", no accidentals");
                            ++cases;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 2000);
}

TEST(NotationLayoutTest, WithoutAccidentalsTheNotesTakeTheRoomTheirSignsWouldNeed) {
    for (int c = 0; c < notation::kClefCount; ++c) {
        notation::Picture picture{Clef(c), notation::DefaultRange(Clef(c)), 0, 0, Note{C, 4, 0}};
        for (const QSize size : {kViewSize, kViewSize * 2}) {
            const int with = notation::LayOut(size, picture, kTextHeight).space;
            picture.accidentals = false;
            const int without = notation::LayOut(size, picture, kTextHeight).space;
            picture.accidentals = true;
            EXPECT_GE(without, with) << kClefNames[c] << " at " << size.width();
            if (size != kViewSize) {
                // Twice the window's size, with room for the outermost notes' signs or not.
                EXPECT_GT(without, with) << kClefNames[c];
                EXPECT_GE(without, 2 * notation::LayOut(kViewSize, picture, kTextHeight).space)
                    << kClefNames[c];
            }
        }
    }
}

TEST(NotationLayoutTest, TheLabelHoldsTheLongestNameOfTheRange) {
    const QFontMetrics metrics(afx::DrawTextFont());
    for (int c = 0; c < notation::kClefCount; ++c) {
        const Clef clef = Clef(c);
        const Range range = notation::DefaultRange(clef);
        for (const int key : {0, 7, -7}) {
            const notation::Picture picture{clef, range, 7, key, Note{C, 4, 0}};
            const notation::Layout layout = notation::LayOut(kViewSize, picture, TextHeight());
            int widest = 0;
            for (const Note& note : notation::NotesOfRange(range, 3, key)) {
                widest = std::max(widest,
                                  metrics.horizontalAdvance(afx::FromCp932(notation::Label(note))));
            }
            EXPECT_GE(layout.label.width(), widest) << kClefNames[c] << " key " << key;
            EXPECT_EQ(layout.secondLine.width(), layout.label.width());
        }
    }
}

// Runs of columns with ink off the staff lines, in a band of columns (device pixels).
int InkedRuns(const QImage& image, int left, int right) {
    const std::vector<Band> lines = StaffLines(image);
    int runs = 0;
    bool inRun = false;
    for (int x = left; x < right; ++x) {
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y) {
            inked = !OnLine(lines, y) && Inked(image, x, y);
        }
        runs += inked && !inRun ? 1 : 0;
        inRun = inked;
    }
    return runs;
}

TEST(NotationLayoutTest, EveryKeyKeepsTenPixelsASpaceItsSignsApartAndClearOfTheAccidental) {
    ASSERT_TRUE(notation::MusicFont().has_value()) << "the music font (fonts-noto-core)";
    for (int c = 0; c < notation::kClefCount; ++c) {
        const Clef clef = Clef(c);
        // A note on the staff, the middle line of the upper one, so no ledger line comes near.
        const int step = notation::BottomLineStep(notation::ClefOfStaff(clef, 0)) + 4;
        for (int key = -notation::kMaxKey; key <= notation::kMaxKey; ++key) {
            for (const int keySlots : {std::abs(key), notation::kMaxKey}) {
                for (int alter = -1; alter <= 1; ++alter) {
                    const Note note = notation::NoteAt(step, alter);
                    const std::string what =
                        std::string(kClefNames[c]) + " key " + std::to_string(key) + " room for " +
                        std::to_string(keySlots) + " note " + notation::Spelling(note);
                    const notation::Picture picture{clef, notation::DefaultRange(clef), keySlots,
                                                    key, note};
                    for (const int dpr : {1, 2}) {
                        const Drawn drawn = Draw(picture, kViewSize, dpr);
                        const notation::Layout& layout = drawn.layout;
                        EXPECT_GE(layout.space, 10) << what;
                        // Each sign of the key, and the accidental, a run of inked columns of
                        // its own between the clef and the notehead's stem.
                        const int sign =
                            notation::SignOf(note, key) == notation::Sign::None ? 0 : 1;
                        const int left = layout.keyX * dpr;
                        const int right = (layout.noteX - layout.space * 7 / 10) * dpr;
                        EXPECT_EQ(InkedRuns(drawn.image, left, right), std::abs(key) + sign)
                            << what << " @" << dpr;
                    }
                }
            }
        }
    }
}

TEST(NotationLayoutTest, KeySignsSitOnTheirLinesAndSpaces) {
    ASSERT_TRUE(notation::MusicFont().has_value()) << "the music font (fonts-noto-core)";
    for (int c = 0; c < notation::kClefCount; ++c) {
        const Clef clef = Clef(c);
        for (const int key : {1, -1}) {
            for (const int dpr : {1, 2}) {
                notation::Picture picture{clef, notation::DefaultRange(clef), 1, key, {}};
                picture.showNote = false;
                const Drawn drawn = Draw(picture, kViewSize, dpr);
                const notation::Layout& layout = drawn.layout;
                const std::vector<Band> lines = StaffLines(drawn.image);
                for (int staff = 0; staff < layout.staffCount; ++staff) {
                    const int position =
                        notation::KeySignature(notation::ClefOfStaff(clef, staff), key).front();
                    // The sign's ink off the staff lines, around its staff.
                    const double y = layout.Y(staff, position) * dpr;
                    const int reach = 2 * layout.space * dpr;
                    int top = -1, bottom = -1;
                    for (int row = int(y) - reach; row <= int(y) + reach; ++row) {
                        for (int x = layout.keyX * dpr; x < layout.accidentalX * dpr; ++x) {
                            if (!OnLine(lines, row) && Inked(drawn.image, x, row)) {
                                top = top < 0 ? row : top;
                                bottom = row;
                            }
                        }
                    }
                    const std::string what = std::string(kClefNames[c]) + " staff " +
                                             std::to_string(staff) + " key " + std::to_string(key) +
                                             " @" + std::to_string(dpr);
                    ASSERT_GE(top, 0) << what;
                    const double s = layout.space * dpr;
                    if (key > 0) {
                        // A sharp centred on its place, about two and a half spaces high.
                        EXPECT_NEAR((top + bottom + 1) / 2.0, y, 1.0 * dpr) << what;
                        EXPECT_NEAR(bottom - top + 1, 2.4 * s, 0.3 * s) << what;
                    } else {
                        // A flat's bowl round its place: the bowl's foot half a space below,
                        // the stem rising well above it.
                        EXPECT_NEAR(bottom + 1 - y, 0.65 * s, 0.25 * s) << what;
                        EXPECT_GT(y - top, 1.3 * s) << what;
                    }
                }
            }
        }
    }
}

} // namespace
