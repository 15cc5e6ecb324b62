// Device contexts on an image: the pixel conventions of lines and ellipses,
// pens and brushes, the stock objects, the failure seam, and text.
#include "framework/afx_testing.h"
#include "framework/afxwin.h"

#include "PixelHelpers.h"

#include <QFontInfo>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

using pixels::Black;
using pixels::Pixel;
using pixels::Rect;
using pixels::WhiteImage;

struct LineCase {
    const char* name;
    POINT from;
    POINT to;
    std::set<Pixel> painted;
};

std::set<Pixel> Points(std::initializer_list<Pixel> list) {
    return std::set<Pixel>(list);
}

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, PaintsTheStartPointButNotTheEndPoint) {
    const LineCase& c = GetParam();
    QImage image = WhiteImage(40, 40);
    CDC dc(&image);
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.SelectObject(&pen);
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    EXPECT_EQ(Black(image), c.painted);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(LineCase{"rightwards", {10, 20}, {15, 20}, Rect(10, 20, 15, 21)},
                      LineCase{"leftwards", {15, 20}, {10, 20}, Rect(11, 20, 16, 21)},
                      LineCase{"upwards", {8, 30}, {8, 6}, Rect(8, 7, 9, 31)},
                      LineCase{"downwards", {8, 6}, {8, 9}, Rect(8, 6, 9, 9)},
                      LineCase{"empty", {5, 5}, {5, 5}, {}},
                      LineCase{"diagonal paints nothing", {2, 2}, {6, 6}, {}},
                      LineCase{"clipped at the top edge", {3, 2}, {3, -5}, Rect(3, 0, 4, 3)}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(GdiTest, LineToMovesTheCurrentPositionAndMoveToReturnsTheOldOne) {
    QImage image = WhiteImage(20, 20);
    CDC dc(&image);
    dc.MoveTo(1, 1);
    dc.LineTo(4, 1);
    dc.LineTo(4, 3); // continues from (4, 1)
    EXPECT_EQ(Black(image), Points({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}));
    const POINT old = dc.MoveTo(9, 9);
    EXPECT_EQ(old.x, 4);
    EXPECT_EQ(old.y, 3);
}

// The notehead's box: 10 columns by 7 rows, the right and bottom edges left out.
TEST(GdiTest, EllipseStaysInsideItsBoxAndFillsItsMiddleRowAndEveryRow) {
    QImage image = WhiteImage(80, 80);
    CDC dc(&image);
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(0, 0, 0)));
    dc.SelectObject(&brush);
    const int y = 60;
    dc.Ellipse(40, y - 3, 50, y + 4);
    const std::set<Pixel> black = Black(image);
    const std::set<Pixel> box = Rect(40, y - 3, 50, y + 4);
    EXPECT_TRUE(std::includes(box.begin(), box.end(), black.begin(), black.end()));
    for (int x = 40; x < 50; ++x) {
        EXPECT_TRUE(black.count({x, y})) << "middle row, column " << x;
    }
    for (int row = y - 3; row <= y + 3; ++row) {
        int count = 0;
        for (int x = 40; x < 50; ++x) {
            count += int(black.count({x, row}));
            // Symmetric about the box's middle, x = 45.
            EXPECT_EQ(black.count({x, row}), black.count({89 - x, row})) << x << "," << row;
        }
        EXPECT_GT(count, 0) << "row " << row;
        // Symmetric about the middle row.
        for (int x = 40; x < 50; ++x) {
            EXPECT_EQ(black.count({x, row}), black.count({x, 2 * y - row}));
        }
    }
}

TEST(GdiTest, EllipseIsOutlinedWithThePenAndFilledWithTheBrush) {
    QImage image = WhiteImage(60, 60);
    CDC dc(&image);
    CPen pen;
    CBrush brush;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(0, 0, 255)));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Ellipse(10, 10, 40, 30);
    EXPECT_EQ(image.pixel(25, 20), qRgb(0, 0, 255));     // inside
    EXPECT_EQ(image.pixel(10, 19), qRgb(255, 0, 0));     // left edge
    EXPECT_EQ(image.pixel(39, 20), qRgb(255, 0, 0));     // right edge, last column
    EXPECT_EQ(image.pixel(25, 10), qRgb(255, 0, 0));     // top edge
    EXPECT_EQ(image.pixel(24, 29), qRgb(255, 0, 0));     // bottom edge, last row
    EXPECT_EQ(image.pixel(40, 20), qRgb(255, 255, 255)); // right edge excluded
    EXPECT_EQ(image.pixel(25, 30), qRgb(255, 255, 255)); // bottom edge excluded
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255)); // corner outside the ellipse
}

