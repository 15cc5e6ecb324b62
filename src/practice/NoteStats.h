// How each note has gone lately: its last 20 showings in answer mode, the
// share of right first answers and the median time to the first answer, and
// the weights of the pick that shows weak notes more often.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <random>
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

class NoteStats {
public:
    // Adds a showing of note 1..29 (the oldest beyond 20 is forgotten).
    void Add(int note, const Showing& showing);

    int Shown(int note) const { return int(m_recent[note - 1].size()); }
    // Share of right first answers over the last 20 showings; none if never shown.
    std::optional<double> RightShare(int note) const;
    // Median milliseconds to the first answer over the last 20 showings that had one.
    std::optional<double> MedianMs(int note) const;
    // 1 + 3 x (share of wrong or missing) + (median / 2 s, at most 2); 2 if never shown.
    // A note shown but never answered counts its time part as the largest, 2.
    double Weight(int note) const;

private:
    std::array<std::deque<Showing>, kNoteCount> m_recent;
};

// The notes shown at least once with the largest weights, weakest first (the
// lower note number first between equals); at most count of them.
std::vector<int> WeakestNotes(const NoteStats& stats, int count);

// Picks note numbers 1..count by the weights of the stats, from a generator
// of its own (a fixed seed repeats the picks).
class NotePicker {
public:
    explicit NotePicker(unsigned seed) : m_engine(seed) {}
    int PickWeighted(const NoteStats& stats, int count);
    // Note 1..weights.size() with the chance of its weight.
    int Pick(const std::vector<double>& weights);
    static std::vector<double> Weights(const NoteStats& stats, int count);

private:
    std::mt19937 m_engine;
};

} // namespace practice
