// The record window over standard notation's range: the chosen clef and every spelling of the
// range, a column each, coloured by its own statistics, sharps and flats with their sign, the
// names in the tooltips and the weakest notes; it follows a range chosen while it is open, and
// the drill's own 29 notes come back with standard notation off. A range wider than the window
// scrolls sideways.
#include "PracticeFixture.h"
#include "StaffPixels.h"

#include "framework/afx_testing.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordPlotView.h"
#include "practice/RecordStaffView.h"
#include "practice/RecordWindow.h"
#include "practice/notation/NotationFactory.h"
#include "practice/notation/NotationSettings.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolTip>

#include <string>
#include <vector>

namespace practice_test {
namespace {

using practice::NoteKey;

// The name of a written note as the drill writes names, built here on its own: "4F♯　ファ♯".
QString NameOf(int step, int alter) {
    static const char8_t* const kSyllables[] = {u8"ド", u8"レ", u8"ミ", u8"ファ",
                                                u8"ソ", u8"ラ", u8"シ"};
    const QString sign = alter > 0 ? U8(u8"♯") : alter < 0 ? U8(u8"♭") : QString();
    return QString::number(step / 7) + QChar("CDEFGAB"[step % 7]) + sign + U8(u8"　") +
           U8(kSyllables[step % 7]) + sign;
}

std::vector<QString> NamesOf(const practice::RecordStaffView& staff) {
    std::vector<QString> names;
    for (const practice::StaffNote& note : staff.Notes()) {
        names.push_back(note.name);
    }
    return names;
}

// The index (from 1) of the note with this spelling on the staff; 0 if none.
int IndexOf(const practice::RecordStaffView& staff, const std::string& spelling) {
    for (std::size_t i = 0; i < staff.Notes().size(); ++i) {
        if (staff.Notes()[i].key.spelling == spelling) {
            return int(i) + 1;
        }
    }
    return 0;
}

class RecordRangeTest : public PracticeFixture {
protected:
    void Start(int clef, int accidentals) {
        StorePractice(kAnswerMode, 1);
        StorePractice(notation::kNotationKey, 1);
        StorePractice(notation::kClefKey, UINT(clef));
        StorePractice(notation::kAccidentalsKey, UINT(accidentals));
        afx::SetSleepFunction([](DWORD) {});
        ActivateWith(100000, 0);
        view->SetNotation(notation::CreateStaffNotation(*view));
    }
    practice::RecordWindow& Window() {
        view->OnPracticeRecord();
        practice::RecordWindow* window = Mode()->Window();
        EXPECT_NE(window, nullptr);
        testing_support::PumpUntil(
            [&] { return window->isVisible() && !window->PlotView()->Loading(); }, 2000);
        return *window;
    }
    void Showings(const NoteKey& note, int count, bool right, int ms) {
        for (int i = 0; i < count; ++i) {
            Mode()->Stats().Add(note, {right, ms});
        }
    }
};

TEST_F(RecordRangeTest, AnAltoRangeWithSharpsShowsEachSpellingWithItsOwnColourSignAndName) {
    Start(3, 1);
    Showings(NoteKey(3, "F#4"), 2, false, 2000);
    Showings(NoteKey(3, "F4"), 3, true, 500);
    Showings(NoteKey(1, "F#4"), 4, true, 400); // the treble clef's F#4 is another note
    practice::RecordWindow& window = Window();
    practice::RecordStaffView& staff = *window.StaffView();
    EXPECT_EQ(staff.Clef(), 3);
    // The alto clef's staff with three ledger lines below and above, F5 down to G2: each
    // natural and its sharp.
    std::vector<QString> expected;
    for (int step = 38; step >= 18; --step) {
        expected.push_back(NameOf(step, 1));
        expected.push_back(NameOf(step, 0));
    }
    EXPECT_EQ(NamesOf(staff), expected);
    EXPECT_EQ(staff.Notes().front().name, U8(u8"5F♯　ファ♯"));
    // The ledger lines each note needs, by step: three above the staff for F5 (on the third), three
    // below for G2.
    EXPECT_EQ(staff.Notes()[1].ledgers, (std::vector<int>{34, 36, 38}));
    EXPECT_EQ(staff.Notes().back().ledgers, (std::vector<int>{22, 20, 18}));
    EXPECT_TRUE(staff.Notes()[IndexOf(staff, "C4") - 1].ledgers.empty()) << "on the middle line";

    window.resize(window.width() + 1200, window.height());
    testing_support::Pump(30);
    const QImage shot = staff.grab().toImage();
    const int sharp = IndexOf(staff, "F#4"), natural = IndexOf(staff, "F4");
    const int never = IndexOf(staff, "G4");
    ASSERT_EQ(natural, sharp + 1);
    EXPECT_EQ(At(shot, staff.NoteheadCentre(sharp)).name(), practice::ShareColour(0.0).name());
    EXPECT_EQ(At(shot, staff.NoteheadCentre(natural)).name(), practice::ShareColour(1.0).name());
    EXPECT_EQ(At(shot, staff.NoteheadCentre(never)).name(),
              practice::ShareColour(std::nullopt).name());
    // The sharp's sign before its head, in the space between the lines; nothing before F4's.
    const auto signBefore = [&](int note) {
        const QPoint centre = staff.NoteheadCentre(note);
        return DarkIn(shot, QRect(centre.x() - 13, centre.y() - 3, 6, 7));
    };
    EXPECT_TRUE(signBefore(sharp));
    EXPECT_FALSE(signBefore(natural));
    // The C clef on the staff: ink between its lines, left of the first note.
    const int top = staff.NoteheadCentre(IndexOf(staff, "G4")).y();
    const int bottom = staff.NoteheadCentre(IndexOf(staff, "F3")).y();
    int ink = 0;
    for (int y = top + 2; y < bottom - 1; y += 3) {
        ink += DarkIn(shot, QRect(8, y, 30, 1)) ? 1 : 0;
    }
    EXPECT_GE(ink, 10) << "no alto clef";
    // The tooltip names the note as written.
    EXPECT_EQ(staff.NoteTip(sharp),
              U8(u8"4F♯　ファ♯\n最近2回の正答率0％\n答えるまで2.0秒（中央値）"));
    QHelpEvent help(QEvent::ToolTip, staff.NoteheadCentre(sharp),
                    staff.mapToGlobal(staff.NoteheadCentre(sharp)));
    QApplication::sendEvent(&staff, &help);
    EXPECT_EQ(QToolTip::text(), staff.NoteTip(sharp));
    EXPECT_EQ(window.WeakestLine()->text(), U8(u8"苦手：4F♯　ファ♯、4F　ファ"));
}

TEST_F(RecordRangeTest, TheWindowFollowsANewRangeAndTheDrillsOwnNotesComeBack) {
    Start(3, 1);
    Showings(NoteKey(0, "Db4"), 1, false, 3000);
    Showings(NoteKey(15), 1, true, 700); // 4C, the drill's own note
    practice::RecordWindow& window = Window();
    ASSERT_EQ(window.WeakestLine()->text(), U8(u8"苦手：まだ記録がありません"))
        << "neither is a note of the alto range";
    // The grand staff with flats, chosen while the window is open.
    StorePractice(notation::kClefKey, 0);
    StorePractice(notation::kAccidentalsKey, 2);
    view->LoadSettings();
    practice::RecordStaffView& staff = *window.StaffView();
    EXPECT_EQ(staff.Clef(), 0);
    std::vector<QString> expected;
    for (int step = 42; step >= 14; --step) {
        expected.push_back(NameOf(step, 0));
        expected.push_back(NameOf(step, -1));
    }
    EXPECT_EQ(NamesOf(staff), expected);
    EXPECT_EQ(window.WeakestLine()->text(), U8(u8"苦手：4D♭　レ♭、4C　ド"));
    // Standard notation off: the drill's own 29 notes, names and window as ever.
    StorePractice(notation::kNotationKey, 0);
    view->LoadSettings();
    ASSERT_EQ(staff.Notes().size(), 29u);
    for (int note = 1; note <= 29; ++note) {
        EXPECT_EQ(staff.Notes()[std::size_t(note - 1)].name, practice::NoteName(note));
    }
    EXPECT_TRUE(staff.Scroll()->isHidden());
    EXPECT_EQ(window.WeakestLine()->text(), U8(u8"苦手：4C　ド"));
}

TEST_F(RecordRangeTest, ARangeWiderThanTheWindowScrollsAndItsTooltipsFollow) {
    StorePractice(notation::kLowKey, 24);  // C1: the grand staff's widest range
    StorePractice(notation::kHighKey, 96); // C7
    Start(0, 3);
    Showings(NoteKey(0, "C#7"), 1, false, 1000);
    practice::RecordWindow& window = Window();
    practice::RecordStaffView& staff = *window.StaffView();
    window.resize(window.minimumSizeHint().width(), window.height());
    testing_support::Pump(30);
    const int count = int(staff.Notes().size());
    ASSERT_EQ(count, 43 * 3) << "C7 down to C1, each natural, sharp and flat";
    ASSERT_TRUE(staff.Scroll()->isVisible());
    EXPECT_EQ(staff.NoteAt(staff.NoteheadCentre(1)), 1);
    EXPECT_EQ(staff.NoteTip(1), U8(u8"7C♯　ド♯\n最近1回の正答率0％\n答えるまで1.0秒（中央値）"));
    EXPECT_LT(staff.width(), staff.NoteheadCentre(count).x()) << "the last note out of sight";
    staff.Scroll()->setValue(staff.Scroll()->maximum());
    const QPoint last = staff.NoteheadCentre(count);
    EXPECT_LT(last.x(), staff.width());
    EXPECT_EQ(staff.NoteAt(last), count);
    EXPECT_EQ(staff.Notes().back().name, U8(u8"1C♭　ド♭"));
    EXPECT_EQ(staff.NoteAt(QPoint(20, last.y())), 0) << "the clefs' column is no note";
}

} // namespace
} // namespace practice_test
