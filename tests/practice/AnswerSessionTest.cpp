// The session of answer mode on its own, with a clock of the test's own: which
// answers count, how each wait ends, the rows, the line and the next note's delay.
#include "practice/core/AnswerSession.h"
#include "drill/NoteTable.h"
#include "practice/core/NoteNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using practice::Answer;
using practice::AnswerSession;
using practice::InputKind;
using practice::Line;
using practice::Reaction;
using practice::SessionOutcome;
using State = practice::AnswerSession::State;

class FakeClock : public practice::Clock {
public:
    std::int64_t NowMs() const override { return now; }
    std::int64_t WallMs() const override { return kWallAtZero + now; }
    static constexpr std::int64_t kWallAtZero = 1'700'000'000'000;
    std::int64_t now = 0;
};

// What happens, at a time of the fake clock. Note 15 is 4C (key 60, letter C).
struct Event {
    enum Kind { Show, Letter, Key, TimeUp, Pause, Resume, Stop } kind;
    std::int64_t at;
    int value = 0; // the note shown, the letter typed or the key played
};

// A recorded row as the case expects it.
struct Row {
    std::optional<InputKind> input; // the first answer's input; none: no answer
    bool right;
    int ms;
    bool absent = false;
};

struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<Row> rows;           // every row recorded, in order
    std::vector<unsigned> presented; // the next note's delay of each note presented, in order
    Line::Kind line;
    std::int64_t lineMs = 0;
    State state = State::Answered;
};

constexpr auto L = InputKind::Letter;
constexpr auto M = InputKind::Midi;
constexpr auto None = std::nullopt;
// The pace of the cases: 5 s to answer, the next note 700 ms after the answer shows.
constexpr practice::Pace kPace{.answerMs = 5000, .nextMs = 700};
constexpr unsigned kNext = kPace.nextMs;

