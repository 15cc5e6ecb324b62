// Answer mode's keys and edges: a held letter key's repeats answer nothing, the
// do-re-mi keys, and a settings file under another process's lock loses the
// mode's change with one message.
#include "PracticeFixture.h"

#include "practice/PracticeSettings.h"
#include "practice/core/NoteNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLockFile>
#include <QWidget>

namespace practice_test {
namespace {

class AnswerKeysTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
    }
    // A key event of letter as X delivers it (key code 38), Qt's repeat mark, its time stamp.
    void Send(char letter, QEvent::Type type, bool marked, unsigned long time) {
        QKeyEvent event(type, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::NoModifier, 38, 0, 0,
                        QString(QChar(letter).toLower()), marked);
        event.setTimestamp(time);
        QApplication::sendEvent(view->GetWidget(), &event);
    }
};

// X repeats a held key; the repeats reach the view as Qt marks them, as a real release and
// press at one time (when Qt read the release before its press), or as presses alone.
TEST_F(AnswerKeysTest, AHeldLetterKeysRepeatsAnswerNoLaterNote) {
    ActivateWith(100000, 0);
    Tick();
    const char letter = practice::LetterOfNote(view->m_nNote);
    Send(letter, QEvent::KeyPress, false, 1000);
    ASSERT_FALSE(Mode()->Waiting()) << "the press itself answers";
    unsigned long time = 1500;
    for (int note = 0; note < 6; ++note) {
        // Some of these notes are this very letter's: only a new press may answer them.
        Tick();
        ASSERT_TRUE(Mode()->Waiting());
        for (bool marked : {true, false}) {
            time += 40;
            Send(letter, QEvent::KeyRelease, marked, time);
            Send(letter, QEvent::KeyPress, marked, time);
        }
        time += 40;
        Send(letter, QEvent::KeyPress, false, time);
        EXPECT_TRUE(Mode()->Waiting()) << "a repeat answered note " << note;
        EXPECT_TRUE(Mode()->SecondLine().isEmpty()) << Mode()->SecondLine().toStdString();
        // The note ends with a key of the keyboard, while the letter stays held.
        PlayKey(practice::KeyOfNote(view->m_nNote));
        ASSERT_FALSE(Mode()->Waiting());
    }
    Tick();
    Send(letter, QEvent::KeyRelease, false, time + 40);
    Send(letter, QEvent::KeyPress, false, time + 300);
    EXPECT_FALSE(Mode()->Waiting() && Mode()->SecondLine().isEmpty())
        << "pressed again, the key answers";
    const auto rows = RowsOnDisk();
    ASSERT_GE(rows.size(), 7u); // the first note, then six answered by the keyboard
    EXPECT_EQ(rows[0].input, "letter");
    for (std::size_t i = 1; i < 7; ++i) {
        EXPECT_EQ(rows[i].input, "midi") << i;
    }
}

// With the do-re-mi keys, d r m f s l t answer C D E F G A B as the letters do, a wrong one
// shows its syllable, the hint names them, and c e g a b answer nothing.
TEST_F(AnswerKeysTest, DoReMiKeysAreJudgedAsTheLettersAreWithTheirHint) {
    StorePractice(kAnswerKeys, 1);
    ActivateWith(100000, 0);
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"ドレミ（drmfslt）で回答"));
    const std::string doReMi = "DRMFSLT";
    const std::string letters = "CDEFGAB";
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // A note of this letter, shown as a tick would show it.
        int note = 1;
        while (practice::LetterOfNote(note) != letters[std::size_t(i)]) {
            ++note;
        }
        view->StopTick(); // this test shows the notes itself
        view->m_nNote = note;
        Mode()->NoteShown(note, 29);
        ASSERT_TRUE(Mode()->Waiting());
        for (char other : {'C', 'E', 'G', 'A', 'B'}) {
            TypeLetter(other);
        }
        EXPECT_TRUE(Mode()->Waiting()) << "letters that are no do-re-mi key answer nothing";
        const char wrongKey = doReMi[std::size_t((i + 1) % 7)];
        TypeLetter(wrongKey);
        EXPECT_EQ(Mode()->SecondLine(),
                  QString::fromUtf8(u8"× ") + QString::fromStdString(practice::SyllableOfLetter(
                                                  letters[std::size_t((i + 1) % 7)])));
        TypeLetter(doReMi[std::size_t(i)]);
        EXPECT_FALSE(Mode()->Waiting());
        EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ ")));
    }
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].input, "letter");
        EXPECT_EQ(rows[i].answer, QString(QChar(letters[(i + 1) % 7])))
            << "the first answer, as the letter it stands for";
        EXPECT_FALSE(rows[i].right);
    }
}

// Turning the mode on waits the lock's bounded time; the mode changes for this run, and one
// message says that the change was not kept. Later changes say nothing more.
TEST_F(AnswerKeysTest, UnderAStuckSettingsLockTheModeChangesAndOneMessageSaysItWasNotKept) {
    StorePractice(kAnswerMode, 0);
    ActivateWith(100000, 0);
    ASSERT_FALSE(Mode()->IsOn());
    QLockFile held(config.SettingsFile() + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    view->OnPracticeMode();
    EXPECT_TRUE(Mode()->IsOn());
    testing_support::Pump(100);
    ASSERT_EQ(modals.Boxes().size(), 1u);
    EXPECT_EQ(modals.Boxes()[0].text,
              QString::fromUtf8(u8"「答えて練習」の切り替えを保存できませんでした。"
                                u8"切り替えはこの起動の間だけ有効です。"));
    view->OnPracticeMode();
    view->OnPracticeMode();
    testing_support::Pump(100);
    EXPECT_EQ(modals.Boxes().size(), 1u) << "said once";
    EXPECT_TRUE(Mode()->IsOn());
    held.unlock();
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kAnswerMode, 7), 0u) << "not kept";
    view->OnPracticeMode();
    EXPECT_FALSE(Mode()->IsOn());
    view->OnPracticeMode();
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kAnswerMode, 7), 1u) << "kept once free";
    testing_support::Pump(50);
    EXPECT_EQ(modals.Boxes().size(), 1u);
}

} // namespace
} // namespace practice_test
