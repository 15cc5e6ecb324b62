// Answer mode in the drill view: the wait after each tick, answers from the
// letter keys and MIDI keys, the line under the label, the next note one
// second after a right answer, and the row each note shown writes.
#include "PracticeFixture.h"

#include "drill/NoteTable.h"
#include "framework/afx_testing.h"
#include "practice/PracticeSettings.h"
#include "practice/core/NoteNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace practice_test {
namespace {

using kbgm_recorder::CallsOf;

// A letter that is not the note's.
char OtherLetter(int note) {
    return practice::LetterOfNote(note) == 'D' ? 'E' : 'D';
}

class AnswerModeTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
        afx::SetSleepFunction([this](DWORD) { ++m_sleeps; });
    }
    int Note() const { return view->m_nNote; }
    std::uint32_t Sound() const { return g_noteTable[Note() - 1].sound; }

    int m_sleeps = 0; // calls of the sleep function
};

TEST_F(AnswerModeTest, ATickShowsTheNoteAndWaitsWithNeitherSoundNorLabelNorPause) {
    ActivateWith(2000, 700);
    kbgm_recorder::Reset();
    Tick();
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_TRUE(CallsOf("KBGMPlay").empty());
    EXPECT_FALSE(LabelAreaDrawn());
    EXPECT_EQ(m_sleeps, 0) << "the wait must not block";
    EXPECT_EQ(Surface().pixel(45, 4 * Note()), qRgb(0, 0, 0)) << "the notehead shows";
}

TEST_F(AnswerModeTest, TheWaitIsThePauseOrTheIntervalLessHalfASecondButAtLeastOne) {
    struct Case {
        UINT interval, pause;
        int wait;
    };
    for (const Case& c :
         {Case{2000, 0, 1500}, Case{1200, 0, 1000}, Case{300, 0, 1000}, Case{2000, 700, 700}}) {
        view->m_nInterval = c.interval;
        view->m_nSinterval = c.pause;
        if (view->m_pPractice == nullptr) {
            ActivateWith(c.interval, c.pause);
        }
        Tick();
        EXPECT_EQ(Mode()->WaitMs(), c.wait) << c.interval << " " << c.pause;
    }
}

TEST_F(AnswerModeTest, ARightLetterEndsTheWaitAtOnceWithTheTimeAndTheNextNoteInOneSecond) {
    ActivateWith(5000, 0);
    Tick();
    kbgm_recorder::Reset();
    std::size_t rowsAtPlay = 0;
    kbgm_recorder::SetHook([&](const kbgm_recorder::Call& call) {
        if (call.name == "KBGMPlay") {
            rowsAtPlay = RowsOnDisk().size();
        }
    });
    TypeLetter(practice::LetterOfNote(Note()));
    kbgm_recorder::SetHook({});
    EXPECT_FALSE(Mode()->Waiting());
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(u8"^○ \\d+\\.\\d\\d秒$"))
                    .match(Mode()->SecondLine())
                    .hasMatch())
        << Mode()->SecondLine().toStdString();
    ASSERT_EQ(CallsOf("KBGMPlay").size(), 1u);
    EXPECT_EQ(CallsOf("KBGMPlay")[0].args, (std::vector<std::int64_t>{Sound(), 0}));
    EXPECT_EQ(rowsAtPlay, 1u) << "the row is on disk before sound and label";
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 1000u);
    view->UpdateWindow();
    EXPECT_TRUE(LabelAreaDrawn());
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].note, Note());
    EXPECT_EQ(rows[0].range, 29);
    EXPECT_EQ(rows[0].input, "letter");
    EXPECT_EQ(rows[0].answer, QString(QChar(practice::LetterOfNote(Note()))));
    EXPECT_TRUE(rows[0].right);
    EXPECT_GE(rows[0].ms, 0);
    EXPECT_LT(rows[0].ms, 5000);
    // The tick after it brings back the full interval.
    Tick();
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 5000u);
}

TEST_F(AnswerModeTest, ARightMidiKeyEndsTheWaitAndARightLetterNeedsNoOctave) {
    ActivateWith(5000, 0);
    Tick();
    PlayKey(practice::KeyOfNote(Note()));
    EXPECT_FALSE(Mode()->Waiting());
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ ")));
    Tick();
    PlayKey(practice::KeyOfNote(Note()) + 12); // the octave above is wrong on a keyboard
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"× ")));
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].input, "midi");
    EXPECT_EQ(rows[0].answer,
              QString::fromStdString(practice::KeyText(practice::KeyOfNote(rows[0].note))));
    EXPECT_TRUE(rows[0].right);
}

