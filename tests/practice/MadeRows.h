// The record as tests see it: a made-up row, a connection of the test's own
// to the record's file, and rows written straight into it.
#pragma once

#include "practice/Record.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// The rows of a made-up record, written straight into the file in one transaction.
inline void InsertRows(const QString& path, const std::vector<practice::RecordRow>& rows) {
    WithConnection(path, [&](QSqlDatabase& db) {
        ASSERT_TRUE(db.transaction());
        QSqlQuery query(db);
        query.prepare("INSERT INTO answers (time_utc, note, range, input, answer, right, ms, "
                      "absent) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (const practice::RecordRow& row : rows) {
            query.addBindValue(row.timeUtc.toUTC().toString(Qt::ISODateWithMs));
            query.addBindValue(row.note);
            query.addBindValue(row.range);
            query.addBindValue(row.input.isNull() ? QString("") : row.input);
            query.addBindValue(row.answer.isNull() ? QString("") : row.answer);
            query.addBindValue(row.right ? 1 : 0);
            query.addBindValue(row.ms < 0 ? QVariant() : QVariant(row.ms));
            query.addBindValue(row.absent ? 1 : 0);
            ASSERT_TRUE(query.exec());
        }
        ASSERT_TRUE(db.commit());
    });
}

} // namespace practice_test