const Case kCases[] = {
    {"a right letter ends the wait with its time; the next note follows the pace",
     {{Event::Show, 1000, 15}, {Event::Letter, 2234, 'C'}},
     {{L, true, 1234}},
     {kNext},
     Line::Kind::Right,
     1234},
    {"a right key ends the wait",
     {{Event::Show, 0, 15}, {Event::Key, 500, 60}},
     {{M, true, 500}},
     {kNext},
     Line::Kind::Right,
     500},
    {"the octave above is wrong on a keyboard; the right key after it ends the wait",
     {{Event::Show, 0, 15}, {Event::Key, 300, 72}, {Event::Key, 900, 60}},
     {{M, false, 300}},
     {kNext},
     Line::Kind::Right,
     900},
    {"a wrong letter stays on the line when the time is up",
     {{Event::Show, 0, 15}, {Event::Letter, 200, 'D'}, {Event::TimeUp, 5000}},
     {{L, false, 200}},
     {kNext},
     Line::Kind::Wrong,
     200},
    {"the second wrong answer resolves the note; the row keeps the first",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'D'}, {Event::Key, 400, 62}},
     {{L, false, 100}},
     {kNext},
     Line::Kind::Wrong,
     400},
    {"no answer: time up, presented, its row kept back until the next note is answered",
     {{Event::Show, 0, 15}, {Event::TimeUp, 5000}},
     {},
     {kNext},
     Line::Kind::TimeUp},
    {"two notes with no answer, then an answer: all three recorded as they are",
     {{Event::Show, 0, 15},
      {Event::TimeUp, 5000},
      {Event::Show, 5700, 15},
      {Event::TimeUp, 10700},
      {Event::Show, 11400, 15},
      {Event::Letter, 11500, 'D'},
      {Event::TimeUp, 16400}},
     {{None, false, -1}, {None, false, -1}, {L, false, 100}},
     {kNext, kNext, kNext},
     Line::Kind::Wrong,
     100},
    {"three notes in a row with no answer pause the session; their rows are absent",
     {{Event::Show, 0, 15},
      {Event::TimeUp, 5000},
      {Event::Show, 5700, 15},
      {Event::TimeUp, 10700},
      {Event::Show, 11400, 15},
      {Event::TimeUp, 16400},
      {Event::Letter, 17000, 'C'}},
     {{None, false, -1, true}, {None, false, -1, true}, {None, false, -1, true}},
     {kNext, kNext},
     Line::Kind::Empty,
     0,
     State::Paused},
    {"a pause while a note waits records it absent; answers then count for nothing",
     {{Event::Show, 0, 15}, {Event::Pause, 800}, {Event::Letter, 900, 'C'}},
     {{None, false, -1, true}},
     {},
     Line::Kind::Empty,
     0,
     State::Paused},
    {"a pause after a wrong answer: the note is absent with its first answer",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'E'}, {Event::Pause, 800}},
     {{L, false, 100, true}},
     {},
     Line::Kind::Empty,
     0,
     State::Paused},
    {"a pause after a note with no answer records that one as it is",
     {{Event::Show, 0, 15}, {Event::TimeUp, 5000}, {Event::Show, 5700, 15}, {Event::Pause, 6000}},
     {{None, false, -1}, {None, false, -1, true}},
     {kNext},
     Line::Kind::Empty,
     0,
     State::Paused},
    {"a pause after the answer records nothing more",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'C'}, {Event::Pause, 500}},
     {{L, true, 100}},
     {kNext},
     Line::Kind::Empty,
     0,
     State::Paused},
    {"resumed, the next note waits and counts",
     {{Event::Show, 0, 15},
      {Event::Pause, 100},
      {Event::Resume, 9000},
      {Event::Show, 9000, 15},
      {Event::Key, 9250, 60}},
     {{None, false, -1, true}, {M, true, 250}},
     {kNext},
     Line::Kind::Right,
     250},
    {"resumed, nothing waits until a note is shown",
     {{Event::Show, 0, 15}, {Event::Pause, 100}, {Event::Resume, 200}, {Event::Letter, 300, 'C'}},
     {{None, false, -1, true}},
     {},
     Line::Kind::Empty,
     0,
     State::Ready},
    {"a note shown while one waits cuts it short: recorded, not presented",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'E'}, {Event::Show, 2000, 2}},
     {{L, false, 100}},
     {},
     Line::Kind::Empty,
     0,
     State::Waiting},
    {"answers while no note waits count for nothing",
     {{Event::Letter, 100, 'C'},
      {Event::Show, 200, 15},
      {Event::TimeUp, 5200},
      {Event::Letter, 5300, 'C'},
      {Event::Stop, 5400}},
     {{None, false, -1}},
     {kNext},
     Line::Kind::Empty,
     0,
     State::Ready},
    {"only the first right answer resolves",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'C'}, {Event::Key, 200, 60}},
     {{L, true, 100}},
     {kNext},
     Line::Kind::Right,
     100},
    {"an answer stamped before its note was shown counts at 0 ms",
     {{Event::Show, 1000, 15}, {Event::Key, 900, 60}},
     {{M, true, 0}},
     {kNext},
     Line::Kind::Right,
     0},
    {"stopped while waiting: the row as it is, no sound or label, an empty line",
     {{Event::Show, 0, 15}, {Event::Stop, 300}, {Event::Stop, 400}},
     {{None, false, -1}},
     {},
     Line::Kind::Empty,
     0,
     State::Ready},
    {"stopped after an answer: nothing more to record, the line clears",
     {{Event::Show, 0, 15}, {Event::Letter, 50, 'C'}, {Event::Stop, 300}},
     {{L, true, 50}},
     {kNext},
     Line::Kind::Empty,
     0,
     State::Ready},
    {"5B is answered by the letter B",
     {{Event::Show, 0, 2}, {Event::Letter, 50, 'B'}},
     {{L, true, 50}},
     {kNext},
     Line::Kind::Right,
     50},
};

