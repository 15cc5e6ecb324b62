// The record as CSV (UTF-8, a header line): local times with their offset,
// each note's name as the drill shows it ("5D") and the MIDI key that
// sounded, then the note as written: its key, spelling ("F#4"), clef and key
// signature. Written
// through a temporary file that replaces the target only when complete, and
// never to anything but a regular file.
#pragma once

#include "practice/Record.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class QWidget;

namespace practice {

// The header line.
QString CsvHeader();
// One row as a line, without its end.
QString CsvLine(const RecordRow& row);

// The file the export dialog proposes: solvaret-record-YYYY-MM-DD.csv in the
// user's Documents folder.
QString ProposedCsvPath(const QDate& day);
// The chosen name with ".csv" added when it has no extension.
QString WithCsvExtension(const QString& path);

// Called now and then while rows are written, with the rows done and all of
// them; returning false cancels the export.
using CsvProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct CsvOutcome {
    bool written = false;
    bool cancelled = false;
    QString error; // why not, when neither written nor cancelled
};

// The rows to write, `total` of them, handed one by one to each() (which
// returns false to stop); false when they cannot all be read (error says why).
struct CsvRows {
    std::size_t total = 0;
    std::function<bool(const std::function<bool(const RecordRow&)>& each, QString& error)> read;
};

// Writes the rows to path as they are read. A path that is no regular file
// (a FIFO, a device, a folder) is refused without being opened; a failed or
// cancelled export leaves an earlier file there whole.
CsvOutcome SaveCsv(const QString& path, const CsvRows& rows, const CsvProgress& progress = {});
// The same for rows in memory.
CsvOutcome SaveCsv(const QString& path, const std::vector<RecordRow>& rows,
                   const CsvProgress& progress = {});

class RecordReader;

// An export in progress: the record read and the file written on a thread of
// their own, the interface free meanwhile, with a progress dialog whose
// button cancels it. Ending the object cancels an export still running.
class CsvExportJob : public QObject {
public:
    CsvExportJob(QWidget* parent, const Record& record, const QString& path);
    ~CsvExportJob() override;
    bool Running() const { return m_running; }
    // While it runs; none once it is done.
    QProgressDialog* Dialog() const;

private:
    void Progressed(std::size_t done, std::size_t total);
    void Finished(const CsvOutcome& outcome);

    QString m_path;
    QPointer<QProgressDialog> m_dialog;
    std::atomic<bool> m_cancelled{false};
    bool m_running = true;
    std::unique_ptr<RecordReader> m_reader;
};

// The export command: asks for the file and starts writing it there; says
// why when it cannot. Nothing when the dialog is cancelled.
std::unique_ptr<CsvExportJob> ExportCsv(QWidget* parent, const Record& record);

// For tests: called on the export's thread at each step of progress, before
// the export looks whether it was cancelled.
void SetCsvStepHook(std::function<void(std::size_t done)> hook);

} // namespace practice