TEST(GdiTest, AFreshContextHasABlackPenAndAWhiteBrushAndSelectReturnsThePrevious) {
    QImage image = WhiteImage(40, 40);
    image.fill(Qt::gray);
    CDC dc(&image);
    CBrush black;
    ASSERT_TRUE(black.CreateSolidBrush(RGB(0, 0, 0)));
    CBrush* stock = dc.SelectObject(&black);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(dc.SelectObject(stock), &black);
    dc.Ellipse(0, 0, 20, 20);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255)); // stock brush
    EXPECT_EQ(image.pixel(0, 10), qRgb(0, 0, 0));        // stock pen
    dc.MoveTo(0, 30);
    dc.LineTo(5, 30);
    EXPECT_EQ(image.pixel(2, 30), qRgb(0, 0, 0));
    // An object that was never created cannot be selected.
    CPen none;
    EXPECT_EQ(dc.SelectObject(&none), nullptr);
}

TEST(GdiTest, FailureSeamFailsExactlyTheNextCreations) {
    afx::FailNextGdiCreations(1, 2);
    CPen pen1, pen2;
    CBrush brush1, brush2, brush3;
    EXPECT_FALSE(pen1.CreatePen(PS_SOLID, 1, 0));
    EXPECT_TRUE(pen2.CreatePen(PS_SOLID, 1, 0));
    EXPECT_FALSE(brush1.CreateSolidBrush(0));
    EXPECT_FALSE(brush2.CreateSolidBrush(0));
    EXPECT_TRUE(brush3.CreateSolidBrush(0));
    EXPECT_FALSE(pen1.IsCreated());
    EXPECT_TRUE(pen2.IsCreated());
    // A context's stock objects are not created through the seam.
    afx::FailNextGdiCreations(1, 1);
    QImage image = WhiteImage(10, 10);
    CDC dc(&image);
    CPen pen3;
    EXPECT_FALSE(pen3.CreatePen(PS_SOLID, 1, 0));
    afx::FailNextGdiCreations(0, 0);
}

TEST(GdiTest, AtDevicePixelRatioTwoTheFigureDoublesWithSharpEdges) {
    QImage image = WhiteImage(130, 130, 2.0);
    CDC dc(&image);
    CPen pen;
    CBrush brush;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, 0));
    ASSERT_TRUE(brush.CreateSolidBrush(0));
    dc.SelectObject(&pen);
    dc.MoveTo(10, 20);
    dc.LineTo(120, 20);
    EXPECT_EQ(Black(image), Rect(20, 40, 240, 42));
    image.fill(Qt::white);
    dc.SelectObject(&brush);
    dc.Ellipse(40, 57, 50, 64);
    const std::set<Pixel> black = Black(image);
    const std::set<Pixel> box = Rect(80, 114, 100, 128);
    EXPECT_TRUE(std::includes(box.begin(), box.end(), black.begin(), black.end()));
    for (int x = 80; x < 100; ++x) {
        EXPECT_TRUE(black.count({x, 120}) && black.count({x, 121})) << x;
    }
    // Sharp: every pixel is pure black or pure white, nothing in between.
    EXPECT_EQ(
        pixels::Where(image, [](QRgb c) { return c != qRgb(0, 0, 0) && c != qRgb(255, 255, 255); })
            .size(),
        0u);
}

TEST(GdiTest, TheChangedCallbackRunsAfterEachDrawingOperation) {
    QImage image = WhiteImage(40, 40);
    CDC dc(&image);
    int changes = 0;
    dc.SetOnChanged([&changes] { ++changes; });
    dc.MoveTo(0, 0); // not a drawing
    EXPECT_EQ(changes, 0);
    dc.LineTo(5, 0);
    dc.Ellipse(0, 5, 10, 15);
    RECT r{0, 20, 40, 40};
    dc.DrawText("A", -1, &r, 0);
    EXPECT_EQ(changes, 3);
}

TEST(GdiTest, ADrawingContextWithoutAnImageDrawsNothingAndDoesNotCrash) {
    CDC dc(nullptr);
    dc.MoveTo(0, 0);
    EXPECT_TRUE(dc.LineTo(10, 10));
    EXPECT_TRUE(dc.Ellipse(0, 0, 10, 10));
    RECT r{0, 0, 10, 10};
    dc.DrawText("x", -1, &r, 0);
}

