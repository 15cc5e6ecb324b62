// The drill view with standard notation: off by default, with only the drill's 29 samples;
// on, the samples of every written pitch, a note of the chosen range on each tick, drawn on
// the clef's staff, sounded at its pitch and labelled as written.
#include "DrillFixture.h"

#include "drill/StaffNotation.h"
#include "framework/afxgdi.h"
#include "framework/afxstr.h"
#include "practice/notation/NotationFactory.h"
#include "practice/notation/NotationPainter.h"
#include "practice/notation/StaffNotation.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <algorithm>

using namespace kbgm_recorder;

namespace {

// Staff lines: bands of rows that hold a dark run of at least 100 pixels (the drill's own
// lines are 110 long; standard notation's span the view).
int StaffLines(const QImage& image) {
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        const bool line = longest >= 100 * image.devicePixelRatio();
        lines += line && !inLine ? 1 : 0;
        inLine = line;
    }
    return lines;
}

class NotationViewTest : public drill_test::DrillFixture {
protected:
    // The view's first activation, then standard notation attached as the application does it.
    void Activate() {
        DrillFixture::Activate();
        view->SetNotation(notation::CreateStaffNotation(*view));
    }
    notation::StaffNotation& Notation() {
        return dynamic_cast<notation::StaffNotation&>(*view->m_pNotation);
    }
    // The handle the load of this sample path received.
    std::uint32_t HandleOf(const std::string& path) {
        int n = 0;
        for (const Call& call : CallsOf("KBGMLoadFile")) {
            if (call.path == path) {
                return HandleOfLoad(n);
            }
            n += call.result == 0 ? 1 : 0;
        }
        return 0;
    }
};

TEST_F(NotationViewTest, OffByDefaultTheDrillLoadsOnlyItsOwnSamples) {
    Activate();
    EXPECT_EQ(CallsOf("KBGMLoadFile").size(), 29u);
    EXPECT_FALSE(view->m_pNotation->IsOn());
    RepaintNow();
    EXPECT_EQ(StaffLines(Surface()), 10);
}

TEST_F(NotationViewTest, OnItPicksDrawsSoundsAndLabelsTheWrittenNote) {
    config.WriteFile("[Setting]\nSinterval=0\n[Practice]\nNotation=1\nClef=2\nAccidentals=3\n"
                     "Key=-3\n");
    Activate();
    const std::vector<Call> loads = CallsOf("KBGMLoadFile");
    ASSERT_EQ(loads.size(), 29u + 75u);
    EXPECT_EQ(loads[29].path, "Data\\p023.mid");
    EXPECT_EQ(loads.back().path, "Data\\p097.mid");

    const notation::Range range = notation::DefaultRange(notation::Clef::Bass);
    for (int tick = 0; tick < 20; ++tick) {
        view->OnTimer(NOTE_TIMER_ID);
        RepaintNow();
        const notation::Note shown = Notation().Shown();
        const int natural = notation::NaturalKey(notation::Step(shown));
        EXPECT_GE(natural, range.low);
        EXPECT_LE(natural, range.high);
        EXPECT_EQ(Notation().Key(), -3);
        // The bass staff alone: five lines.
        EXPECT_EQ(StaffLines(Surface()), 5);
        // The sound of the pitch that sounds, the label as written.
        const std::vector<Call> plays = CallsOf("KBGMPlay");
        ASSERT_FALSE(plays.empty());
        const std::string path =
            "Data\\" + notation::SampleStem(notation::SoundingKey(shown)) + ".mid";
        EXPECT_EQ(std::uint32_t(plays.back().args[0]), HandleOf(path));
        EXPECT_EQ(std::string(view->m_pNotation->Row().label), notation::Label(shown));
    }
}

