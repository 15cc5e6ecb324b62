// The pick that shows weak notes more often: the weights from the last 20
// showings of each note, the shares of many picks with a fixed generator, and
// the drill's own uniform pick whenever the choice or answer mode is off.
#include "PracticeFixture.h"

#include "practice/core/NoteNames.h"

#include "practice/NoteStats.h"
#include "practice/PracticeSettings.h"

#include <cstdlib>
#include <map>

namespace practice_test {
namespace {

using practice::NoteStats;
using practice::Showing;

void AddShowings(NoteStats& stats, int note, int n, bool right, std::optional<int> ms) {
    for (int i = 0; i < n; ++i) {
        stats.Add(note, Showing{right, ms});
    }
}

TEST(NoteWeights, FollowTheShareOfWrongOrMissingAndTheMedianTime) {
    NoteStats stats;
    AddShowings(stats, 1, 20, true, 1000);          // all right, 1 s: 1 + 0 + 0.5
    AddShowings(stats, 2, 20, false, std::nullopt); // never answered: 1 + 3 + 2
    AddShowings(stats, 3, 10, true, 6000);          // half right, slow: 1 + 1.5 + 2 (at most)
    AddShowings(stats, 3, 10, false, 6000);
    AddShowings(stats, 4, 25, false, 500); // the last 20 showings only: all right
    AddShowings(stats, 4, 20, true, 500);
    AddShowings(stats, 5, 1, true, 1000); // times 1000 and 3000: median 2000
    AddShowings(stats, 5, 1, false, 3000);
    EXPECT_DOUBLE_EQ(stats.Weight(1), 1.5);
    EXPECT_DOUBLE_EQ(stats.Weight(2), 6.0);
    EXPECT_DOUBLE_EQ(stats.Weight(3), 4.5);
    EXPECT_DOUBLE_EQ(stats.Weight(4), 1.25);
    EXPECT_DOUBLE_EQ(stats.Weight(5), 1.0 + 1.5 + 1.0);
    EXPECT_DOUBLE_EQ(stats.Weight(6), 2.0) << "never shown";
    EXPECT_EQ(stats.Shown(4), 20);
    EXPECT_DOUBLE_EQ(*stats.RightShare(3), 0.5);
    EXPECT_FALSE(stats.RightShare(6).has_value());
}

// A made-up record: each note its own mix of right, wrong and missing answers.
NoteStats MadeUpStats() {
    NoteStats stats;
    for (int note = 1; note <= 29; note += 1) {
        if (note % 7 == 0) {
            continue; // never shown
        }
        AddShowings(stats, note, note % 5, false, std::nullopt);
        AddShowings(stats, note, 20 - note % 5, true, 300 * (note % 9));
    }
    return stats;
}

TEST(WeightedPick, SharesOfManyPicksMatchTheWeights) {
    const NoteStats stats = MadeUpStats();
    for (int count : {29, 19}) {
        practice::NotePicker picker(12345);
        practice::NotePicker same(12345);
        const std::vector<double> weights = practice::NotePicker::Weights(stats, count);
        std::map<int, int> picks;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            const int pick = picker.Pick(weights);
            // The pick from the stats themselves is the same (looked at now and then: it is
            // slower).
            if (i % 1000 == 0) {
                ASSERT_EQ(same.PickWeighted(stats, count), pick);
            } else {
                same.Pick(weights);
            }
            ++picks[pick];
        }
        double total = 0;
        for (int note = 1; note <= count; ++note) {
            total += stats.Weight(note);
        }
        EXPECT_EQ(int(picks.size()), count) << "no note beyond the range, none left out";
        for (int note = 1; note <= count; ++note) {
            const double expected = stats.Weight(note) / total;
            const double seen = double(picks[note]) / n;
            EXPECT_NEAR(seen, expected, 0.05 * expected) << "note " << note << " of " << count;
        }
    }
}

class ViewPickTest : public PracticeFixture {
protected:
    // In answer mode the next note follows the answer: the note that waits is answered, by a
    // key of the keyboard (which takes no pick of the drill's generator).
    void Answer() {
        if (Mode()->Waiting()) {
            PlayKey(practice::KeyOfNote(view->m_nNote));
        }
    }
    // The view's picks over n ticks.
    std::vector<int> Picks(int n) {
        std::vector<int> picks;
        for (int i = 0; i < n; ++i) {
            view->OnTimer(NOTE_TIMER_ID);
            picks.push_back(view->m_nNote);
            Answer();
        }
        return picks;
    }
    // What the drill's own pick gives after srand(seed).
    static std::vector<int> UniformPicks(unsigned seed, int n) {
        std::srand(seed);
        std::vector<int> picks;
        for (int i = 0; i < n; ++i) {
            picks.push_back(std::rand() % 29 + 1);
        }
        return picks;
    }
};

TEST_F(ViewPickTest, WithWeakNotesOnInAnswerModeTheViewPicksByTheWeights) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kWeakNotes, 1);
    ActivateWith(100000, 0);
    Mode()->Stats() = MadeUpStats();
    Mode()->SeedPicker(777);
    practice::NotePicker same(777);
    // The answers record their own rows as they go: compare pick by pick against a picker over
    // the same stats.
    NoteStats stats = MadeUpStats();
    for (int i = 0; i < 50; ++i) {
        const int expected = same.PickWeighted(stats, 29);
        view->OnTimer(NOTE_TIMER_ID);
        ASSERT_EQ(view->m_nNote, expected) << "tick " << i;
        Answer();
        stats = Mode()->Stats();
    }
}

TEST_F(ViewPickTest, WithWeakNotesOffOrAnswerModeOffTheDrillsOwnUniformPickRuns) {
    struct Case {
        UINT answerMode, weakNotes;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{0, 0}}) {
        StorePractice(kAnswerMode, c.answerMode);
        StorePractice(kWeakNotes, c.weakNotes);
        if (view->m_pPractice == nullptr) {
            ActivateWith(100000, 0);
        } else {
            AttachAnswerMode();
        }
        const std::vector<int> expected = UniformPicks(99, 200);
        std::srand(99);
        EXPECT_EQ(Picks(200), expected) << c.answerMode << " " << c.weakNotes;
    }
}

} // namespace
} // namespace practice_test