class AnswerSessionCases : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerSessionCases, RowsLineAndState) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    FakeClock clock;
    AnswerSession session(clock);
    session.SetPace(kPace);
    std::vector<practice::ShownNote> rows;
    std::vector<unsigned> presented;
    const auto keep = [&](const SessionOutcome& outcome) {
        rows.insert(rows.end(), outcome.rows.begin(), outcome.rows.end());
        if (outcome.present) {
            ASSERT_TRUE(outcome.nextNoteMs);
            presented.push_back(*outcome.nextNoteMs);
        } else {
            EXPECT_FALSE(outcome.nextNoteMs);
        }
    };
    for (const Event& e : c.events) {
        clock.now = e.at;
        switch (e.kind) {
        case Event::Show:
            keep(session.Show(e.value, 29));
            break;
        case Event::Letter:
            keep(session.Take(Answer::Letter(char(e.value), e.at)).outcome);
            break;
        case Event::Key:
            keep(session.Take(Answer::Key(e.value, e.at)).outcome);
            break;
        case Event::TimeUp:
            keep(session.TimeUp());
            break;
        case Event::Pause:
            keep(session.Pause());
            break;
        case Event::Resume:
            EXPECT_TRUE(session.Resume());
            break;
        case Event::Stop:
            keep(session.Stop());
            break;
        }
    }
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const Row& want = c.rows[i];
        const practice::ShownNote& got = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.first.has_value(), want.input.has_value());
        if (got.first && want.input) {
            EXPECT_EQ(got.first->input, *want.input);
        }
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(got.ms, want.ms);
        EXPECT_EQ(got.absent, want.absent);
    }
    EXPECT_EQ(presented, c.presented);
    EXPECT_EQ(session.CurrentLine().kind, c.line);
    EXPECT_EQ(session.CurrentLine().ms, c.lineMs);
    EXPECT_EQ(session.CurrentState(), c.state);
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerSessionCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// A wrong key of the note's own letter tells how many octaves off it lies; any other wrong
// answer says nothing of octaves. The first wrong answer leaves the note waiting, the second
// resolves it. Note 15 is 4C (key 60); note 2 is 5B (key 83).
TEST(AnswerSession, AWrongKeyTellsItsOctavesAndTheSecondWrongAnswerResolves) {
    struct OctaveCase {
        int note;
        Answer first, second;
        int firstOctaves, secondOctaves;
    };
    const OctaveCase cases[] = {
        {15, Answer::Key(72, 10), Answer::Key(48, 20), 1, -1},
        {15, Answer::Key(84, 10), Answer::Key(36, 20), 2, -2},
        {2, Answer::Key(71, 10), Answer::Key(95, 20), -1, 1},
        {2, Answer::Key(59, 10), Answer::Key(82, 20), -2, 0}, // 82 is 5A#
        {15, Answer::Key(61, 10), Answer::Letter('D', 20), 0, 0},
        {2, Answer::Letter('C', 10), Answer::Key(84, 20), 0, 0},
    };
    for (const OctaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "note " << c.note << " key " << c.first.key);
        FakeClock clock;
        AnswerSession session(clock);
        session.SetPace(kPace);
        session.Show(c.note, 29);
        const Reaction first = session.Take(c.first);
        EXPECT_EQ(first.kind, Reaction::Kind::Wrong);
        EXPECT_FALSE(first.outcome.present);
        EXPECT_TRUE(first.outcome.rows.empty());
        EXPECT_TRUE(session.Waiting()) << "the learner may try again";
        EXPECT_EQ(session.CurrentLine().octaves, c.firstOctaves);
        const Reaction second = session.Take(c.second);
        EXPECT_EQ(second.kind, Reaction::Kind::Wrong);
        EXPECT_TRUE(second.outcome.present) << "the second wrong answer brings the label";
        ASSERT_EQ(second.outcome.rows.size(), 1u);
        EXPECT_EQ(second.outcome.rows[0].ms, 10) << "the row keeps the first answer";
        EXPECT_EQ(session.CurrentLine().kind, Line::Kind::Wrong);
        EXPECT_EQ(session.CurrentLine().octaves, c.secondOctaves);
        EXPECT_EQ(session.CurrentLine().answer.atMs, 20) << "the line shows the last answer";
    }
}

