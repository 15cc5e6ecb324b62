// The record as CSV (UTF-8, a header line): local times with their offset,
// each note's name as the drill shows it ("5D") and its MIDI key. Written
// through a temporary file that replaces the target only when complete, and
// never to anything but a regular file.
#pragma once

#include "practice/Record.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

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

// Writes the rows to path. A path that is no regular file (a FIFO, a device,
// a folder) is refused without being opened; a failed or cancelled export
// leaves an earlier file there whole.
CsvOutcome SaveCsv(const QString& path, const std::vector<RecordRow>& rows,
                   const CsvProgress& progress = {});

// The export command: asks for the file, reads the record and saves it, and
// says why when it cannot.
void ExportCsv(QWidget* parent, const Record& record);

} // namespace practice
