#include "practice/CsvExport.h"

#include "framework/afxwin.h"
#include "practice/PracticeCommon.h"
#include "practice/RecordReader.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace practice {
namespace {
constexpr std::size_t kRowsPerProgress = 1000;
constexpr qsizetype kChunkBytes = 64 * 1024;
// The progress dialog shows once an export has taken this long.
constexpr int kDialogAfterMs = 300;

std::function<void(std::size_t)>& StepHook() {
    static std::function<void(std::size_t)> hook;
    return hook;
}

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
    return QStringLiteral(
        "time,note,midi,input,answer,right,ms,absent,range,pitch,spelling,clef,key_signature");
}

QString CsvLine(const RecordRow& row) {
    // A row without a written note kept is the drill's natural note on the grand staff.
    RecordRow written = row;
    if (written.spelling.isEmpty()) {
        SetNaturalWritten(written);
    }
    const bool known = row.note >= 1 && row.note <= kNoteCount;
    const bool sounded = written.pitch > 0;
    const QStringList fields = {
        LocalTime(row.timeUtc),
        // The drill's own name of one of its 29 notes; empty for any other written note.
        known ? QString::fromStdString(KeyText(KeyOfNote(row.note))) : QString(),
        // The key that sounded and that a MIDI answer is judged against.
        sounded ? QString::number(written.pitch) : QString(),
        CsvField(row.input),
        CsvField(row.answer),
        row.right ? QStringLiteral("1") : QStringLiteral("0"),
        row.ms < 0 ? QString() : QString::number(row.ms),
        row.absent ? QStringLiteral("1") : QStringLiteral("0"),
        QString::number(row.range),
        sounded ? QString::number(written.pitch) : QString(),
        CsvField(written.spelling),
        QString::number(written.clef),
        QString::number(written.keySignature),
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

CsvOutcome SaveCsv(const QString& path, const CsvRows& rows, const CsvProgress& progress) {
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
    std::size_t done = 0;
    bool cancelled = false;
    QString error;
    const bool read = rows.read(
        [&](const RecordRow& row) {
            chunk += CsvLine(row).toUtf8() + '\n';
            if (chunk.size() >= kChunkBytes) {
                file.write(chunk);
                chunk.clear();
            }
            ++done;
            cancelled = progress && done % kRowsPerProgress == 0 && !progress(done, rows.total);
            return !cancelled;
        },
        error);
    if (cancelled || !read) {
        file.cancelWriting();
        return {false, cancelled, error};
    }
    file.write(chunk);
    if (!file.commit()) {
        return {false, false, file.errorString()};
    }
    return {true, false, {}};
}

CsvOutcome SaveCsv(const QString& path, const std::vector<RecordRow>& rows,
                   const CsvProgress& progress) {
    const CsvRows source{rows.size(), [&rows](const auto& each, QString&) {
                             for (const RecordRow& row : rows) {
                                 if (!each(row)) {
                                     break;
                                 }
                             }
                             return true;
                         }};
    return SaveCsv(path, source, progress);
}

void SetCsvStepHook(std::function<void(std::size_t done)> hook) {
    StepHook() = std::move(hook);
}

CsvExportJob::CsvExportJob(QWidget* parent, const Record& record, const QString& path)
    : m_path(path), m_dialog(new QProgressDialog(parent)) {
    m_dialog->setWindowTitle(Text(IDS_RECORD_EXPORT));
    m_dialog->setLabelText(Text(IDS_RECORD_EXPORTING));
    m_dialog->setCancelButtonText(Text(IDS_RECORD_EXPORT_CANCEL));
    m_dialog->setMinimumDuration(kDialogAfterMs);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setRange(0, 0); // busy until the number of rows is known
    connect(m_dialog, &QProgressDialog::canceled, this, [this] { m_cancelled = true; });
    m_reader = std::make_unique<RecordReader>(record, [this, path](RecordReader::View& view) {
        qint64 onDisk = 0;
        record_db::Outcome counted = view.db.CountRows({}, onDisk);
        CsvOutcome outcome{false, false, counted.text};
        if (counted.Ok()) {
            const CsvRows rows{std::size_t(onDisk) + view.pending.size(),
                               [&view](const auto& each, QString& error) {
                                   const record_db::Outcome read = view.db.EachRow({}, each);
                                   error = read.text;
                                   if (!read.Ok()) {
                                       return false;
                                   }
                                   for (const RecordRow& row : view.pending) {
                                       if (!each(row)) {
                                           break;
                                       }
                                   }
                                   return true;
                               }};
            std::size_t shown = 0; // hundredths of the rows shown in the dialog
            outcome = SaveCsv(path, rows, [&, this](std::size_t done, std::size_t total) {
                if (const std::size_t part = done * 100 / std::max<std::size_t>(total, 1);
                    part != shown) {
                    shown = part;
                    QMetaObject::invokeMethod(
                        this, [this, done, total] { Progressed(done, total); },
                        Qt::QueuedConnection);
                }
                if (StepHook()) {
                    StepHook()(done);
                }
                return !m_cancelled && !view.stop;
            });
        }
        if (!view.stop) {
            QMetaObject::invokeMethod(
                this, [this, outcome] { Finished(outcome); }, Qt::QueuedConnection);
        }
    });
    if (!m_reader->Began()) {
        Finished({false, false, m_reader->Error()});
    }
}

CsvExportJob::~CsvExportJob() {
    m_reader.reset(); // cancels a running export and waits for its thread
    delete m_dialog.data();
}

QProgressDialog* CsvExportJob::Dialog() const {
    return m_dialog.data();
}

void CsvExportJob::Progressed(std::size_t done, std::size_t total) {
    if (m_running && m_dialog) {
        m_dialog->setMaximum(int(std::min<std::size_t>(total, INT_MAX)));
        m_dialog->setValue(int(std::min(done, total)));
    }
}

void CsvExportJob::Finished(const CsvOutcome& outcome) {
    m_running = false;
    delete m_dialog.data();
    if (!outcome.written && !outcome.cancelled) {
        afx::MessageBox(Text(IDS_RECORD_EXPORT_FAILED)
                            .arg(QDir::toNativeSeparators(m_path) + u'\n' + outcome.error),
                        MB_OK);
    }
}

std::unique_ptr<CsvExportJob> ExportCsv(QWidget* parent, const Record& record) {
    const QString proposed = ProposedCsvPath(QDate::currentDate());
    QFileDialog dialog(parent, Text(IDS_RECORD_EXPORT), QFileInfo(proposed).absolutePath(),
                       Text(IDS_RECORD_CSV_FILTER));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return nullptr;
    }
    return std::make_unique<CsvExportJob>(parent, record,
                                          WithCsvExtension(dialog.selectedFiles().constFirst()));
}

} // namespace practice
