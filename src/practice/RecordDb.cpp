#include "practice/RecordDb.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace practice::record_db {
namespace {
// The columns of the answers table. A table that lacks one gets it with its
// default, so every older row stays.
struct Column {
    const char* name;
    const char* definition;
};
constexpr Column kColumns[] = {
    {"time_utc", "TEXT NOT NULL DEFAULT ''"},
    {"note", "INTEGER NOT NULL DEFAULT 0"},
    {"range", "INTEGER NOT NULL DEFAULT 0"},
    {"input", "TEXT NOT NULL DEFAULT ''"},
    {"answer", "TEXT NOT NULL DEFAULT ''"},
    {"right", "INTEGER NOT NULL DEFAULT 0"},
    {"ms", "INTEGER"},
    {"absent", "INTEGER NOT NULL DEFAULT 0"},
    {"pitch", "INTEGER NOT NULL DEFAULT 0"},
    {"spelling", "TEXT NOT NULL DEFAULT ''"},
    {"clef", "INTEGER NOT NULL DEFAULT 0"},
    {"key_signature", "INTEGER NOT NULL DEFAULT 0"},
};
// 1: the answers table; 2: its absent column; 3: the note as written (pitch, spelling, clef,
// key signature).
constexpr int kSchemaVersion = 3;
// Less room than this on the record's disk makes a failed write a full disk
// (SQLite reports a shared-memory file it cannot grow as an I/O error).
constexpr qint64 kLowSpace = 256 * 1024;

// SQLite's primary result codes that matter here.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADb = 26;

QString NewConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("practice-record-%1").arg(next++);
}

QString Quoted(const char* name) {
    return u'"' + QLatin1String(name) + u'"';
}

QSqlDatabase Database(const QString& name) {
    return QSqlDatabase::database(name, false);
}

// The written note of a row from the query's columns from `first` on (pitch, spelling, clef,
// key signature); a row without a spelling, written before they were kept or of the drill's
// own picture, is the natural note it was.
void ReadWritten(const QSqlQuery& query, int first, RecordRow& row) {
    row.spelling = query.value(first + 1).toString();
    if (row.spelling.isEmpty()) {
        SetNaturalWritten(row);
        return;
    }
    row.pitch = query.value(first).toInt();
    row.clef = query.value(first + 2).toInt();
    row.keySignature = query.value(first + 3).toInt();
}
} // namespace

Outcome Classify(const QSqlError& error, const QString& path) {
    Outcome outcome;
    outcome.text =
        error.text().trimmed().isEmpty() ? QStringLiteral("unknown error") : error.text().trimmed();
    switch (error.nativeErrorCode().toInt() & 0xFF) {
    case kSqliteBusy:
    case kSqliteLocked:
        outcome.trouble = Trouble::Busy;
        break;
    case kSqliteFull:
        outcome.trouble = Trouble::Full;
        break;
    case kSqliteCorrupt:
    case kSqliteNotADb:
        outcome.trouble = Trouble::Damaged;
        break;
    case kSqliteIoErr: {
        const QStorageInfo disk(QFileInfo(path).absolutePath());
        const bool full = disk.isValid() && disk.bytesAvailable() < kLowSpace;
        outcome.trouble = full ? Trouble::Full : Trouble::Other;
        break;
    }
    default:
        outcome.trouble = Trouble::Other;
    }
    return outcome;
}

Connection::Connection(const QString& path) : m_name(NewConnectionName()), m_path(path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
}

Connection::~Connection() {
    Database(m_name).close();
    QSqlDatabase::removeDatabase(m_name);
}

Outcome Connection::Open() {
    QSqlDatabase db = Database(m_name);
    if (!db.open()) {
        return Classify(db.lastError(), m_path);
    }
    return {};
}

Outcome Connection::SetBusyTimeout(int ms) {
    QSqlQuery query(Database(m_name));
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms))) {
        return Classify(query.lastError(), m_path);
    }
    return {};
}

Outcome Connection::Prepare() {
    QSqlQuery query(Database(m_name));
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (!query.exec(QLatin1String(pragma))) {
            return Classify(query.lastError(), m_path);
        }
    }
    if (Outcome check = QuickCheck(); !check.Ok()) {
        return check;
    }
    return Migrate();
}

Outcome Connection::QuickCheck() {
    QSqlQuery query(Database(m_name));
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        return Classify(query.lastError(), m_path);
    }
    if (!query.next()) {
        return Classify(query.lastError(), m_path);
    }
    if (query.value(0).toString() != QLatin1String("ok")) {
        return {Trouble::Damaged, QStringLiteral("damaged: %1").arg(query.value(0).toString())};
    }
    return {};
}

