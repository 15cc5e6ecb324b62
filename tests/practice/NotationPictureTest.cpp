// Standard notation's pictures, drawn offscreen and read back from their pixels: for each clef
// with a key signature and an accidental, the five (or ten) staff lines, the clef's ink, the
// note at its height and exactly the ledger lines it needs; the same at a device-pixel ratio
// of 2; the spacing at the window's size and as the window grows; and without the music font.
#include "NotationDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using notation::Clef;
using notation::Note;
using namespace notation_test;

struct PictureCase {
    Clef clef;
    int key;
    Note note;
    int staff;    // the staff the note is on
    int position; // half spaces above that staff's bottom line
    int ledgers;  // below (negative) or above
};

const PictureCase kPictures[] = {
    {Clef::Grand, 2, {A, 5, -1}, 0, 10, 1},   {Clef::Grand, -3, {E, 2, 0}, 1, -2, -1},
    {Clef::Treble, -3, {C, 4, 1}, 0, -2, -1}, {Clef::Bass, 7, {C, 2, 0}, 0, -4, -2},
    {Clef::Alto, -2, {E, 5, 0}, 0, 13, 2},    {Clef::Tenor, 4, {G, 3, 0}, 0, 3, 0},
};

class NotationPictureTest : public testing::TestWithParam<std::tuple<PictureCase, int>> {};

