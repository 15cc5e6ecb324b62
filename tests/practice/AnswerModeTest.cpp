// Answer mode in the drill view: the first note at start, the wait for each
// answer, answers from the letter keys and MIDI keys, the line under the label
// with its corrections, the learner's pace, and the row each note shown writes.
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

// At start the mode shows no note of its own choosing with its label: the first note comes at
// once and waits for its answer like every other, with the hint under it.
TEST_F(AnswerModeTest, TheFirstNoteAtStartWaitsWithNeitherSoundNorLabelNorPause) {
    ActivateWith(2000, 700);
    kbgm_recorder::Reset();
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 10u) << "the first note comes at once";
    RepaintNow();
    EXPECT_FALSE(LabelLineDrawn()) << "no label before the first note";
    ASSERT_TRUE(NoteWaits());
    RepaintNow();
    EXPECT_TRUE(CallsOf("KBGMPlay").empty());
    EXPECT_FALSE(LabelLineDrawn());
    EXPECT_TRUE(SecondLineDrawn()) << "the hint";
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"cdefgabで回答"));
    EXPECT_EQ(m_sleeps, 0) << "the wait must not block";
    EXPECT_TRUE(NoteDrawn());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 0u)
        << "the drill's interval brings no note while one waits";
}

// The time to answer and the delay to the next note come from [Practice]; values the program
// does not offer read as the defaults, 5 s and 1 s.
TEST_F(AnswerModeTest, TheWaitIsTheAnswerTimeAndTheNextNoteFollowsTheAnswerByTheDelay) {
    struct Case {
        UINT answerTime, nextDelay;
        std::int64_t wait;
        UINT next;
    };
    for (const Case& c :
         {Case{1000, 500, 1000, 500}, Case{30000, 5000, 30000, 5000}, Case{0, 1500, 0, 1500},
          Case{2500, 700, 5000, 1000}, Case{31000, 0, 5000, 1000}, Case{999, 5500, 5000, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.answerTime << " " << c.nextDelay);
        StorePractice(kAnswerTime, c.answerTime);
        StorePractice(kNextDelay, c.nextDelay);
        if (view->m_pPractice == nullptr) {
            ActivateWith(2000, 700);
        } else {
            AttachAnswerMode();
        }
        Tick();
        ASSERT_TRUE(Mode()->Waiting());
        EXPECT_EQ(Mode()->WaitMs(), c.wait);
        TypeLetter(practice::LetterOfNote(Note()));
        EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), c.next);
    }
}

TEST_F(AnswerModeTest, ARightLetterEndsTheWaitAtOnceWithTheTimeAndTheNextNoteAfterTheDelay) {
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
    EXPECT_TRUE(LabelLineDrawn());
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].note, Note());
    EXPECT_EQ(rows[0].range, 29);
    EXPECT_EQ(rows[0].input, "letter");
    EXPECT_EQ(rows[0].answer, QString(QChar(practice::LetterOfNote(Note()))));
    EXPECT_TRUE(rows[0].right);
    EXPECT_FALSE(rows[0].absent);
    EXPECT_GE(rows[0].ms, 0);
    EXPECT_LT(rows[0].ms, 5000);
    // The next note waits in turn: the drill's interval brings none.
    Tick();
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 0u);
    EXPECT_TRUE(Mode()->SecondLine().isEmpty()) << "no hint once the learner has answered";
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
            // A key of the note's own letter says how far off it lies instead of its name.
            expected = practice::KeyOfNote(note) % 12 == key % 12
                           ? QString::fromStdString("× " + practice::KeyText(key) + "（")
                       : wrong == 'D' ? QString::fromUtf8(u8"× 4D　レ")
                                      : QString::fromUtf8(u8"× 4E　ミ");
        } else {
            TypeLetter(wrong);
            expected = QString::fromUtf8(u8"× ") + QChar(wrong); // the letter, as typed
        }
        EXPECT_TRUE(Mode()->SecondLine().startsWith(expected))
            << Mode()->SecondLine().toStdString();
        EXPECT_TRUE(Mode()->Waiting()) << "the learner may answer again";
        EXPECT_TRUE(CallsOf("KBGMPlay").empty());
        view->UpdateWindow();
        EXPECT_TRUE(SecondLineDrawn()) << "the wrong answer's line shows";
        EXPECT_FALSE(LabelLineDrawn()) << "the label waits for the right answer";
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

