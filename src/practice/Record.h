// The record of answer mode: one row per note shown, in a SQLite database
// (Qt SQL) at $XDG_DATA_HOME/Solvaret/record.sqlite. Each row is committed in
// a transaction of its own, in WAL mode with full syncs, so a row is on disk
// when Add returns and a kill at any moment leaves every committed row.
// Nothing is deleted: a database that cannot be opened or fails its check is
// renamed aside with the date in its name and a new one is started.
#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace practice {

struct RecordRow {
    QDateTime timeUtc; // when the note was shown
    int note = 0;      // 1..29
    int range = 0;     // 29, or 19 in the upper-staff mode
    QString input;     // "midi", "letter" or "none"
    QString answer;    // the first answer: "4D" (a key), "D" (a letter), "" (none)
    bool right = false;
    int ms = -1; // milliseconds to the first answer; -1 when none came
    // Shown while nobody practised: left out of every figure.
    bool absent = false;
};

class Record {
public:
    Record();
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // The record's usual place.
    static QString DefaultPath();

    // Opens (or creates) the database at path. On a damaged or unopenable
    // file it is renamed aside and renamedTo names where; false when no
    // database could be opened at all (error says why).
    bool Open(const QString& path);
    bool IsOpen() const { return m_open; }
    QString RenamedTo() const { return m_renamedTo; }
    QString Error() const { return m_error; }

    // Writes one row in its own transaction; false (and Error) on failure.
    bool Add(const RecordRow& row);
    // Every row, oldest first.
    std::vector<RecordRow> All() const;
    void Close();

private:
    bool OpenHere();
    bool Migrate();

    QString m_connection;
    QString m_path;
    QString m_renamedTo;
    QString m_error;
    bool m_open = false;
};

} // namespace practice
