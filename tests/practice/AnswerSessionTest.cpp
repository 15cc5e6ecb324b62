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
using practice::Resolution;

class FakeClock : public practice::Clock {
public:
    std::int64_t NowMs() const override { return now; }
    std::int64_t WallMs() const override { return kWallAtZero + now; }
    static constexpr std::int64_t kWallAtZero = 1'700'000'000'000;
    std::int64_t now = 0;
};

// What happens, at a time of the fake clock. Note 15 is 4C (key 60, letter C).
struct Event {
    enum Kind { Show, Letter, Key, TimeUp, Stop } kind;
    std::int64_t at;
    int value = 0; // the note shown, the letter typed or the key played
};

// A resolution as the case expects it.
struct Row {
    std::optional<InputKind> input; // the first answer's input; none: no answer
    bool right;
    int ms;
    bool present;
    std::optional<unsigned> next;
};

struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<Row> rows; // every resolution, in order
    Line::Kind line;
    std::int64_t lineMs = 0;
    bool waiting = false;
};

constexpr auto L = InputKind::Letter;
constexpr auto M = InputKind::Midi;
constexpr unsigned kNext = AnswerSession::kNextAfterRightMs;

const Case kCases[] = {
    {"a right letter ends the wait with its time and the next note soon",
     {{Event::Show, 1000, 15}, {Event::Letter, 2234, 'C'}},
     {{L, true, 1234, true, kNext}},
     Line::Kind::Right,
     1234},
    {"a right key ends the wait",
     {{Event::Show, 0, 15}, {Event::Key, 500, 60}},
     {{M, true, 500, true, kNext}},
     Line::Kind::Right,
     500},
    {"the octave above is wrong on a keyboard; the right key after it ends the wait",
     {{Event::Show, 0, 15}, {Event::Key, 300, 72}, {Event::Key, 900, 60}},
     {{M, false, 300, true, kNext}},
     Line::Kind::Right,
     900},
    {"a wrong letter stays on the line when the time is up",
     {{Event::Show, 0, 15}, {Event::Letter, 200, 'D'}, {Event::TimeUp, 1500}},
     {{L, false, 200, true, std::nullopt}},
     Line::Kind::Wrong,
     200},
    {"no answer: the dash, sound and label, the drill's own interval",
     {{Event::Show, 0, 15}, {Event::TimeUp, 1500}},
     {{std::nullopt, false, -1, true, std::nullopt}},
     Line::Kind::None},
    {"the next tick first: the note is cut short and the new one waits",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'E'}, {Event::Show, 2000, 2}},
     {{L, false, 100, false, std::nullopt}},
     Line::Kind::Empty,
     0,
     true},
    {"answers while no note waits count for nothing",
     {{Event::Letter, 100, 'C'},
      {Event::Show, 200, 15},
      {Event::TimeUp, 1700},
      {Event::Letter, 1800, 'C'}},
     {{std::nullopt, false, -1, true, std::nullopt}},
     Line::Kind::None},
    {"only the first right answer resolves",
     {{Event::Show, 0, 15}, {Event::Letter, 100, 'C'}, {Event::Key, 200, 60}},
     {{L, true, 100, true, kNext}},
     Line::Kind::Right,
     100},
    {"an answer stamped before its note was shown counts at 0 ms",
     {{Event::Show, 1000, 15}, {Event::Key, 900, 60}},
     {{M, true, 0, true, kNext}},
     Line::Kind::Right,
     0},
    {"stopped while waiting: the row, no sound or label, an empty line",
     {{Event::Show, 0, 15}, {Event::Stop, 300}, {Event::Stop, 400}},
     {{std::nullopt, false, -1, false, std::nullopt}},
     Line::Kind::Empty},
    {"stopped after an answer: nothing to record, the line clears",
     {{Event::Show, 0, 15}, {Event::Letter, 50, 'C'}, {Event::Stop, 300}},
     {{L, true, 50, true, kNext}},
     Line::Kind::Empty},
    {"5B is answered by the letter B",
     {{Event::Show, 0, 2}, {Event::Letter, 50, 'B'}},
     {{L, true, 50, true, kNext}},
     Line::Kind::Right,
     50},
};

