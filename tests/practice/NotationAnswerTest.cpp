// Answer mode in standard notation: the note shown is the written one; a MIDI key is right
// when it is the key that sounds, a letter when it is the letter written; the answer brings
// the written note's sound and label.
#include "PracticeFixture.h"

#include "framework/afx_testing.h"
#include "practice/PracticeSettings.h"
#include "practice/core/NoteNames.h"
#include "practice/notation/NotationFactory.h"
#include "practice/notation/NotationSettings.h"
#include "practice/notation/StaffNotation.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <vector>

namespace practice_test {
namespace {

using kbgm_recorder::CallsOf;

class NotationAnswerTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
        // The treble clef in two sharps, every note sharp, flat or natural.
        StorePractice(notation::kNotationKey, 1);
        StorePractice(notation::kClefKey, 1);
        StorePractice(notation::kAccidentalsKey, 3);
        StorePractice(notation::kKeyKey, 2);
        afx::SetSleepFunction([](DWORD) {});
    }
    void Start() {
        ActivateWith(5000, 0);
        view->SetNotation(notation::CreateStaffNotation(*view));
    }
    drill::WrittenNote Shown() const { return view->m_pNotation->Written(); }
    // Dark pixels in the label's box of the last repaint (a low note may reach into it too).
    int LabelInk() const {
        const QRect box =
            dynamic_cast<notation::StaffNotation&>(*view->m_pNotation).LastLayout().label;
        const QImage image = Surface();
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return ink;
    }
};

TEST_F(NotationAnswerTest, TheKeyThatSoundsIsRightAndBringsTheWrittenNotesSoundAndLabel) {
    Start();
    std::vector<drill::WrittenNote> shownNotes;
    for (int tick = 0; tick < 12; ++tick) {
        Tick();
        ASSERT_TRUE(Mode()->Waiting());
        const drill::WrittenNote shown = Shown();
        shownNotes.push_back(shown);
        const int inkWaiting = LabelInk();
        kbgm_recorder::Reset();
        PlayKey(shown.key + 1); // a semitone off is wrong
        EXPECT_TRUE(Mode()->Waiting()) << shown.spelling;
        PlayKey(shown.key);
        EXPECT_FALSE(Mode()->Waiting()) << shown.spelling;
        EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ "))) << shown.spelling;
        const auto plays = CallsOf("KBGMPlay");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(std::uint32_t(plays[0].args[0]), view->m_pNotation->Row().sound);
        EXPECT_NE(view->m_pNotation->Row().sound, 0u);
        view->UpdateWindow();
        EXPECT_GT(LabelInk(), inkWaiting) << shown.spelling;
    }
    // Each row keeps the note as written; the first answer was the wrong key.
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), shownNotes.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].pitch, shownNotes[i].key);
        EXPECT_EQ(rows[i].spelling.toStdString(), shownNotes[i].spelling);
        EXPECT_EQ(rows[i].clef, 1);
        EXPECT_EQ(rows[i].keySignature, 2);
        EXPECT_EQ(rows[i].note, shownNotes[i].note);
        EXPECT_FALSE(rows[i].right);
    }
}

TEST_F(NotationAnswerTest, ALetterIsJudgedByTheLetterWrittenOnly) {
    Start();
    for (int tick = 0; tick < 12; ++tick) {
        Tick();
        const drill::WrittenNote shown = Shown();
        // The letter of the same key's other spelling (F sharp against G flat) is wrong.
        TypeLetter(shown.letter == 'G' ? 'A' : 'G');
        if (shown.letter != 'G' && shown.letter != 'A') {
            EXPECT_TRUE(Mode()->Waiting()) << shown.spelling;
        }
        TypeLetter(shown.letter);
        EXPECT_FALSE(Mode()->Waiting()) << shown.spelling;
        EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ "))) << shown.spelling;
    }
}

TEST_F(NotationAnswerTest, NewChoicesShowANewNoteAndItIsTheOneJudged) {
    StorePractice(notation::kLowKey, 84); // C6 alone
    StorePractice(notation::kHighKey, 84);
    Start();
    Tick();
    ASSERT_EQ(Shown().letter, 'C');
    // As the dialog stores them: the bass clef, G2 alone.
    StorePractice(notation::kClefKey, 2);
    StorePractice(notation::kLowKey, 43);
    StorePractice(notation::kHighKey, 43);
    view->LoadSettings();
    const drill::WrittenNote shown = Shown();
    ASSERT_EQ(shown.letter, 'G');
    EXPECT_TRUE(Mode()->Waiting());
    PlayKey(shown.key);
    EXPECT_FALSE(Mode()->Waiting()) << shown.spelling;
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ ")));
}

TEST_F(NotationAnswerTest, TurnedOffTheDrillsOwnNoteIsTheOneJudged) {
    StorePractice(notation::kLowKey, 79); // G5 alone; the drill's own note is another letter
    StorePractice(notation::kHighKey, 79);
    Start();
    Tick();
    ASSERT_NE(practice::LetterOfNote(view->m_nNote), 'G');
    StorePractice(notation::kNotationKey, 0);
    view->LoadSettings();
    EXPECT_TRUE(Mode()->Waiting());
    TypeLetter(practice::LetterOfNote(view->m_nNote));
    EXPECT_FALSE(Mode()->Waiting());
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ ")));
}

TEST_F(NotationAnswerTest, WhileItWaitsTheNoteIsDrawnWithNeitherSoundNorLabel) {
    Start();
    Tick();
    kbgm_recorder::Reset();
    view->InvalidateRect(nullptr, TRUE);
    view->UpdateWindow();
    EXPECT_TRUE(CallsOf("KBGMPlay").empty());
    // The label's box holds what the picture alone puts there (a clef's tail, a low note).
    const int inkWaiting = LabelInk();
    view->GetPaintSurface()->fill(Qt::white);
    view->m_pNotation->Draw(nullptr, true);
    EXPECT_EQ(inkWaiting, LabelInk());
    // Answered, the label comes.
    PlayKey(Shown().key);
    view->UpdateWindow();
    EXPECT_GT(LabelInk(), inkWaiting);
}

TEST_F(NotationAnswerTest, PausedBehindADialogTheStaffIsShownWithoutTheNote) {
    Start();
    Tick();
    ASSERT_TRUE(Mode()->Waiting());
    // Dark pixels right of the key signature, the staff lines' rows and the texts' boxes left
    // out: the note, its ledger lines and its accidental.
    const auto noteInk = [this] {
        const notation::Layout& layout =
            dynamic_cast<notation::StaffNotation&>(*view->m_pNotation).LastLayout();
        const QImage image = Surface();
        const int width = view->GetWidget()->width();
        int ink = 0;
        for (int y = 0; y < view->GetWidget()->height(); ++y) {
            int row = 0;
            for (int x = 0; x < width; ++x) {
                row += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
            if (row >= width * 6 / 10 || layout.label.contains(layout.label.left(), y) ||
                layout.secondLine.contains(layout.secondLine.left(), y)) {
                continue;
            }
            for (int x = layout.accidentalX; x < width; ++x) {
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_GT(noteInk(), 0);
    bool checked = false;
    modals.Then([&](QWidget* dialog) {
        ASSERT_TRUE(testing_support::PumpUntil([&] { return Mode()->Paused(); }, 1000));
        view->UpdateWindow();
        EXPECT_EQ(noteInk(), 0);
        checked = true;
        qobject_cast<QDialog*>(dialog)->reject();
    });
    view->OnNotation();
    EXPECT_TRUE(checked);
}

} // namespace
} // namespace practice_test