// A wrong answer shows at once what was played: a key of the note's own letter says how many
// octaves off it lies. The label and sound come after the second wrong answer.
TEST_F(AnswerModeTest, CorrectionTellsTheOctaveAndTheSecondWrongAnswerBringsTheLabel) {
    struct Case {
        int offset;          // semitones from the note's key
        const char8_t* line; // after the key's name
    };
    const Case cases[] = {
        {12, u8"（1オクターブ上）"},
        {-12, u8"（1オクターブ下）"},
        {24, u8"（2オクターブ上）"},
        {-24, u8"（2オクターブ下）"},
        {1, nullptr},
    };
    ActivateWith(100000, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Tick();
        ASSERT_TRUE(Mode()->Waiting());
        kbgm_recorder::Reset();
        const int key = practice::KeyOfNote(Note()) + c.offset;
        PlayKey(key);
        const QString expected =
            c.line != nullptr
                ? QString::fromStdString("× " + practice::KeyText(key)) + QString::fromUtf8(c.line)
                : QString::fromStdString("× " + practice::NameOfKey(key));
        EXPECT_EQ(Mode()->SecondLine(), expected);
        EXPECT_TRUE(Mode()->Waiting());
        EXPECT_TRUE(CallsOf("KBGMPlay").empty());
        testing_support::Pump(60); // a new touch
        PlayKey(key);
        EXPECT_FALSE(Mode()->Waiting()) << "the second wrong answer ends the wait";
        EXPECT_EQ(Mode()->SecondLine(), expected);
        EXPECT_EQ(CallsOf("KBGMPlay").size(), 1u);
        view->UpdateWindow();
        EXPECT_TRUE(LabelLineDrawn());
    }
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& row : rows) {
        EXPECT_FALSE(row.right);
        EXPECT_EQ(row.input, "midi");
    }
}

// No answer until the time is up: "時間切れ" with the label and the sound; the row of such a
// note is recorded as it is once a later note is answered.
TEST_F(AnswerModeTest, NoAnswerUntilTheTimeIsUpShowsTheLabelWithTimeUp) {
    StorePractice(kAnswerTime, 1000);
    StorePractice(kNextDelay, 500);
    ActivateWith(100000, 0);
    ASSERT_TRUE(NoteWaits());
    kbgm_recorder::Reset();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"時間切れ"));
    ASSERT_EQ(CallsOf("KBGMPlay").size(), 1u);
    view->UpdateWindow();
    EXPECT_TRUE(LabelLineDrawn());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 500u);
    // Answers after the wait change nothing.
    TypeLetter(practice::LetterOfNote(Note()));
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"時間切れ"));
    ASSERT_TRUE(NoteWaits());
    TypeLetter(practice::LetterOfNote(Note()));
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].input, "none");
    EXPECT_EQ(rows[0].answer, "");
    EXPECT_FALSE(rows[0].right);
    EXPECT_EQ(rows[0].ms, -1);
    EXPECT_FALSE(rows[0].absent);
    EXPECT_EQ(rows[1].input, "letter");
}

// With no time limit nothing can end the wait: neither the wait's timer nor the drill's tick
// runs, and an answer long after still counts.
TEST_F(AnswerModeTest, WithNoTimeLimitTheNoteWaitsUntilAnsweredWithoutARow) {
    StorePractice(kAnswerTime, 0);
    ActivateWith(300, 0);
    ASSERT_TRUE(NoteWaits());
    EXPECT_EQ(Mode()->WaitMs(), 0);
    EXPECT_FALSE(Mode()->WaitTimerActive());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 0u);
    testing_support::Pump(1000); // more than three of the drill's intervals
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_TRUE(RowsOnDisk().empty());
    TypeLetter(practice::LetterOfNote(Note()));
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].right);
    EXPECT_GE(rows[0].ms, 1000);
}

// At an interval of 1000 ms and 5 s to answer, each answer comes late in its wait (after the
// interval) and each shows and sounds, and the next note follows it.
TEST_F(AnswerModeTest, AtAShortIntervalEveryAnswerShowsAndSounds) {
    StorePractice(kNextDelay, 500);
    ActivateWith(1000, 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(NoteWaits());
        testing_support::Pump(1100);
        ASSERT_TRUE(Mode()->Waiting()) << "the interval cut no wait short";
        kbgm_recorder::Reset();
        TypeLetter(practice::LetterOfNote(Note()));
        EXPECT_EQ(CallsOf("KBGMPlay").size(), 1u);
        view->UpdateWindow();
        EXPECT_TRUE(LabelLineDrawn());
    }
    EXPECT_EQ(RowsOnDisk().size(), 3u);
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
    EXPECT_FALSE(LabelLineDrawn());
    EXPECT_TRUE(NoteDrawn());
}

// A tick while a note waits (the drill's own timer, restarted by the Options dialog) shows no
// other note and records nothing; the upper-staff mode's notes keep their range.
TEST_F(AnswerModeTest, ATickDuringTheWaitChangesNothingAndTheUpperModeKeepsItsRange) {
    Store("UpNoteOnly", 1);
    Activate();
    Tick();
    const int note = Note();
    Tick();
    EXPECT_EQ(Note(), note);
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_TRUE(RowsOnDisk().empty());
    TypeLetter(practice::LetterOfNote(note));
    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].range, 19);
    EXPECT_LE(rows[0].note, 19);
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

TEST_F(AnswerModeTest, TurnedOffDuringAWaitThePassiveRepaintAndIntervalComeBack) {
    ActivateWith(5000, 0);
    Tick();
    kbgm_recorder::Reset();
    view->OnPracticeMode();
    view->UpdateWindow();
    EXPECT_EQ(kbgm_recorder::Names(), (std::vector<std::string>{"KBGMStop", "KBGMPlay"}));
    EXPECT_TRUE(LabelAreaDrawn());
    EXPECT_EQ(RowsOnDisk().size(), 1u) << "the note shown in answer mode has its row";
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 5000u);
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