TEST(AnswerSession, TheRowKeepsTheNoteItsRangeWhenItWasShownAndTheFirstAnswer) {
    FakeClock clock;
    clock.now = 4000;
    AnswerSession session(clock);
    session.SetPace({.answerMs = 1500, .nextMs = 1000});
    EXPECT_TRUE(session.Show(7, 19).rows.empty()); // 5D
    EXPECT_TRUE(session.Waiting());
    EXPECT_EQ(session.Note(), 7);
    EXPECT_EQ(session.WaitLengthMs(), 1500);
    EXPECT_EQ(session.Take(Answer::Key(62, 4300)).kind, Reaction::Kind::Wrong); // 4D
    EXPECT_EQ(session.CurrentLine().kind, Line::Kind::Wrong);
    EXPECT_EQ(session.CurrentLine().answer.key, 62);
    EXPECT_EQ(session.CurrentLine().octaves, -1);
    const Reaction right = session.Take(Answer::Letter('D', 4700));
    EXPECT_EQ(right.kind, Reaction::Kind::Right);
    ASSERT_EQ(right.outcome.rows.size(), 1u);
    const practice::ShownNote& row = right.outcome.rows[0];
    EXPECT_EQ(row.note, 7);
    EXPECT_EQ(row.range, 19);
    EXPECT_EQ(row.shownAtMs, 4000);
    EXPECT_EQ(row.shownAtWallMs, FakeClock::kWallAtZero + 4000);
    ASSERT_TRUE(row.first);
    EXPECT_EQ(row.first->key, 62);
    EXPECT_FALSE(row.right);
    EXPECT_EQ(row.ms, 300);
    EXPECT_FALSE(row.absent);
    EXPECT_EQ(session.CurrentLine().ms, 700) << "the line times the right answer";
}

// The microphone's key is judged as a MIDI key is: exact pitch; with the octave setting on, the
// note's letter in any octave.
TEST(AnswerSession, AHeardKeyIsRightAtItsPitchOrInAnyOctaveWhenAllowed) {
    struct HeardCase {
        int heard;
        bool anyOctave;
        bool right;
    };
    // Note 15 is 4C (key 60).
    for (const HeardCase& c :
         {HeardCase{60, false, true}, HeardCase{48, false, false}, HeardCase{72, false, false},
          HeardCase{61, false, false}, HeardCase{60, true, true}, HeardCase{48, true, true},
          HeardCase{36, true, true}, HeardCase{84, true, true}, HeardCase{59, true, false},
          HeardCase{67, true, false}}) {
        FakeClock clock;
        AnswerSession session(clock);
        session.Show(15, 29);
        clock.now = 250;
        const Reaction reaction = session.Take(Answer::Heard(c.heard, 120, c.anyOctave));
        EXPECT_EQ(reaction.kind, c.right ? Reaction::Kind::Right : Reaction::Kind::Wrong)
            << c.heard << (c.anyOctave ? " any octave" : "");
        EXPECT_EQ(session.CurrentLine().ms, 120) << "timed to the sound's onset";
    }
}

