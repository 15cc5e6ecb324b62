// One connection to the record's SQLite file (Qt SQL), used on one thread:
// the file's set-up and schema, the rows in and out, and what a failure
// means, so that only a file SQLite itself finds damaged is ever put aside.
#pragma once

#include "practice/Record.h"
#include "practice/RecordFigures.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

class QSqlError;

namespace practice::record_db {

// What a failed step means for the record.
enum class Trouble {
    None,
    Busy,    // another connection holds the lock: try again later
    Full,    // no space left on the disk: try again when there is
    Damaged, // SQLite finds the file no database, or corrupt
    Other,   // any other failure (a read-only folder, a file-size limit ...)
};

struct Outcome {
    Trouble trouble = Trouble::None;
    QString text; // SQLite's own words, when something failed
    bool Ok() const { return trouble == Trouble::None; }
};

class Connection {
public:
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Outcome Open();
    // How long a step waits for another connection's lock.
    Outcome SetBusyTimeout(int ms);
    // WAL with full syncs, then the schema: the table, every column and the
    // index by written note created where missing, keeping every row. A damaged file
    // shows as Damaged here or in a later step; QuickCheck then confirms it.
    Outcome Prepare();
    // The file's own check; Damaged unless it answers "ok". It reads the
    // whole file: only for a file that some step found damaged.
    Outcome QuickCheck();
    // The rows in a transaction of their own, left open for Commit: all of
    // them or none (a failure rolls back).
    Outcome Insert(const std::vector<RecordRow>& rows);
    Outcome Commit();
    // Every row, oldest first.
    Outcome Read(std::vector<RecordRow>& rows);
    // Each row, oldest first, from the first one shown at or after from
    // (every row without it); each() returns false to stop early.
    Outcome EachRow(const QDateTime& from, const std::function<bool(const RecordRow&)>& each);
    // The rows there are, by the same measure.
    Outcome CountRows(const QDateTime& from, qint64& count);
    // The last kRecentShowings rows of each note of the statistics (a spelling on its clef)
    // that are not absent, each note's oldest first: the rows the statistics are built from,
    // found by the index.
    Outcome ReadRecent(std::vector<RecordRow>& rows);
    // The local days of the rows shown before `before`, each as the group of
    // its answers (absent rows left out), summed up by SQLite: its times are
    // not kept, its median is given.
    Outcome SummariseDays(const QDateTime& before, std::map<QDate, AnswerGroup>& days);
    // A read transaction that sees the file as it is now until EndRead,
    // whatever other connections commit meanwhile.
    Outcome BeginRead();
    void EndRead();

private:
    Outcome Migrate();

    QString m_name;
    QString m_path;
};

// The meaning of an error of a connection to the file at path.
Outcome Classify(const QSqlError& error, const QString& path);

// Puts a damaged file aside under a name with the date, with its journal
// files; the new name, or empty (and error says why) when it cannot.
QString RenameAside(const QString& path, QString& error);

} // namespace practice::record_db
