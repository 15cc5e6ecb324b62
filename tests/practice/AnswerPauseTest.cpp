// Answer mode's pause: no note comes and no row is written while a dialog or
// message box of the program is open, or once the record window has become
// active, or after three notes in a row with no answer; the note that waited
// is recorded as absent and left out of the statistics. Paused, the view shows
// the staff alone and "一時停止中"; an answer key, a MIDI key, a click on the
// view or Space brings a new note.
#include "PracticeFixture.h"

#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "practice/core/NoteNames.h"

#include <QAbstractButton>
#include <QApplication>

namespace practice_test {
namespace {

enum class Cause { Options, RecordWindow, MessageBox, ThreeUnanswered };
enum class Way { Letter, Midi, Click, Space };

struct Case {
    const char* name;
    Cause cause;
    Way way;
    std::size_t absent; // rows recorded absent
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"the Options dialog, resumed by a letter", Cause::Options, Way::Letter, 1},
    {"the record window active, resumed by a click", Cause::RecordWindow, Way::Click, 1},
    {"a message box, resumed by a MIDI key", Cause::MessageBox, Way::Midi, 1},
    {"three notes with no answer, resumed by Space", Cause::ThreeUnanswered, Way::Space, 3},
};

// The drill's interval: a pause must outlast it without a note.
constexpr UINT kInterval = 600;

class AnswerPauseTest : public PracticeFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
        StorePractice(kAnswerTime, 1000);
        StorePractice(kNextDelay, 500);
    }
    void AnswerRight() { TypeLetter(practice::LetterOfNote(view->m_nNote)); }
    // Notes counted by the statistics, over all notes.
    int Counted() const {
        int shown = 0;
        for (int note = 1; note <= 29; ++note) {
            shown += Mode()->Stats().Shown(note);
        }
        return shown;
    }
    // Paused: the staff alone, the pause's line, and no row or note for longer than the
    // drill's interval.
    void ExpectPausedFor(int ms) {
        const std::size_t rows = RowsOnDisk().size();
        testing_support::Pump(ms);
        EXPECT_TRUE(Mode()->Paused());
        EXPECT_FALSE(Mode()->Waiting());
        EXPECT_EQ(RowsOnDisk().size(), rows) << "no row while paused";
        EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"一時停止中"));
    }
    void ExpectPausedView() {
        RepaintNow();
        EXPECT_FALSE(NoteDrawn()) << "the staff without a note";
        EXPECT_FALSE(LabelLineDrawn());
        EXPECT_TRUE(SecondLineDrawn()) << "the pause's line";
    }
    // Rows: the one answered before, then `absent` absent ones.
    void ExpectRowsBeforeAndAbsent(std::size_t absent) {
        const auto rows = RowsOnDisk();
        ASSERT_EQ(rows.size(), 1 + absent);
        EXPECT_EQ(rows[0].input, "letter");
        EXPECT_FALSE(rows[0].absent);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_TRUE(rows[i].absent) << i;
            EXPECT_EQ(rows[i].input, "none") << i;
        }
        EXPECT_EQ(Counted(), 1) << "absent rows are left out of the statistics";
    }
    void Resume(Way way) {
        switch (way) {
        case Way::Letter:
            AnswerRight(); // any answer key; it answers nothing itself
            break;
        case Way::Midi:
            PlayKey(60);
            break;
        case Way::Click:
            ClickView();
            break;
        case Way::Space:
            TypeSpace();
            break;
        }
    }
};

TEST_P(AnswerPauseTest, NoNoteAndNoRowWhileAwayAndTheWaitingNoteIsAbsent) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    ActivateWith(kInterval, 0);
    ASSERT_TRUE(NoteWaits());
    AnswerRight();
    ASSERT_EQ(RowsOnDisk().size(), 1u);
    ASSERT_TRUE(NoteWaits());

    bool checkedInside = false;
    const auto whileOpen = [&] {
        ASSERT_TRUE(testing_support::PumpUntil([&] { return Mode()->Paused(); }, 1000));
        ExpectPausedFor(int(kInterval) + 400);
        ExpectRowsBeforeAndAbsent(c.absent);
        PlayKey(60); // a MIDI key behind a dialog resumes nothing
        EXPECT_TRUE(Mode()->Paused());
        checkedInside = true;
    };
    switch (c.cause) {
    case Cause::Options:
        modals.Then([&](QWidget* dialog) {
            whileOpen();
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                if (button->text() == QString::fromUtf8(u8"ｷｬﾝｾﾙ")) {
                    button->click();
                }
            }
        });
        view->OnOptions();
        break;
    case Cause::MessageBox:
        AnswerNextBox(whileOpen);
        afx::MessageBox(QStringLiteral("box"), MB_OK);
        break;
    case Cause::RecordWindow:
        view->OnPracticeRecord();
        ASSERT_TRUE(testing_support::PumpUntil([&] { return Mode()->Paused(); }, 1000));
        EXPECT_TRUE(Mode()->Window()->isActiveWindow());
        checkedInside = true;
        break;
    case Cause::ThreeUnanswered:
        ASSERT_TRUE(testing_support::PumpUntil([&] { return Mode()->Paused(); }, 8000));
        checkedInside = true;
        break;
    }
    ASSERT_TRUE(checkedInside);
    // After the dialog: still paused until the learner is back, though the drill's timer runs.
    ExpectPausedFor(int(kInterval) + 400);
    ExpectPausedView();
    ExpectRowsBeforeAndAbsent(c.absent);
    TypeLetter('Z'); // no answer key
    EXPECT_TRUE(Mode()->Paused());

    Resume(c.way);
    EXPECT_FALSE(Mode()->Paused());
    ASSERT_TRUE(NoteWaits()) << "a new note comes";
    RepaintNow();
    EXPECT_TRUE(NoteDrawn());
    EXPECT_FALSE(LabelLineDrawn()) << "and waits for its answer";
    EXPECT_EQ(RowsOnDisk().size(), 1 + c.absent) << "the key that resumed answered nothing";
    AnswerRight();
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 2 + c.absent);
    EXPECT_FALSE(rows.back().absent);
    EXPECT_TRUE(rows.back().right);
    EXPECT_EQ(Counted(), 2);
    // Built again from the record, the statistics leave the absent rows out as well.
    AttachAnswerMode();
    EXPECT_EQ(Counted(), 2);
}

INSTANTIATE_TEST_SUITE_P(Causes, AnswerPauseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// Two notes with no answer and then an answer: no pause, and all three rows count.
TEST_F(PracticeFixture, TwoUnansweredNotesDoNotPauseAndTheirRowsCount) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kAnswerTime, 1000);
    StorePractice(kNextDelay, 500);
    ActivateWith(kInterval, 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(NoteWaits());
        ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
        EXPECT_FALSE(Mode()->Paused());
    }
    ASSERT_TRUE(NoteWaits());
    TypeLetter(practice::LetterOfNote(view->m_nNote));
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_FALSE(row.absent);
    }
    EXPECT_EQ(rows[0].input, "none");
    EXPECT_EQ(rows[1].input, "none");
    int shown = 0;
    for (int note = 1; note <= 29; ++note) {
        shown += Mode()->Stats().Shown(note);
    }
    EXPECT_EQ(shown, 3);
}

} // namespace
} // namespace practice_test