Outcome Connection::Migrate() {
    QSqlDatabase db = Database(m_name);
    QSqlQuery query(db);
    // What the file holds now: its version and the answers table's columns.
    int version = 0;
    QStringList missing;
    const auto look = [&]() -> Outcome {
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            return Classify(query.lastError(), m_path);
        }
        version = query.value(0).toInt();
        QStringList present;
        if (!query.exec(QStringLiteral("PRAGMA table_info(answers)"))) {
            return Classify(query.lastError(), m_path);
        }
        while (query.next()) {
            present << query.value(1).toString();
        }
        missing.clear();
        for (const Column& column : kColumns) {
            if (!present.contains(QLatin1String(column.name), Qt::CaseInsensitive)) {
                missing << QLatin1String(column.name);
            }
        }
        if (present.isEmpty()) {
            missing << QStringLiteral("*"); // the table itself
        }
        return {};
    };
    if (Outcome seen = look(); !seen.Ok() || (missing.isEmpty() && version >= kSchemaVersion)) {
        return seen;
    }
    // Changes to make: under the write lock, looking again inside it, since
    // another copy of the program may have made them meanwhile.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return Classify(query.lastError(), m_path);
    }
    const auto fail = [&](const QSqlError& error) {
        const Outcome outcome = Classify(error, m_path);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return outcome;
    };
    if (Outcome seen = look(); !seen.Ok()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return seen;
    }
    QStringList steps;
    if (missing.contains(QStringLiteral("*"))) {
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY")};
        for (const Column& column : kColumns) {
            columns << Quoted(column.name) + u' ' + QLatin1String(column.definition);
        }
        steps
            << QStringLiteral("CREATE TABLE answers (%1)").arg(columns.join(QStringLiteral(", ")));
    } else {
        for (const Column& column : kColumns) {
            if (missing.contains(QLatin1String(column.name))) {
                steps << QStringLiteral("ALTER TABLE answers ADD COLUMN %1 %2")
                             .arg(Quoted(column.name), QLatin1String(column.definition));
            }
        }
    }
    if (version < kSchemaVersion) {
        steps << QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion);
    }
    steps << QStringLiteral("COMMIT");
    for (const QString& step : steps) {
        if (!query.exec(step)) {
            return fail(query.lastError());
        }
    }
    return {};
}

Outcome Connection::Insert(const std::vector<RecordRow>& rows) {
    QSqlDatabase db = Database(m_name);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return Classify(query.lastError(), m_path);
    }
    query.prepare(QStringLiteral("INSERT INTO answers (time_utc, note, range, input, answer, "
                                 "right, ms, absent, pitch, spelling, clef, key_signature) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    bool ok = true;
    for (const RecordRow& row : rows) {
        query.addBindValue(row.timeUtc.toUTC().toString(Qt::ISODateWithMs));
        query.addBindValue(row.note);
        query.addBindValue(row.range);
        // Empty, not NULL, when there was no answer (a null QString binds as NULL).
        query.addBindValue(row.input.isNull() ? QStringLiteral("") : row.input);
        query.addBindValue(row.answer.isNull() ? QStringLiteral("") : row.answer);
        query.addBindValue(row.right ? 1 : 0);
        query.addBindValue(row.ms < 0 ? QVariant() : QVariant(row.ms));
        query.addBindValue(row.absent ? 1 : 0);
        query.addBindValue(row.pitch);
        query.addBindValue(row.spelling.isNull() ? QStringLiteral("") : row.spelling);
        query.addBindValue(row.clef);
        query.addBindValue(row.keySignature);
        if (!query.exec()) {
            ok = false;
            break;
        }
    }
    if (ok) {
        return {};
    }
    const Outcome outcome = Classify(query.lastError(), m_path);
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return outcome;
}

Outcome Connection::Commit() {
    QSqlDatabase db = Database(m_name);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const Outcome outcome = Classify(query.lastError(), m_path);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return outcome;
    }
    return {};
}

Outcome Connection::Read(std::vector<RecordRow>& rows) {
    QSqlQuery query(Database(m_name));
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT time_utc, note, range, input, answer, right, ms, absent, "
                           "pitch, spelling, clef, key_signature "
                           "FROM answers ORDER BY rowid"))) {
        return Classify(query.lastError(), m_path);
    }
    while (query.next()) {
        RecordRow row;
        row.timeUtc = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
        row.timeUtc.setTimeSpec(Qt::UTC);
        row.note = query.value(1).toInt();
        row.range = query.value(2).toInt();
        row.input = query.value(3).toString();
        row.answer = query.value(4).toString();
        row.right = query.value(5).toInt() != 0;
        row.ms = query.value(6).isNull() ? -1 : query.value(6).toInt();
        row.absent = query.value(7).toInt() != 0;
        ReadWritten(query, 8, row);
        rows.push_back(row);
    }
    if (query.lastError().isValid()) {
        return Classify(query.lastError(), m_path);
    }
    return {};
}

QString RenameAside(const QString& path, QString& error) {
    const QFileInfo file(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file.absolutePath() + QStringLiteral("/record-damaged-%1.sqlite").arg(stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside =
            file.absolutePath() + QStringLiteral("/record-damaged-%1-%2.sqlite").arg(stamp).arg(n);
    }
    if (!QFile::rename(path, aside)) {
        error = QStringLiteral("%1 (cannot rename it aside)").arg(error);
        return {};
    }
    // Its journal files belong to it, not to the new record.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString part = path + QLatin1String(suffix);
        if (QFileInfo::exists(part)) {
            QFile::rename(part, aside + QLatin1String(suffix));
        }
    }
    return aside;
}

} // namespace practice::record_db
