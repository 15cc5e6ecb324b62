// The weak-note pick in standard notation: with "苦手な音を多めに" on in answer mode, the notes
// of the chosen range come by the weights of their statistics (each spelling on its clef its
// own); off, or with answer mode off, each note as likely, as before. Seeded picks repeat.
#include "PracticeFixture.h"

#include "framework/afx_testing.h"
#include "practice/PracticeSettings.h"
#include "practice/notation/NotationFactory.h"
#include "practice/notation/NotationSettings.h"
#include "practice/notation/StaffNotation.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace practice_test {
namespace {

using notation::Note;
using practice::NoteKey;
using practice::NoteStats;

// The treble clef's default range in two sharps, with every sharp and flat: C5 (written with
// a natural sign) is the weak note.
constexpr int kClef = 1;
constexpr int kKey = 2;
const notation::Range kRange = notation::DefaultRange(notation::Clef::Treble);

NoteStats MadeUpStats() {
    NoteStats stats;
    for (const Note& note : notation::NotesOfRange(kRange, 3, kKey)) {
        const bool weak = notation::Spelling(note) == "C5";
        for (int i = 0; i < 20; ++i) {
            stats.Add(NoteKey(kClef, notation::Spelling(note)), {!weak, weak ? 3000 : 200});
        }
    }
    return stats;
}

// Five standard deviations of the share of n picks that each come with chance p.
double FiveSigma(double p, int n) {
    return 5.0 * std::sqrt(p * (1.0 - p) / n);
}

TEST(NotationPick, ManySeededPicksFollowTheWeights) {
    const NoteStats stats = MadeUpStats();
    const notation::NoteWeight weight = [&](const Note& note) {
        return stats.Weight(NoteKey(kClef, notation::Spelling(note)));
    };
    const std::vector<Note> notes = notation::NotesOfRange(kRange, 3, kKey);
    double total = 0;
    for (const Note& note : notes) {
        total += weight(note);
    }
    notation::Picker picker(4242), same(4242), uniform(4242);
    std::map<std::string, int> picks, uniformPicks;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const Note note = picker.Next(kRange, 3, kKey, false, weight);
        ASSERT_EQ(same.Next(kRange, 3, kKey, false, weight), note) << "a seed repeats its picks";
        ++picks[notation::Spelling(note)];
        ++uniformPicks[notation::Spelling(uniform.Next(kRange, 3, kKey, false))];
    }
    for (const Note& note : notes) {
        const std::string spelling = notation::Spelling(note);
        const double expected = weight(note) / total;
        EXPECT_NEAR(double(picks[spelling]) / n, expected, FiveSigma(expected, n)) << spelling;
        const double each = 1.0 / double(notes.size());
        EXPECT_NEAR(double(uniformPicks[spelling]) / n, each, FiveSigma(each, n)) << spelling;
    }
    EXPECT_GT(picks["C5"], 3 * picks["C#5"]) << "the weak spelling, not its pitch's other";
}

TEST(NotationPick, ARandomKeyStillChangesEveryTwelveNotesUnderWeights) {
    const NoteStats stats = MadeUpStats();
    notation::Picker picker(99);
    const notation::NoteWeight weight = [&](const Note& note) {
        return stats.Weight(NoteKey(kClef, notation::Spelling(note)));
    };
    int last = 99;
    for (int block = 0; block < 20; ++block) {
        picker.Next(kRange, 0, 0, true, weight);
        const int key = picker.Key();
        EXPECT_NE(key, last);
        for (int i = 1; i < notation::kNotesPerKey; ++i) {
            const Note note = picker.Next(kRange, 0, 0, true, weight);
            EXPECT_EQ(picker.Key(), key);
            EXPECT_EQ(note.alter, notation::KeyAlter(key, note.letter));
        }
        last = key;
    }
}

class NotationViewPick : public PracticeFixture {
protected:
    void Start(UINT answerMode, UINT weakNotes) {
        StorePractice(kAnswerMode, answerMode);
        StorePractice(kWeakNotes, weakNotes);
        StorePractice(notation::kNotationKey, 1);
        StorePractice(notation::kClefKey, kClef);
        StorePractice(notation::kAccidentalsKey, 3);
        StorePractice(notation::kKeyKey, kKey);
        afx::SetSleepFunction([](DWORD) {});
        ActivateWith(100000, 0);
        view->SetNotation(notation::CreateStaffNotation(*view));
        Staff().SeedPicker(31);
        if (Mode() != nullptr) {
            Mode()->Stats() = MadeUpStats();
        }
    }
    notation::StaffNotation& Staff() const {
        return dynamic_cast<notation::StaffNotation&>(*view->m_pNotation);
    }
    // The view's next note, answered right by its key while answer mode waits for it.
    Note Next() {
        view->OnTimer(NOTE_TIMER_ID);
        const Note shown = Staff().Shown();
        if (Mode() != nullptr && Mode()->Waiting()) {
            PlayKey(notation::SoundingKey(shown));
        }
        return shown;
    }
    // The view's picks are those of a picker of the same seed without weights.
    void ExpectUniform() {
        notation::Picker same(31);
        for (int i = 0; i < 60; ++i) {
            ASSERT_EQ(Next(), same.Next(kRange, 3, kKey, false)) << "tick " << i;
        }
    }
};

TEST_F(NotationViewPick, WithWeakNotesOnTheViewPicksByTheStatisticsOfEachSpelling) {
    Start(1, 1);
    notation::Picker same(31);
    NoteStats stats = MadeUpStats();
    int weak = 0;
    // The answers add their own rows as they go: pick by pick against a picker over the same
    // statistics.
    for (int i = 0; i < 60; ++i) {
        const Note expected = same.Next(kRange, 3, kKey, false, [&](const Note& note) {
            return stats.Weight(NoteKey(kClef, notation::Spelling(note)));
        });
        ASSERT_EQ(Next(), expected) << "tick " << i;
        weak += notation::Spelling(expected) == "C5" ? 1 : 0;
        stats = Mode()->Stats();
    }
    const double uniform = 60.0 / double(notation::NotesOfRange(kRange, 3, kKey).size());
    EXPECT_GT(weak, 2 * uniform) << "the weak note comes more often";
    EXPECT_GT(*stats.RightShare(NoteKey(kClef, "C5")), 0.0) << "its right answers counted";
}

TEST_F(NotationViewPick, WithWeakNotesOffEachNoteIsAsLikely) {
    Start(1, 0);
    ExpectUniform();
}

TEST_F(NotationViewPick, WithAnswerModeOffEachNoteIsAsLikely) {
    Start(0, 1);
    ExpectUniform();
}

} // namespace
} // namespace practice_test
