// Small helpers that answer mode's pieces share: the string table's texts,
// the steady clock in milliseconds, a record row as a showing of its note,
// and the statistics built from the record's rows.
#pragma once

#include "framework/afxres.h"
#include "framework/afxstr.h"
#include "practice/NoteStats.h"
#include "practice/Record.h"
#include "practice/core/AnswerSession.h"

#include <QString>

#include <vector>

namespace practice {

// A text of the string table.
inline QString Text(UINT id) {
    return afx::FromResource(afx::LoadString(id));
}

// Milliseconds of the steady clock, for the times of answers.
inline qint64 SteadyMs() {
    return SteadyClock().NowMs();
}

inline Showing ShowingOf(const RecordRow& row) {
    return Showing{row.right, row.ms < 0 ? std::nullopt : std::optional<int>(row.ms)};
}

// The note of the statistics a row showed: its spelling on its clef (a row without one, the
// drill's own note).
inline NoteKey NoteKeyOf(const RecordRow& row) {
    return row.spelling.isEmpty() ? NoteKey(row.note)
                                  : NoteKey(row.clef, row.spelling.toStdString());
}

// Adds a row to the statistics; a row shown while nobody practised (absent) counts for nothing.
inline void AddToStats(NoteStats& stats, const RecordRow& row) {
    if (!row.absent) {
        stats.Add(NoteKeyOf(row), ShowingOf(row));
    }
}

// Adds the record's rows, oldest first, to the statistics: the one way they are built from it.
inline void AddToStats(NoteStats& stats, const std::vector<RecordRow>& rows) {
    for (const RecordRow& row : rows) {
        AddToStats(stats, row);
    }
}

} // namespace practice