class AnswerSessionCases : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerSessionCases, RowsLineAndWait) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    FakeClock clock;
    AnswerSession session(clock);
    std::vector<Resolution> resolutions;
    const auto keep = [&](const std::optional<Resolution>& r) {
        if (r) {
            resolutions.push_back(*r);
        }
    };
    for (const Event& e : c.events) {
        clock.now = e.at;
        switch (e.kind) {
        case Event::Show:
            keep(session.Show(e.value, 29, 5000));
            break;
        case Event::Letter:
            keep(session.Take(Answer::Letter(char(e.value), e.at)).resolution);
            break;
        case Event::Key:
            keep(session.Take(Answer::Key(e.value, e.at)).resolution);
            break;
        case Event::TimeUp:
            keep(session.TimeUp());
            break;
        case Event::Stop:
            keep(session.Stop());
            break;
        }
    }
    ASSERT_EQ(resolutions.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const Row& want = c.rows[i];
        const Resolution& got = resolutions[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.row.first.has_value(), want.input.has_value());
        if (got.row.first && want.input) {
            EXPECT_EQ(got.row.first->input, *want.input);
        }
        EXPECT_EQ(got.row.right, want.right);
        EXPECT_EQ(got.row.ms, want.ms);
        EXPECT_EQ(got.present, want.present);
        EXPECT_EQ(got.nextNoteMs, want.next);
    }
    EXPECT_EQ(session.CurrentLine().kind, c.line);
    EXPECT_EQ(session.CurrentLine().ms, c.lineMs);
    EXPECT_EQ(session.Waiting(), c.waiting);
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerSessionCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(AnswerSession, TheRowKeepsTheNoteItsRangeWhenItWasShownAndTheFirstAnswer) {
    FakeClock clock;
    clock.now = 4000;
    AnswerSession session(clock);
    EXPECT_FALSE(session.Show(7, 19, 1500)); // 5D
    EXPECT_TRUE(session.Waiting());
    EXPECT_EQ(session.Note(), 7);
    EXPECT_EQ(session.WaitLengthMs(), 1500);
    EXPECT_EQ(session.Take(Answer::Key(62, 4300)).kind, Reaction::Kind::Wrong); // 4D
    EXPECT_EQ(session.CurrentLine().kind, Line::Kind::Wrong);
    EXPECT_EQ(session.CurrentLine().answer.key, 62);
    const Reaction right = session.Take(Answer::Letter('D', 4700));
    EXPECT_EQ(right.kind, Reaction::Kind::Right);
    ASSERT_TRUE(right.resolution);
    const practice::ShownNote& row = right.resolution->row;
    EXPECT_EQ(row.note, 7);
    EXPECT_EQ(row.range, 19);
    EXPECT_EQ(row.shownAtMs, 4000);
    EXPECT_EQ(row.shownAtWallMs, FakeClock::kWallAtZero + 4000);
    ASSERT_TRUE(row.first);
    EXPECT_EQ(row.first->key, 62);
    EXPECT_FALSE(row.right);
    EXPECT_EQ(row.ms, 300);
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
        session.Show(15, 29, 5000);
        clock.now = 250;
        const Reaction reaction = session.Take(Answer::Heard(c.heard, 120, c.anyOctave));
        EXPECT_EQ(reaction.kind, c.right ? Reaction::Kind::Right : Reaction::Kind::Wrong)
            << c.heard << (c.anyOctave ? " any octave" : "");
        EXPECT_EQ(session.CurrentLine().ms, 120) << "timed to the sound's onset";
    }
}

TEST(AnswerSession, TheWaitIsThePauseOrTheIntervalLessHalfASecondButAtLeastOne) {
    struct WaitCase {
        unsigned interval, pause;
        std::int64_t wait;
    };
    for (const WaitCase& c :
         {WaitCase{2000, 0, 1500}, WaitCase{1200, 0, 1000}, WaitCase{300, 0, 1000},
          WaitCase{2000, 700, 700}, WaitCase{10, 0xFFFFFFFF, 0x7FFFFFFF}}) {
        EXPECT_EQ(AnswerSession::WaitMs(c.interval, c.pause), c.wait)
            << c.interval << " " << c.pause;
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