// Every dark pixel of the surface lies within the view, and the staff lines span most of it.
void ExpectFilling(const QImage& image, QSize view) {
    int right = -1, bottom = -1, longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = qGray(image.pixel(x, y)) < 128;
            run = dark ? run + 1 : 0;
            longest = std::max(longest, run);
            right = dark ? std::max(right, x) : right;
            bottom = dark ? std::max(bottom, y) : bottom;
        }
    }
    EXPECT_LT(right, view.width());
    EXPECT_LT(bottom, view.height());
    EXPECT_GE(longest, view.width() * 8 / 10);
}

TEST_F(NotationViewTest, ThePictureFillsTheViewNotTheLargerSurface) {
    config.WriteFile("[Setting]\nSinterval=0\n[Practice]\nNotation=1\nClef=1\n");
    Activate();
    QWidget* widget = view->GetWidget();
    for (const QSize size : {widget->size(), QSize(120, 150), QSize(300, 420), QSize(130, 170)}) {
        widget->resize(size);
        RepaintNow();
        ASSERT_EQ(widget->size(), size);
        EXPECT_GE(Surface().width(), size.width());
        ExpectFilling(Surface(), size);
    }
}

TEST_F(NotationViewTest, TurnedOffAgainTheDrillsOwnPictureComesBack) {
    config.WriteFile("[Practice]\nNotation=1\nClef=1\n");
    Activate();
    RepaintNow();
    EXPECT_EQ(StaffLines(Surface()), 5);
    config.WriteFile("[Practice]\nNotation=0\nClef=1\n");
    view->LoadSettings();
    RepaintNow();
    EXPECT_EQ(StaffLines(Surface()), 10);
}

} // namespace

namespace {
// The columns of a box that hold ink, first and last; none: -1.
std::pair<int, int> InkColumns(const QImage& image, const QRect& box) {
    int first = -1, last = -1;
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}
} // namespace

TEST_F(NotationViewTest, AHintWiderThanItsPlaceIsDrawnNarrowerNotCut) {
    // A note with an accidental leaves the answer's line less than the view's width.
    config.WriteFile("[Setting]\nSinterval=0\n[Practice]\nNotation=1\nClef=0\nAccidentals=3\n");
    Activate();
    view->GetWidget()->resize(138, 155); // the view of the 140 x 200 window
    view->OnTimer(NOTE_TIMER_ID);
    RepaintNow();
    const QRect box = Notation().LastLayout().secondLine;
    const QString hint = QString::fromUtf8(u8"ドレミ（drmfslt）で回答");
    ASSERT_GT(QFontMetrics(afx::DrawTextFont()).horizontalAdvance(hint), box.width())
        << "the case needs a hint wider than its place";

    CDC dc(view->GetPaintSurface());
    Notation().DrawLabel(&dc, nullptr, afx::ToCp932(hint).c_str());
    const auto [first, last] = InkColumns(Surface(), box);
    ASSERT_GE(first, box.left()) << "no hint drawn";
    // Whole: its last glyph ends inside the place, and it still spans most of it.
    EXPECT_LT(last, box.right());
    EXPECT_GE(last - first + 1, box.width() * 8 / 10);
}

TEST_F(NotationViewTest, NoRoomForAccidentalsIsKeptWhenNoneAreChosen) {
    config.WriteFile("[Setting]\nSinterval=0\n[Practice]\nNotation=1\nClef=1\nAccidentals=0\n");
    Activate();
    const QSize size(138, 155);
    view->GetWidget()->resize(size);
    view->OnTimer(NOTE_TIMER_ID);
    RepaintNow();
    // The same staff with room for signs in front of its notes.
    notation::Picture withSigns;
    withSigns.clef = notation::Clef::Treble;
    withSigns.range = notation::DefaultRange(notation::Clef::Treble);
    withSigns.accidentals = true;
    const int textHeight = QFontMetrics(afx::DrawTextFont()).height();
    EXPECT_GT(Notation().LastLayout().space, notation::LayOut(size, withSigns, textHeight).space);
}
