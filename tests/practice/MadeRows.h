// The record as tests see it: a made-up row, and a connection of the test's
// own to the record's file.
#pragma once

#include "practice/Record.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <functional>

namespace practice_test {

// A letter answer "C" with its time, or no answer when ms is negative.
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

// Runs fn on a connection of the test's own to the file at path.
inline void WithConnection(const QString& path, const std::function<void(QSqlDatabase&)>& fn) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
}

} // namespace practice_test
