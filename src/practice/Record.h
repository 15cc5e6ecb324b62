// The record of answer mode: one row per note shown, in a SQLite database
// (Qt SQL) at $XDG_DATA_HOME/Solvaret/record.sqlite, in WAL mode with full
// syncs. A writer thread with its own connection commits the rows, so the
// interface never waits on another process's lock or a full disk: a row
// waits in memory until the file takes it, and nothing is lost while the
// program runs. Nothing is deleted: only a file that SQLite itself finds no
// database or corrupt is renamed aside (with the date in its name) and a new
// one started; a busy, locked or full record is kept and written later.
#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace practice {

struct RecordRow {
    QDateTime timeUtc; // when the note was shown
    int note = 0;      // 1..29
    int range = 0;     // 29, or 19 in the upper-staff mode
    QString input;     // "midi", "mic", "letter" or "none"
    QString answer;    // the first answer: "4D" (a key), "D" (a letter), "" (none)
    bool right = false;
    int ms = -1; // milliseconds to the first answer; -1 when none came
    // Shown while nobody practised: left out of every figure.
    bool absent = false;
    // The note as written: its MIDI key, its spelling ("F#4", "Bb3", "C4"), the clef (0 grand
    // staff, 1 treble, 2 bass, 3 alto, 4 tenor) and the key signature (-7..7, flats negative).
    // A row of the drill's own picture, and every row written before these were kept, is the
    // natural note it was on the grand staff in C major.
    int pitch = 0;
    QString spelling;
    int clef = 0;
    int keySignature = 0;
};

// The written fields of a row of the drill's own note 1..29 (note's natural).
void SetNaturalWritten(RecordRow& row);

class Record {
public:
    enum class Added {
        Written, // on disk
        Pending, // kept in memory; written as soon as the file takes it
        Failed,  // no record is open
    };

    Record();
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // The record's usual place.
    static QString DefaultPath();

    // Called on the interface's thread, once for each kind of problem (the
    // record cannot be opened, was renamed aside, the disk is full, writing
    // or reading fails), with the message to show.
    void SetProblemHandler(std::function<void(const QString&)> handler);

    // Opens (or creates) the database at path and waits a moment for the
    // file's check. A damaged file is renamed aside and RenamedTo names
    // where; false when no record can be kept there at all (Error says why).
    bool Open(const QString& path);
    bool IsOpen() const;
    QString RenamedTo() const;
    QString Error() const;

    // Hands one row to the writer. While the file is free this waits until
    // the row is on disk; while it is busy or full it returns at once.
    Added Add(const RecordRow& row);
    // Rows handed over and not yet on disk.
    std::size_t Pending() const;
    // Waits up to timeoutMs until no row is pending; true when none is.
    bool WaitWritten(int timeoutMs) const;

    // Every row, oldest first, the pending ones last; nothing when the file
    // cannot be read (Error says why, and it is reported).
    std::optional<std::vector<RecordRow>> Read() const;
    // The same, or no rows when reading fails.
    std::vector<RecordRow> All() const;
    // The rows the note statistics start from, as Open found them: the last
    // 20 rows of each written note on its clef that are not absent, each
    // note's oldest first.
    std::vector<RecordRow> Recent() const;

    // For a read on a thread of its own (RecordReader): runs begin(), which
    // starts a read transaction on that thread's connection, while no row
    // can reach the file, and gives the rows pending at that moment. False
    // when the record is not ready to be read or begin() fails.
    bool Pin(const std::function<bool()>& begin, std::vector<RecordRow>& pending) const;
    // The file Open was given.
    QString Path() const;
    // Reports a failed read (once, as Read does).
    void ReportUnreadable(const QString& detail) const;

    // Writes the pending rows if the file takes them within a short time,
    // then closes the file.
    void Close();

private:
    class Writer;
    enum class Problem { Unopenable, Renamed, DiskFull, WriteFailed, ReadFailed };
    // Shows the problem's message through the handler, once per kind.
    void Report(Problem problem, const QString& detail) const;

    std::unique_ptr<QObject> m_context; // queued reports reach the handler through it
    std::function<void(const QString&)> m_handler;
    mutable std::atomic<unsigned> m_told{0}; // the kinds of problem reported
    std::unique_ptr<Writer> m_writer;
    QString m_error;     // while no writer runs
    QString m_renamedTo; // while no writer runs
};

} // namespace practice
