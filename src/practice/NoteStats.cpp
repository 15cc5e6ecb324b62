#include "practice/NoteStats.h"

#include "practice/core/NoteNames.h"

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

NoteKey::NoteKey(int drillNote) {
    if (drillNote >= 1 && drillNote <= kNoteCount) {
        spelling = LetterOfNote(drillNote) + std::to_string(OctaveOfNote(drillNote));
    }
}

std::vector<NoteKey> DrillNotes(int count) {
    std::vector<NoteKey> notes;
    for (int note = 1; note <= count; ++note) {
        notes.emplace_back(note);
    }
    return notes;
}

const std::deque<Showing>* NoteStats::Recent(const NoteKey& note) const {
    const auto found = m_recent.find(note);
    return found == m_recent.end() ? nullptr : &found->second;
}

void NoteStats::Add(const NoteKey& note, const Showing& showing) {
    if (!note.Valid()) {
        return;
    }
    auto& recent = m_recent[note];
    recent.push_back(showing);
    if (recent.size() > kRecentShowings) {
        recent.pop_front();
    }
}

int NoteStats::Shown(const NoteKey& note) const {
    const std::deque<Showing>* recent = Recent(note);
    return recent ? int(recent->size()) : 0;
}

std::optional<double> NoteStats::RightShare(const NoteKey& note) const {
    const std::deque<Showing>* recent = Recent(note);
    if (!recent || recent->empty()) {
        return std::nullopt;
    }
    const auto right =
        std::count_if(recent->begin(), recent->end(), [](const Showing& s) { return s.right; });
    return double(right) / double(recent->size());
}

std::optional<double> NoteStats::MedianMs(const NoteKey& note) const {
    std::vector<int> times;
    if (const std::deque<Showing>* recent = Recent(note)) {
        for (const Showing& s : *recent) {
            if (s.ms) {
                times.push_back(*s.ms);
            }
        }
    }
    return Median(std::move(times));
}

double NoteStats::Weight(const NoteKey& note) const {
    const std::optional<double> right = RightShare(note);
    if (!right) {
        return 2.0;
    }
    const std::optional<double> median = MedianMs(note);
    const double slow = median ? std::min(*median / 2000.0, 2.0) : 2.0;
    return 1.0 + 3.0 * (1.0 - *right) + slow;
}

std::vector<NoteKey> WeakestNotes(const NoteStats& stats, const std::vector<NoteKey>& among,
                                  int count) {
    std::vector<NoteKey> notes;
    for (const NoteKey& note : among) {
        if (stats.Shown(note) > 0 && std::find(notes.begin(), notes.end(), note) == notes.end()) {
            notes.push_back(note);
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [&](const NoteKey& a, const NoteKey& b) {
        return stats.Weight(a) > stats.Weight(b);
    });
    notes.resize(std::min<std::size_t>(notes.size(), std::size_t(std::max(count, 0))));
    return notes;
}

std::vector<double> NotePicker::Weights(const NoteStats& stats, const std::vector<NoteKey>& notes) {
    std::vector<double> weights;
    for (const NoteKey& note : notes) {
        weights.push_back(stats.Weight(note));
    }
    return weights;
}

std::vector<double> NotePicker::Weights(const NoteStats& stats, int count) {
    return Weights(stats, DrillNotes(count));
}

int NotePicker::PickWeighted(const NoteStats& stats, int count) {
    return Pick(Weights(stats, count));
}

int NotePicker::Pick(const std::vector<double>& weights) {
    return std::discrete_distribution<int>(weights.begin(), weights.end())(m_engine) + 1;
}

} // namespace practice