TEST_F(AnswerModeTest, AWrongAnswerShowsWhatWasPlayedAndOnlyTheFirstAnswerIsRecorded) {
    ActivateWith(5000, 0);
    for (bool midi : {false, true}) {
        Tick();
        kbgm_recorder::Reset();
        const int note = Note();
        // D4 (key 62) or the letter D, unless the note is a D.
        const char wrong = OtherLetter(note);
        QString expected;
        if (midi) {
            const int key = wrong == 'D' ? 62 : 64;
            PlayKey(key);
            expected =
                wrong == 'D' ? QString::fromUtf8(u8"× 4D　レ") : QString::fromUtf8(u8"× 4E　ミ");
        } else {
            TypeLetter(wrong);
            expected = wrong == 'D' ? QString::fromUtf8(u8"× レ") : QString::fromUtf8(u8"× ミ");
        }
        EXPECT_EQ(Mode()->SecondLine(), expected);
        EXPECT_TRUE(Mode()->Waiting()) << "the learner may answer again";
        EXPECT_TRUE(CallsOf("KBGMPlay").empty());
        view->UpdateWindow();
        EXPECT_TRUE(LabelAreaDrawn()) << "the wrong answer's line shows";
        TypeLetter(practice::LetterOfNote(note));
        EXPECT_FALSE(Mode()->Waiting());
        EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ ")));
        EXPECT_EQ(CallsOf("KBGMPlay").size(), 1u);
    }
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].input, "letter");
    EXPECT_EQ(rows[1].input, "midi");
    for (const auto& row : rows) {
        EXPECT_FALSE(row.right) << "the first answer was wrong";
        EXPECT_GE(row.ms, 0);
    }
}

TEST_F(AnswerModeTest, NoAnswerUntilTheWaitEndsShowsTheLabelWithADash) {
    ActivateWith(5000, 150);
    Tick();
    kbgm_recorder::Reset();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"−"));
    ASSERT_EQ(CallsOf("KBGMPlay").size(), 1u);
    view->UpdateWindow();
    EXPECT_TRUE(LabelAreaDrawn());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 5000u) << "no shorter next note";
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].input, "none");
    EXPECT_EQ(rows[0].answer, "");
    EXPECT_FALSE(rows[0].right);
    EXPECT_EQ(rows[0].ms, -1);
    // Answers after the wait change nothing.
    TypeLetter(practice::LetterOfNote(Note()));
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"−"));
    EXPECT_EQ(RowsOnDisk().size(), 1u);
}

TEST_F(AnswerModeTest, WhileItWaitsTimersRunAndRepaintsDrawTheNoteWithoutSoundCalls) {
    ActivateWith(5000, 0);
    Tick();
    kbgm_recorder::Reset();
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    ASSERT_TRUE(testing_support::PumpUntil([&] { return fired; }, 1000));
    EXPECT_TRUE(Mode()->Waiting());
    RepaintNow();
    EXPECT_TRUE(kbgm_recorder::Calls().empty());
    EXPECT_FALSE(LabelAreaDrawn());
}

TEST_F(AnswerModeTest, ATickDuringTheWaitRecordsTheNoteAsMissedAndTheUpperModeItsRange) {
    Store("UpNoteOnly", 1);
    Activate();
    Tick();
    Tick();
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].input, "none");
    EXPECT_EQ(rows[0].range, 19);
}

TEST_F(AnswerModeTest, TheMenuCommandTurnsTheModeOffAndOnInItsOwnSection) {
    ActivateWith(5000, 0);
    ASSERT_TRUE(Mode()->IsOn());
    view->OnPracticeMode();
    EXPECT_FALSE(Mode()->IsOn());
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kAnswerMode, 7), 0u);
    view->OnPracticeMode();
    EXPECT_TRUE(Mode()->IsOn());
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kAnswerMode, 7), 1u);
    // The drill's section holds only the five values stored above.
    QFile ini(config.SettingsFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    const QString setting = text.section(QStringLiteral("[Setting]"), 1).section(u'[', 0, 0);
    EXPECT_EQ(setting.trimmed().split(u'\n').size(), 5) << text.toStdString();
}

TEST_F(AnswerModeTest, TurnedOffDuringAWaitThePassiveRepaintComesBack) {
    ActivateWith(5000, 0);
    Tick();
    kbgm_recorder::Reset();
    view->OnPracticeMode();
    view->UpdateWindow();
    EXPECT_EQ(kbgm_recorder::Names(), (std::vector<std::string>{"KBGMStop", "KBGMPlay"}));
    EXPECT_TRUE(LabelAreaDrawn());
    EXPECT_EQ(RowsOnDisk().size(), 1u) << "the note shown in answer mode has its row";
}

TEST_F(PracticeFixture, AnswerModeIsOffByDefaultAndOpensNoRecord) {
    ActivateWith(100, 0);
    ASSERT_NE(Mode(), nullptr);
    EXPECT_FALSE(Mode()->IsOn());
    Tick();
    TypeLetter('C');
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

} // namespace
} // namespace practice_test
