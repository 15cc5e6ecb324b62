// The repaint's figure, read back from the view's real drawing: staff lines,
// ledger ticks, stem, notehead and label, at the screen's device-pixel ratio.
#include "DrawingExpectations.h"
#include "DrillFixture.h"

#include "drill/NoteTable.h"

#include <QPalette>
#include <QWidget>

namespace drill_test {
namespace {

using pixels::Pixel;

class DrillGeometryTest : public DrillFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        DrillFixture::SetUp();
        Store("Interval", 1000000); // no tick during the test
        Activate();
    }
    int Dpr() const { return int(view->GetPaintSurface()->devicePixelRatio()); }
    // Draws note with the given settings and returns the surface.
    QImage Draw(int note, BOOL words) {
        view->m_nNote = note;
        view->m_bWordOn = words;
        view->m_bSoundOn = FALSE;
        RepaintNow();
        return Surface();
    }
};

TEST_P(DrillGeometryTest, StaffTicksStemAndNoteheadAreExactlyWhereTheyBelong) {
    const int note = GetParam();
    const int y = 4 * note;
    const QImage image = Draw(note, FALSE);
    const int d = Dpr();
    const QRgb background = view->GetWidget()->palette().color(QPalette::Base).rgb();

    // Outside the notehead's box: exactly the lines, the ticks and the stem.
    std::set<Pixel> expected;
    for (const Pixel& p : Scaled(LinesOf(note), d)) {
        if (p.second >= 0 && !InNoteheadBox(note, p.first / d, p.second / d)) {
            expected.insert(p);
        }
    }
    std::set<Pixel> outsideBox;
    std::set<Pixel> inBox;
    for (const Pixel& p : pixels::Black(image)) {
        (InNoteheadBox(note, p.first / d, p.second / d) ? inBox : outsideBox).insert(p);
    }
    EXPECT_EQ(outsideBox, expected);

    // The notehead: its middle row spans columns 40..49, every row y-3..y+3 has black.
    for (int X = 40 * d; X < 50 * d; ++X) {
        for (int Y = y * d; Y < (y + 1) * d; ++Y) {
            EXPECT_TRUE(inBox.count({X, Y})) << X << "," << Y;
        }
    }
    for (int Y = (y - 3) * d; Y < (y + 4) * d; ++Y) {
        bool any = false;
        for (int X = 40 * d; X < 50 * d; ++X) {
            any = any || inBox.count({X, Y});
        }
        EXPECT_TRUE(any) << "notehead row " << Y;
    }
    // Row 60 (middle C) holds only the tick: columns 30..59.
    for (int X = 0; X < 200 * d; ++X) {
        const bool black = qGray(image.pixel(X, 60 * d)) == 0;
        EXPECT_EQ(black, X >= 30 * d && X < 60 * d) << "row 60, column " << X;
    }
    // Sharp edges: every pixel is black or the background, nothing blended.
    const auto blended =
        pixels::Where(image, [&](QRgb c) { return c != qRgb(0, 0, 0) && c != background; });
    EXPECT_TRUE(blended.empty()) << blended.size() << " blended pixels";
}

INSTANTIATE_TEST_SUITE_P(Notes, DrillGeometryTest,
                         ::testing::Values(1, 2, 5, 6, 14, 15, 16, 19, 28, 29));

TEST_F(DrillGeometryTest, TheStemOfNoteOneIsCutAtTheTopEdgeAndThatOfNoteSixJustFits) {
    const int d = Dpr();
    QImage image = Draw(1, FALSE);
    for (int Y = 0; Y <= 4 * d; ++Y) {
        EXPECT_EQ(qGray(image.pixel(48 * d, Y)), 0) << Y;
    }
    image = Draw(6, FALSE);
    EXPECT_EQ(qGray(image.pixel(48 * d, 1 * d)), 0);
    EXPECT_NE(qGray(image.pixel(48 * d, 0)), 0);
}

class DrillLabelTest : public DrillGeometryTest {};

TEST_P(DrillLabelTest, WithNamesOnTheLabelIsTheRowsTextAndWithNamesOffNothing) {
    const int note = GetParam();
    const int d = Dpr();
    const std::set<Pixel> shown = pixels::LabelInk(Draw(note, TRUE));
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown, ExpectedLabelPixels(ExpectedLabel(note), d));
    EXPECT_TRUE(pixels::LabelInk(Draw(note, FALSE)).empty());
    // Any nonzero value means names on.
    EXPECT_EQ(pixels::LabelInk(Draw(note, 2)), shown);
}

INSTANTIATE_TEST_SUITE_P(Notes, DrillLabelTest, ::testing::Values(1, 4, 5, 15, 26, 29));

TEST_F(DrillGeometryTest, TheFirstRepaintAfterTheSetUpShowsNoteOneInEitherMode) {
    for (UINT upper : {0u, 1u}) {
        Store("UpNoteOnly", upper);
        CSolvaretView* fresh =
            static_cast<CSolvaretView*>(RuntimeClassOf<CSolvaretView>()->CreateObject());
        HostWnd other;
        ASSERT_TRUE(other.Create());
        ASSERT_TRUE(other.CreateChild(fresh));
        fresh->GetWidget()->setGeometry(0, 0, 200, 200);
        fresh->OnActivateView(TRUE, fresh, nullptr);
        EXPECT_EQ(fresh->m_bUpNoteOnly, BOOL(upper));
        const std::size_t before = kbgm_recorder::CallsOf("KBGMPlay").size();
        other.ShowWindow(SW_SHOW);
        ASSERT_TRUE(testing_support::PumpUntil(
            [&] { return kbgm_recorder::CallsOf("KBGMPlay").size() > before; }));
        EXPECT_EQ(fresh->m_nNote, 1);
        EXPECT_EQ(kbgm_recorder::CallsOf("KBGMPlay").back().args[0], g_noteTable[0].sound);
        const QImage image = fresh->GetPaintSurface()->copy();
        const int d = int(image.devicePixelRatio());
        EXPECT_EQ(pixels::LabelInk(image), ExpectedLabelPixels(ExpectedLabel(1), d));
        EXPECT_EQ(qGray(image.pixel(45 * d, 4 * d)), 0) << "notehead of note 1";
        other.DestroyWindow();
    }
}

} // namespace
} // namespace drill_test
