// A child process for the record's tests, as another copy of the program or
// another program using the record at argv[1]:
//   PATH                 writes rows as fast as it can, printing after each
//                        the number of rows on disk (for the kill test);
//   PATH rows N          writes N rows, waits until they are on disk and
//                        prints "written"; exit status 1 if some are not;
//   PATH lock exclusive  takes the file (locking_mode EXCLUSIVE, one row of
//   PATH lock transaction  its own) or opens a write transaction with one
//                        row, prints "locked", and on a line of input commits
//                        one row more (exclusive) or the transaction, printing
//                        "committed" or SQLite's error.
#include "practice/Record.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {
practice::RecordRow Row(int n) {
    practice::RecordRow row;
    row.timeUtc = QDateTime::currentDateTimeUtc();
    row.note = 1 + n % 29;
    row.range = 29;
    row.input = QStringLiteral("letter");
    row.answer = QStringLiteral("C");
    row.right = n % 2 == 0;
    row.ms = n;
    return row;
}

int WriteForever(practice::Record& record) {
    for (int n = 1;; ++n) {
        const practice::Record::Added added = record.Add(Row(n));
        if (added == practice::Record::Added::Failed) {
            return 1;
        }
        if (added == practice::Record::Added::Written) { // and every row before it
            std::printf("%d\n", n);
            std::fflush(stdout);
        }
    }
}

int WriteRows(practice::Record& record, int count) {
    for (int n = 1; n <= count; ++n) {
        if (record.Add(Row(n)) == practice::Record::Added::Failed) {
            std::fprintf(stderr, "%s\n", record.Error().toLocal8Bit().constData());
            return 1;
        }
    }
    if (!record.WaitWritten(20000)) {
        std::fprintf(stderr, "%zu rows not written: %s\n", record.Pending(),
                     record.Error().toLocal8Bit().constData());
        return 1;
    }
    std::printf("written\n");
    return 0;
}

bool Exec(QSqlQuery& query, const char* sql) {
    if (query.exec(QLatin1String(sql))) {
        return true;
    }
    std::printf("%s: %s\n", sql, query.lastError().text().toLocal8Bit().constData());
    std::fflush(stdout);
    return false;
}

int HoldLock(const QString& path, bool exclusive) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open()) {
        return 1;
    }
    QSqlQuery query(db);
    const char* insert = "INSERT INTO answers (time_utc, note, range, input, answer, right, ms) "
                         "VALUES ('2026-01-02T03:04:05.000Z', 1, 29, 'letter', 'C', 1, 7)";
    if (exclusive) {
        if (!Exec(query, "PRAGMA locking_mode=EXCLUSIVE") || !Exec(query, "BEGIN IMMEDIATE") ||
            !Exec(query, insert) || !Exec(query, "COMMIT")) {
            return 1;
        }
    } else if (!Exec(query, "BEGIN IMMEDIATE") || !Exec(query, insert)) {
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (exclusive && (!Exec(query, "BEGIN IMMEDIATE") || !Exec(query, insert))) {
        return 1;
    }
    if (!Exec(query, "COMMIT")) {
        return 1;
    }
    std::printf("committed\n");
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (argc == 4 && std::strcmp(argv[2], "lock") == 0) {
        return HoldLock(path, std::strcmp(argv[3], "exclusive") == 0);
    }
    practice::Record record;
    if (!record.Open(path)) {
        std::fprintf(stderr, "%s\n", record.Error().toLocal8Bit().constData());
        return 1;
    }
    if (argc == 4 && std::strcmp(argv[2], "rows") == 0) {
        return WriteRows(record, std::atoi(argv[3]));
    }
    return WriteForever(record);
}
