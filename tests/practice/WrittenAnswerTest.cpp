// The session judges a written note as written: a pitch input by the exact key that sounds
// (F sharp and G flat are one key), a letter key by the written letter alone.
#include "practice/core/AnswerSession.h"

#include <gtest/gtest.h>

namespace {

using practice::Answer;
using practice::AnswerSession;
using practice::Reaction;
using practice::Written;

class FakeClock : public practice::Clock {
public:
    std::int64_t NowMs() const override { return 0; }
    std::int64_t WallMs() const override { return 0; }
};

struct Case {
    const char* shown; // the note as written
    Written written;
    Answer answer;
    bool right;
};

const Case kCases[] = {
    {"4F#", {66, 'F', "F#4", 1, 2}, Answer::Key(66, 10), true},
    {"4F#", {66, 'F', "F#4", 1, 2}, Answer::Key(65, 10), false},
    {"4F#", {66, 'F', "F#4", 1, 2}, Answer::Letter('F', 10), true},
    {"4F#", {66, 'F', "F#4", 1, 2}, Answer::Letter('G', 10), false},
    {"4Gb: the key of F sharp", {66, 'G', "Gb4", 1, -3}, Answer::Key(66, 10), true},
    {"4Gb", {66, 'G', "Gb4", 1, -3}, Answer::Key(67, 10), false},
    {"4Gb", {66, 'G', "Gb4", 1, -3}, Answer::Letter('G', 10), true},
    {"4Gb: not the letter of its sound's sharp",
     {66, 'G', "Gb4", 1, -3},
     Answer::Letter('F', 10),
     false},
    {"4Cb sounds B3", {59, 'C', "Cb4", 3, -7}, Answer::Key(59, 10), true},
    {"4Cb", {59, 'C', "Cb4", 3, -7}, Answer::Key(60, 10), false},
    {"4Cb", {59, 'C', "Cb4", 3, -7}, Answer::Letter('C', 10), true},
    {"4Cb", {59, 'C', "Cb4", 3, -7}, Answer::Letter('B', 10), false},
    {"3B# sounds C4", {60, 'B', "B#3", 2, 7}, Answer::Key(60, 10), true},
    {"3B#", {60, 'B', "B#3", 2, 7}, Answer::Key(59, 10), false},
    {"3B#", {60, 'B', "B#3", 2, 7}, Answer::Letter('B', 10), true},
};

class WrittenAnswerTest : public testing::TestWithParam<Case> {};

TEST_P(WrittenAnswerTest, IsJudgedByTheKeyThatSoundsOrTheLetterWritten) {
    const Case& c = GetParam();
    FakeClock clock;
    AnswerSession session(clock);
    // Note 15 (4C) as the drill's number: the written note, not it, is judged.
    session.Show(15, 29, c.written);
    const Reaction reaction = session.Take(c.answer);
    EXPECT_EQ(reaction.kind, c.right ? Reaction::Kind::Right : Reaction::Kind::Wrong) << c.shown;
}

INSTANTIATE_TEST_SUITE_P(Notes, WrittenAnswerTest, testing::ValuesIn(kCases));

TEST(WrittenAnswer, TheRowKeepsTheWrittenNoteAndWithoutOneTheNaturalIsJudged) {
    FakeClock clock;
    AnswerSession session(clock);
    session.Show(0, 29, Written{66, 'F', "F#4", 1, 2});
    const Reaction right = session.Take(Answer::Key(66, 5));
    ASSERT_EQ(right.kind, Reaction::Kind::Right);
    ASSERT_EQ(right.outcome.rows.size(), 1u);
    const practice::ShownNote& row = right.outcome.rows.back();
    EXPECT_EQ(row.note, 0);
    EXPECT_EQ(row.written.spelling, "F#4");
    EXPECT_EQ(row.written.clef, 1);
    EXPECT_EQ(row.written.keySignature, 2);

    // The drill's own note 15 is 4C: key 60 and the letter C, no spelling.
    session.Show(15, 29);
    EXPECT_EQ(session.Take(Answer::Key(61, 5)).kind, Reaction::Kind::Wrong);
    const Reaction natural = session.Take(Answer::Key(60, 6));
    ASSERT_EQ(natural.kind, Reaction::Kind::Right);
    ASSERT_FALSE(natural.outcome.rows.empty());
    EXPECT_EQ(natural.outcome.rows.back().written.key, 60);
    EXPECT_EQ(natural.outcome.rows.back().written.letter, 'C');
    EXPECT_TRUE(natural.outcome.rows.back().written.spelling.empty());
}

} // namespace
