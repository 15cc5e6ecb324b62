#include "practice/CsvExport.h"

#include "framework/afxwin.h"
#include "practice/PracticeCommon.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdlib>

namespace practice {
namespace {
constexpr std::size_t kRowsPerProgress = 1000;
constexpr qsizetype kChunkBytes = 64 * 1024;

QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) {
        return text;
    }
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Local time with its offset from UTC, as ISO 8601: "2026-12-01T18:30:15.250+09:00".
QString LocalTime(const QDateTime& utc) {
    if (!utc.isValid()) {
        return {};
    }
    const QDateTime local = utc.toLocalTime();
    const int minutes = local.offsetFromUtc() / 60; // "+00:00" rather than "Z" in UTC too
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QChar(minutes < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(std::abs(minutes) / 60, 2, 10, QChar(u'0'))
               .arg(std::abs(minutes) % 60, 2, 10, QChar(u'0'));
}
} // namespace

QString CsvHeader() {
    return QStringLiteral("time,note,midi,input,answer,right,ms,absent,range");
}

QString CsvLine(const RecordRow& row) {
    const bool known = row.note >= 1 && row.note <= kNoteCount;
    const int key = known ? KeyOfNote(row.note) : 0;
    const QStringList fields = {
        LocalTime(row.timeUtc),
        known ? QString::fromStdString(KeyText(key)) : QString(),
        known ? QString::number(key) : QString(),
        CsvField(row.input),
        CsvField(row.answer),
        row.right ? QStringLiteral("1") : QStringLiteral("0"),
        row.ms < 0 ? QString() : QString::number(row.ms),
        row.absent ? QStringLiteral("1") : QStringLiteral("0"),
        QString::number(row.range),
    };
    return fields.join(u',');
}

QString ProposedCsvPath(const QDate& day) {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/solvaret-record-%1.csv")
               .arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString WithCsvExtension(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path;
}

CsvOutcome SaveCsv(const QString& path, const std::vector<RecordRow>& rows,
                   const CsvProgress& progress) {
    // Looked at, not opened: opening a FIFO for writing waits for a reader.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        return {false, false, Text(IDS_RECORD_CSV_NOT_FILE)};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, false, file.errorString()};
    }
    QByteArray chunk = CsvHeader().toUtf8() + '\n';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        chunk += CsvLine(rows[i]).toUtf8() + '\n';
        if (chunk.size() >= kChunkBytes) {
            file.write(chunk);
            chunk.clear();
        }
        if (progress && (i + 1) % kRowsPerProgress == 0 && !progress(i + 1, rows.size())) {
            file.cancelWriting();
            return {false, true, {}};
        }
    }
    file.write(chunk);
    if (!file.commit()) {
        return {false, false, file.errorString()};
    }
    return {true, false, {}};
}

void ExportCsv(QWidget* parent, const Record& record) {
    const QString proposed = ProposedCsvPath(QDate::currentDate());
    QFileDialog dialog(parent, Text(IDS_RECORD_EXPORT), QFileInfo(proposed).absolutePath(),
                       Text(IDS_RECORD_CSV_FILTER));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = WithCsvExtension(dialog.selectedFiles().constFirst());
    CsvOutcome outcome;
    if (const std::optional<std::vector<RecordRow>> rows = record.Read()) {
        outcome = SaveCsv(path, *rows);
    } else {
        outcome.error = record.Error();
    }
    if (!outcome.written && !outcome.cancelled) {
        afx::MessageBox(Text(IDS_RECORD_EXPORT_FAILED)
                            .arg(QDir::toNativeSeparators(path) + u'\n' + outcome.error),
                        MB_OK);
    }
}

} // namespace practice
