// How each note has gone lately: its last 20 showings in answer mode, the
// share of right first answers and the median time to the first answer, and
// the weights of the pick that shows weak notes more often. A note is a
// written note on a clef: reading C4 on the alto clef is not reading it on the
// treble clef, and F#4 and Gb4 are two notes. The drill's own notes 1..29 are
// their naturals on the grand staff (clef 0).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace practice {

inline constexpr int kNoteCount = 29;
inline constexpr std::size_t kRecentShowings = 20;

// The median of the values (the mean of the middle two for an even count); none if empty.
std::optional<double> Median(std::vector<int> values);

// One showing as the record keeps it: right or not, and the milliseconds to
// the first answer (none when no answer came).
struct Showing {
    bool right = false;
    std::optional<int> ms;
};

// A note of the statistics: the clef (0 grand staff, 1 treble, 2 bass, 3 alto, 4 tenor) and
// the spelling as the record keeps it ("F#4", "Bb3", "C4"). No spelling: no note.
struct NoteKey {
    int clef = 0;
    std::string spelling;

    NoteKey() = default;
    NoteKey(int clef, std::string spelling) : clef(clef), spelling(std::move(spelling)) {}
    // The drill's own note 1..29: its natural on the grand staff; any other number, no note.
    NoteKey(int drillNote); // NOLINT(google-explicit-constructor): the drill's notes read as keys
    bool Valid() const { return !spelling.empty(); }
    friend auto operator<=>(const NoteKey&, const NoteKey&) = default;
};

// The drill's own notes 1..29, in their order.
std::vector<NoteKey> DrillNotes(int count = kNoteCount);

class NoteStats {
public:
    // Adds a showing of a note (the oldest beyond 20 is forgotten); no note, nothing.
    void Add(const NoteKey& note, const Showing& showing);

    int Shown(const NoteKey& note) const;
    // Share of right first answers over the last 20 showings; none if never shown.
    std::optional<double> RightShare(const NoteKey& note) const;
    // Median milliseconds to the first answer over the last 20 showings that had one.
    std::optional<double> MedianMs(const NoteKey& note) const;
    // 1 + 3 x (share of wrong or missing) + (median / 2 s, at most 2); 2 if never shown.
    // A note shown but never answered counts its time part as the largest, 2.
    double Weight(const NoteKey& note) const;

private:
    const std::deque<Showing>* Recent(const NoteKey& note) const;

    std::map<NoteKey, std::deque<Showing>> m_recent;
};

// Of the notes among, those shown at least once with the largest weights, weakest first (the
// earlier in among first between equals); at most count of them.
std::vector<NoteKey> WeakestNotes(const NoteStats& stats, const std::vector<NoteKey>& among,
                                  int count);

// Picks notes by the weights of the stats, from a generator of its own (a fixed seed repeats
// the picks).
class NotePicker {
public:
    explicit NotePicker(unsigned seed) : m_engine(seed) {}
    // The drill's note 1..count.
    int PickWeighted(const NoteStats& stats, int count);
    // Note 1..weights.size() with the chance of its weight.
    int Pick(const std::vector<double>& weights);
    static std::vector<double> Weights(const NoteStats& stats, int count);
    static std::vector<double> Weights(const NoteStats& stats, const std::vector<NoteKey>& notes);

private:
    std::mt19937 m_engine;
};

} // namespace practice