TEST_P(NotationPictureTest, StaffClefNoteAndLedgerLinesAsWritten) {
    const auto [c, dpr] = GetParam();
    ASSERT_TRUE(notation::MusicFont().has_value()) << "the music font (fonts-noto-core)";
    const notation::Picture picture{c.clef, notation::DefaultRange(c.clef), std::abs(c.key), c.key,
                                    c.note};
    const Drawn drawn = Draw(picture, kViewSize, dpr);
    const QImage& image = drawn.image;
    const notation::Layout& layout = drawn.layout;

    // Five lines per staff, each as thick as a logical pixel, evenly spaced within a staff.
    const std::vector<Band> lines = StaffLines(image);
    const int staves = c.clef == Clef::Grand ? 2 : 1;
    ASSERT_EQ(int(lines.size()), 5 * staves);
    const int s = (lines[1].top - lines[0].top); // device pixels
    EXPECT_GE(s, 10 * dpr);
    for (int i = 0; i < int(lines.size()); ++i) {
        EXPECT_EQ(lines[i].rows, dpr) << "line " << i;
        if (i % 5 != 0) {
            EXPECT_EQ(lines[i].top - lines[i - 1].top, s) << "line " << i;
        }
    }
    if (staves == 2) {
        EXPECT_EQ(lines[5].top - lines[4].top, 2 * s); // middle C's line between the staves
    }

    // The clef's ink between the lines at the start of each staff; the brace left of them.
    const int staffLeft = layout.staffLeft * dpr;
    for (int staff = 0; staff < staves; ++staff) {
        const QRect clefBox(QPoint(staffLeft + dpr, lines[5 * staff].top),
                            QPoint(layout.keyX * dpr - 1, lines[5 * staff + 4].top));
        EXPECT_GT(InkIn(image, clefBox, lines), s * s / 2) << "clef of staff " << staff;
    }
    if (staves == 2) {
        const QRect braceBox(QPoint(0, lines[0].top), QPoint(staffLeft - 1, lines[9].top));
        EXPECT_GT(InkIn(image, braceBox, lines), s * 4);
    }
    // The key signature's ink.
    const QRect keyBox(QPoint(layout.keyX * dpr, 0),
                       QPoint(layout.accidentalX * dpr - 1, image.height() - 1));
    EXPECT_GT(InkIn(image, keyBox, lines), std::abs(c.key) * s / 2);

    // The notehead centred at its height, read from the staff lines found.
    const int bottom = lines[5 * c.staff + 4].top;
    const double noteY = bottom + dpr / 2.0 - c.position * s / 2.0;
    const int noteX = layout.noteX * dpr;
    // Its rows up to the staff lines round it (a head in a space nearly touches them).
    int top = int(std::lround(noteY)), end = top;
    ASSERT_TRUE(Dark(image, noteX, top));
    while (Dark(image, noteX, top - 1) && (OnLine(lines, top) || !OnLine(lines, top - 1))) {
        --top;
    }
    while (Dark(image, noteX, end + 1) && (OnLine(lines, end) || !OnLine(lines, end + 1))) {
        ++end;
    }
    EXPECT_NEAR((top + end) / 2.0, noteY, 1.0 * dpr);
    EXPECT_NEAR(end - top + 1, 0.95 * s, 0.2 * s);

    // Ledger lines: the column just left of the notehead is dark only on the staff lines and on
    // the ledger lines the note needs.
    const int ledgerX = noteX - int(0.85 * s);
    std::vector<int> expected;
    for (int i = 1; i <= std::abs(c.ledgers); ++i) {
        const int position = c.ledgers < 0 ? -2 * i : 8 + 2 * i;
        expected.push_back(bottom - position * s / 2);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<int> found;
    for (int y = 0; y < image.height(); ++y) {
        if (!OnLine(lines, y) && Dark(image, ledgerX, y) && !Dark(image, ledgerX, y - 1)) {
            found.push_back(y);
        }
    }
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Clefs, NotationPictureTest,
                         testing::Combine(testing::ValuesIn(kPictures), testing::Values(1, 2)));

TEST(NotationPictureTest, WithoutTheNoteTheStaffClefAndKeyAlone) {
    for (const PictureCase& c : kPictures) {
        notation::Picture picture{c.clef, notation::DefaultRange(c.clef), std::abs(c.key), c.key,
                                  c.note};
        const Drawn with = Draw(picture, kViewSize, 1);
        picture.showNote = false;
        const Drawn without = Draw(picture, kViewSize, 1);
        const std::vector<Band> lines = StaffLines(without.image);
        ASSERT_EQ(lines, StaffLines(with.image));
        // Nothing from the accidental's place to the right edge but the staff lines.
        const QRect noteColumn(QPoint(without.layout.accidentalX, 0),
                               QPoint(kViewSize.width() - 1, kViewSize.height() - 1));
        EXPECT_GT(InkIn(with.image, noteColumn, lines), 0);
        EXPECT_EQ(InkIn(without.image, noteColumn, lines), 0);
        // The clef and the key signature as with the note.
        const QRect front(QPoint(0, 0),
                          QPoint(without.layout.accidentalX - 1, kViewSize.height() - 1));
        EXPECT_EQ(InkIn(without.image, front, lines), InkIn(with.image, front, lines));
    }
}

TEST(NotationPictureSizeTest, AtLeastTenPixelsASpaceAtTheWindowsSizeAndScalingWithIt) {
    for (int clef = 0; clef < notation::kClefCount; ++clef) {
        const notation::Picture picture{Clef(clef), notation::DefaultRange(Clef(clef)), 0, 0,
                                        Note{C, 4, 0}};
        const notation::Layout small = notation::LayOut(kViewSize, picture, kTextHeight);
        EXPECT_GE(small.space, 10) << "clef " << clef;
        const notation::Layout large = notation::LayOut(kViewSize * 2, picture, kTextHeight);
        // Nearly twice the spacing at twice the size: at the window's size the grand staff
        // keeps 10 pixels with the tips of C6's and C2's accidentals at the edge, at twice the
        // size it holds them whole.
        EXPECT_GE(large.space * 10, small.space * 18) << "clef " << clef;
        // The texts keep clear of the staff.
        EXPECT_LE(small.label.top(), kViewSize.height() - kTextHeight);
        EXPECT_GT(small.label.top(), small.bottomLine[small.staffCount - 1]);
        EXPECT_LT(small.secondLine.bottom(), small.TopLine(0));
        EXPECT_GE(small.label.width(), 60);
    }
}

TEST(NotationPictureSizeTest, StaffLinesAreSharpAtOneAndTwoTimes) {
    const notation::Picture picture{Clef::Treble, notation::DefaultRange(Clef::Treble), 0, 0,
                                    Note{C, 4, 0}};
    for (int dpr : {1, 2}) {
        const Drawn drawn = Draw(picture, kViewSize, dpr);
        const std::vector<Band> lines = StaffLines(drawn.image);
        ASSERT_EQ(lines.size(), 5u);
        const int x = drawn.image.width() / 2;
        for (const Band& b : lines) {
            EXPECT_LT(qGray(drawn.image.pixel(x, b.top)), 40);
            EXPECT_GT(qGray(drawn.image.pixel(x, b.top - 1)), 215);
            EXPECT_GT(qGray(drawn.image.pixel(x, b.top + b.rows)), 215);
        }
    }
}

TEST(NotationPictureSizeTest, WithoutTheMusicFontTheStaffAndTheNoteStillShow) {
    EXPECT_FALSE(notation::LoadMusicFont(QStringLiteral("/nonexistent/NoFont.ttf")).has_value());
    const notation::Picture picture{Clef::Grand, notation::DefaultRange(Clef::Grand), 2, 2,
                                    Note{F, 4, 0}};
    const Drawn drawn = Draw(picture, kViewSize, 1, std::nullopt);
    const std::vector<Band> lines = StaffLines(drawn.image);
    ASSERT_EQ(lines.size(), 10u);
    const QRect clefBox(QPoint(drawn.layout.staffLeft + 1, lines[0].top),
                        QPoint(drawn.layout.keyX - 1, lines[4].top));
    EXPECT_EQ(InkIn(drawn.image, clefBox, lines), 0);
    EXPECT_TRUE(Dark(drawn.image, drawn.layout.noteX,
                     int(std::lround(drawn.layout.Y(0, 1))))); // F4 in the bottom space
}

} // namespace
