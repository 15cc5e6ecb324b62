// Small helpers that answer mode's pieces share: the string table's texts,
// the steady clock in milliseconds, and a record row as a showing of its note.
#pragma once

#include "framework/afxres.h"
#include "framework/afxstr.h"
#include "practice/NoteStats.h"
#include "practice/Record.h"

#include <QString>

#include <chrono>

namespace practice {

// A text of the string table.
inline QString Text(UINT id) {
    return afx::FromResource(afx::LoadString(id));
}

// Milliseconds of the steady clock, for the times of answers.
inline qint64 SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline Showing ShowingOf(const RecordRow& row) {
    return Showing{row.right, row.ms < 0 ? std::nullopt : std::optional<int>(row.ms)};
}

} // namespace practice
