#include "practice/NoteStats.h"

#include <algorithm>
#include <utility>

namespace practice {

std::optional<double> Median(std::vector<int> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? double(values[mid]) : (values[mid - 1] + values[mid]) / 2.0;
}

void NoteStats::Add(int note, const Showing& showing) {
    if (note < 1 || note > kNoteCount) {
        return;
    }
    auto& recent = m_recent[note - 1];
    recent.push_back(showing);
    if (recent.size() > kRecentShowings) {
        recent.pop_front();
    }
}

std::optional<double> NoteStats::RightShare(int note) const {
    const auto& recent = m_recent[note - 1];
    if (recent.empty()) {
        return std::nullopt;
    }
    const auto right =
        std::count_if(recent.begin(), recent.end(), [](const Showing& s) { return s.right; });
    return double(right) / double(recent.size());
}

std::optional<double> NoteStats::MedianMs(int note) const {
    std::vector<int> times;
    for (const Showing& s : m_recent[note - 1]) {
        if (s.ms) {
            times.push_back(*s.ms);
        }
    }
    return Median(std::move(times));
}

double NoteStats::Weight(int note) const {
    const std::optional<double> right = RightShare(note);
    if (!right) {
        return 2.0;
    }
    const std::optional<double> median = MedianMs(note);
    const double slow = median ? std::min(*median / 2000.0, 2.0) : 2.0;
    return 1.0 + 3.0 * (1.0 - *right) + slow;
}

std::vector<int> WeakestNotes(const NoteStats& stats, int count) {
    std::vector<int> notes;
    for (int note = 1; note <= kNoteCount; ++note) {
        if (stats.Shown(note) > 0) {
            notes.push_back(note);
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [&](int a, int b) { return stats.Weight(a) > stats.Weight(b); });
    notes.resize(std::min<std::size_t>(notes.size(), std::size_t(std::max(count, 0))));
    return notes;
}

std::vector<double> NotePicker::Weights(const NoteStats& stats, int count) {
    std::vector<double> weights;
    for (int note = 1; note <= count; ++note) {
        weights.push_back(stats.Weight(note));
    }
    return weights;
}

int NotePicker::PickWeighted(const NoteStats& stats, int count) {
    return Pick(Weights(stats, count));
}

int NotePicker::Pick(const std::vector<double>& weights) {
    return std::discrete_distribution<int>(weights.begin(), weights.end())(m_engine) + 1;
}

} // namespace practice