// --- Text ---

const char kLabel6C[] = "\x36\x43\x81\x40\x83\x68"; // "6C　ド" in code page 932

// The text as QPainter draws it with the same font at the same place: the
// reference for DrawText's decoding, font, position and colour.
QImage Reference(const QString& text, int x, int y, int w, int h, QColor color) {
    QImage image = WhiteImage(w + x + 20, h + y + 20);
    QPainter painter(&image);
    const QFont font = afx::DrawTextFont();
    painter.setFont(font);
    painter.setPen(color);
    painter.setClipRect(QRect(x, y, w, h));
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
    return image;
}

TEST(GdiTest, TheTextFontIsAJapaneseFontThatHasTheLabelsCharacters) {
    const QFont font = afx::DrawTextFont();
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(family.contains("IPA") || family.contains("CJK") || family.contains("Gothic"))
        << family.toStdString();
    const QRawFont raw = QRawFont::fromFont(font);
    for (char16_t c : std::u16string(u"\u3000ドレミファソラシ")) {
        EXPECT_TRUE(raw.supportsCharacter(QChar(c))) << int(c);
    }
    EXPECT_GE(font.pixelSize(), 10);
    EXPECT_LE(font.pixelSize(), 14);
}

TEST(GdiTest, DrawTextDecodesCodePage932AndDrawsLeftTopAlignedInTheTextColour) {
    for (COLORREF color : {RGB(0, 0, 0), RGB(200, 0, 0)}) {
        QImage image = WhiteImage(200, 220);
        CDC dc(&image);
        dc.SetTextColor(color);
        RECT r{20, 125, 180, 200};
        dc.DrawText(kLabel6C, -1, &r, 0);
        const QImage expected =
            Reference(QString::fromUtf16(u"6C\u3000ド"), 20, 125, 160, 75,
                      QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        EXPECT_EQ(image, expected);
        EXPECT_FALSE(pixels::Where(image, pixels::IsDark).empty());
    }
}

TEST(GdiTest, DrawTextIsClippedToItsRectangleAndBreaksOnlyAtLineBreaks) {
    QImage image = WhiteImage(200, 100);
    CDC dc(&image);
    const int line = QFontMetrics(afx::DrawTextFont()).height();
    // A long line without breaks is cut at the right edge, not wrapped.
    RECT r{10, 10, 40, 10 + 3 * line};
    dc.DrawText("WWWWWWWWWWWWWWWWWWWW", -1, &r, 0);
    const auto dark = pixels::Where(image, [](QRgb c) { return c != qRgb(255, 255, 255); });
    ASSERT_FALSE(dark.empty());
    for (const auto& [x, y] : dark) {
        EXPECT_GE(x, 10);
        EXPECT_LT(x, 40);
        EXPECT_LT(y, 10 + line) << "wrapped onto a second line";
    }
    // A line break starts a second line under the first.
    image.fill(Qt::white);
    RECT r2{10, 10, 200, 100};
    dc.DrawText("A\nB", -1, &r2, 0);
    bool secondLine = false;
    for (const auto& [x, y] : pixels::Where(image, pixels::IsDark)) {
        secondLine = secondLine || y >= 10 + line;
    }
    EXPECT_TRUE(secondLine);
    // nCount limits the text: nothing of "B" when only "A" is passed.
    image.fill(Qt::white);
    dc.DrawText("A\nB", 1, &r2, 0);
    for (const auto& [x, y] : pixels::Where(image, pixels::IsDark)) {
        EXPECT_LT(y, 10 + line);
    }
}

TEST(GdiTest, DrawTextFillsBehindTheTextWithOpaqueWhiteInsideItsRectangle) {
    QImage image = WhiteImage(100, 40);
    image.fill(Qt::gray);
    CDC dc(&image);
    RECT r{5, 5, 95, 35};
    dc.DrawText("AB", -1, &r, 0);
    EXPECT_EQ(image.pixel(6, 6), qRgb(255, 255, 255));
    // Nothing outside the rectangle changes.
    EXPECT_EQ(image.pixel(4, 5), qRgb(160, 160, 164));
    EXPECT_EQ(image.pixel(5, 4), qRgb(160, 160, 164));
}

} // namespace
