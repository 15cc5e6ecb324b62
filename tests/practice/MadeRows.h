// A made-up row of the record for tests: a letter answer "C" with its time,
// or no answer when ms is negative.
#pragma once

#include "practice/Record.h"

namespace practice_test {

inline practice::RecordRow MadeRow(int note, bool right, int ms, const QDateTime& when) {
    practice::RecordRow row;
    row.timeUtc = when.toUTC();
    row.note = note;
    row.range = 29;
    row.input = ms < 0 ? QStringLiteral("none") : QStringLiteral("letter");
    row.answer = ms < 0 ? QString() : QStringLiteral("C");
    row.right = right;
    row.ms = ms;
    return row;
}

} // namespace practice_test