// With no time limit a note waits however long nobody answers: no time-up comes from the
// session itself, and the answer a minute later still counts.
TEST(AnswerSession, WithNoTimeLimitTheNoteWaitsAMinuteAndItsAnswerCounts) {
    FakeClock clock;
    AnswerSession session(clock);
    session.SetPace({.answerMs = 0, .nextMs = 1000});
    EXPECT_TRUE(session.Show(15, 29).rows.empty());
    EXPECT_EQ(session.WaitLengthMs(), 0) << "no time to wait for";
    clock.now = 60'000;
    EXPECT_TRUE(session.Waiting());
    const Reaction right = session.Take(Answer::Letter('C', clock.now));
    ASSERT_EQ(right.outcome.rows.size(), 1u);
    EXPECT_EQ(right.outcome.rows[0].ms, 60'000);
    EXPECT_TRUE(right.outcome.rows[0].right);
}

TEST(AnswerSession, TheRunCountsAnswersUntilStopped) {
    FakeClock clock;
    AnswerSession session(clock);
    EXPECT_FALSE(session.AnsweredInRun());
    session.Show(15, 29);
    session.TimeUp();
    EXPECT_FALSE(session.AnsweredInRun()) << "a note that timed out is no answer";
    session.Show(15, 29);
    session.Take(Answer::Letter('E', 0));
    EXPECT_TRUE(session.AnsweredInRun());
    session.Pause();
    session.Resume();
    EXPECT_TRUE(session.AnsweredInRun()) << "a pause keeps the run";
    session.Stop();
    EXPECT_FALSE(session.AnsweredInRun()) << "a new run after the mode ends";
}

// The answer keys: letters or the initials of the fixed-do syllables, each to its letter.
TEST(NoteNames, DoReMiKeysAnswerTheLettersOfTheirSyllables) {
    const std::string letters = "CDEFGAB";
    const std::string doReMi = "DRMFSLT";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(practice::LetterOfAnswerKey(letters[i], practice::AnswerKeys::Letters),
                  letters[i]);
        EXPECT_EQ(practice::LetterOfAnswerKey(doReMi[i], practice::AnswerKeys::DoReMi), letters[i]);
        EXPECT_EQ(practice::AnswerKeyName(letters[i], practice::AnswerKeys::Letters),
                  std::string(1, letters[i]));
        EXPECT_EQ(practice::AnswerKeyName(letters[i], practice::AnswerKeys::DoReMi),
                  practice::SyllableOfLetter(letters[i]));
    }
    for (char other : {'R', 'M', 'S', 'L', 'T', 'H', '\0'}) {
        EXPECT_EQ(practice::LetterOfAnswerKey(other, practice::AnswerKeys::Letters), 0) << other;
    }
    for (char other : {'C', 'E', 'G', 'A', 'B', 'H', '\0'}) {
        EXPECT_EQ(practice::LetterOfAnswerKey(other, practice::AnswerKeys::DoReMi), 0) << other;
    }
}

// Names from the note number agree with the drill's own labels for every note.
TEST(NoteNames, OctaveLetterAndKeyOfEveryNoteMatchItsLabel) {
    const std::string syllables[] = {"ド", "レ", "ミ", "ファ", "ソ", "ラ", "シ"};
    for (int note = 1; note <= 29; ++note) {
        const char* label = g_noteTable[note - 1].label; // code page 932: digit, letter first
        SCOPED_TRACE(label);
        EXPECT_EQ(practice::OctaveOfNote(note), label[0] - '0');
        EXPECT_EQ(practice::LetterOfNote(note), label[1]);
        const int key = practice::KeyOfNote(note);
        EXPECT_EQ(practice::KeyText(key), std::string(label, 2));
        EXPECT_EQ(practice::NameOfKey(key),
                  std::string(label, 2) + "　" + syllables[std::string("CDEFGAB").find(label[1])]);
    }
    EXPECT_EQ(practice::KeyOfNote(1), 84);
    EXPECT_EQ(practice::KeyOfNote(15), 60);
    EXPECT_EQ(practice::KeyOfNote(29), 36);
    EXPECT_EQ(practice::NameOfKey(61), "4C#　ド#");
    EXPECT_EQ(practice::SyllableOfLetter('F'), "ファ");
    EXPECT_EQ(practice::SyllableOfLetter('H'), "");
}

} // namespace
