#include "practice/RecordDb.h"

#include "practice/NoteStats.h"
#include "practice/PracticeCommon.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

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
// The index that finds each written note's latest rows; an older file gets it (its index by
// the drill's note number alone stays as it was).
constexpr char kNoteIndex[] = "answers_by_written";
constexpr char kNoteIndexColumns[] = "clef, spelling, note, absent";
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

constexpr char kRowColumns[] =
    "time_utc, note, range, input, answer, right, ms, absent, pitch, spelling, clef, key_signature";

constexpr int kRowColumnCount = 12;

// A row of a query that selects kRowColumns.
RecordRow RowOf(const QSqlQuery& query) {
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
    return row;
}

// A time as the file keeps it: ISO 8601 in UTC, which sorts as text.
QString Stored(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The condition of the rows shown at or after from (every row when from is null).
QString FromClause(const QDateTime& from) {
    return from.isValid() ? QStringLiteral(" WHERE time_utc >= ?") : QString();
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
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                       "AND name = '%1'")
                            .arg(QLatin1String(kNoteIndex))) ||
            !query.next()) {
            return Classify(query.lastError(), m_path);
        }
        if (query.value(0).toInt() == 0) {
            missing << QLatin1String(kNoteIndex);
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
    if (missing.contains(QLatin1String(kNoteIndex))) {
        steps << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON answers (%2)")
                     .arg(QLatin1String(kNoteIndex), QLatin1String(kNoteIndexColumns));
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
        query.addBindValue(Stored(row.timeUtc));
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
    return EachRow({}, [&](const RecordRow& row) {
        rows.push_back(row);
        return true;
    });
}

Outcome Connection::EachRow(const QDateTime& from,
                            const std::function<bool(const RecordRow&)>& each) {
    QSqlQuery query(Database(m_name));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM answers%2 ORDER BY rowid")
                      .arg(QLatin1String(kRowColumns), FromClause(from)));
    if (from.isValid()) {
        query.addBindValue(Stored(from));
    }
    if (!query.exec()) {
        return Classify(query.lastError(), m_path);
    }
    while (query.next()) {
        if (!each(RowOf(query))) {
            return {};
        }
    }
    if (query.lastError().isValid()) {
        return Classify(query.lastError(), m_path);
    }
    return {};
}

Outcome Connection::CountRows(const QDateTime& from, qint64& count) {
    QSqlQuery query(Database(m_name));
    query.prepare(QStringLiteral("SELECT count(*) FROM answers%1").arg(FromClause(from)));
    if (from.isValid()) {
        query.addBindValue(Stored(from));
    }
    if (!query.exec() || !query.next()) {
        return Classify(query.lastError(), m_path);
    }
    count = query.value(0).toLongLong();
    return {};
}

Outcome Connection::ReadRecent(std::vector<RecordRow>& rows) {
    QSqlDatabase db = Database(m_name);
    // The groups of rows there are, one after the other by the index: a written note on its
    // clef (rows kept before spellings were are the drill's note numbers, spelling empty). The
    // next group is sought column by column, each an index seek: SQLite walks every row of the
    // group just read for a row-value comparison ((clef, spelling, note) > (...)), which took
    // a record of a million rows 200 ms at the start.
    QSqlQuery group(db);
    group.setForwardOnly(true);
    group.prepare(QStringLiteral(
        "SELECT clef, spelling, note FROM ("
        "SELECT * FROM (SELECT 1 AS step, clef, spelling, note FROM answers WHERE clef = ? AND "
        "spelling = ? AND note > ? ORDER BY note LIMIT 1) "
        "UNION ALL SELECT * FROM (SELECT 2, clef, spelling, note FROM answers WHERE clef = ? AND "
        "spelling > ? ORDER BY spelling, note LIMIT 1) "
        "UNION ALL SELECT * FROM (SELECT 3, clef, spelling, note FROM answers WHERE clef > ? "
        "ORDER BY clef, spelling, note LIMIT 1)) ORDER BY step LIMIT 1"));
    QSqlQuery latest(db);
    latest.setForwardOnly(true);
    latest.prepare(QStringLiteral("SELECT %1, rowid FROM answers WHERE clef = ? AND spelling = ? "
                                  "AND note = ? AND absent = 0 ORDER BY rowid DESC LIMIT %2")
                       .arg(QLatin1String(kRowColumns))
                       .arg(kRecentShowings));
    // Old rows of a note and the newer ones with its spelling are one note of the statistics.
    std::map<NoteKey, std::vector<std::pair<qint64, RecordRow>>> byNote;
    QVariant clef = std::numeric_limits<int>::min();
    QVariant spelling = QStringLiteral("");
    QVariant note = std::numeric_limits<int>::min();
    for (;;) {
        for (const QVariant& value : {clef, spelling, note, clef, spelling, clef}) {
            group.addBindValue(value);
        }
        if (!group.exec()) {
            return Classify(group.lastError(), m_path);
        }
        if (!group.next()) {
            if (group.lastError().isValid()) {
                return Classify(group.lastError(), m_path);
            }
            break;
        }
        clef = group.value(0);
        spelling = group.value(1);
        note = group.value(2);
        group.finish();
        latest.addBindValue(clef);
        latest.addBindValue(spelling);
        latest.addBindValue(note);
        if (!latest.exec()) {
            return Classify(latest.lastError(), m_path);
        }
        while (latest.next()) {
            RecordRow row = RowOf(latest);
            if (const NoteKey key = NoteKeyOf(row); key.Valid()) {
                byNote[key].emplace_back(latest.value(kRowColumnCount).toLongLong(),
                                         std::move(row));
            }
        }
        if (latest.lastError().isValid()) {
            return Classify(latest.lastError(), m_path);
        }
    }
    for (auto& [key, found] : byNote) {
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::size_t first =
            found.size() > kRecentShowings ? found.size() - kRecentShowings : 0;
        for (std::size_t i = first; i < found.size(); ++i) {
            rows.push_back(std::move(found[i].second)); // oldest first
        }
    }
    return {};
}

Outcome Connection::SummariseDays(const QDateTime& before, std::map<QDate, AnswerGroup>& days) {
    QSqlQuery query(Database(m_name));
    query.setForwardOnly(true);
    // In one pass: each day's rows ranked by time to answer (rows without one first), so that
    // the middle one or two of those with a time give the median.
    query.prepare(QStringLiteral(
        "WITH ranked AS (SELECT date(time_utc, 'localtime') AS day, time_utc, right, ms, "
        "row_number() OVER byTime AS k, count(*) OVER byDay AS total, count(ms) OVER byDay AS "
        "timed FROM answers WHERE absent = 0 AND time_utc < ? "
        "WINDOW byDay AS (PARTITION BY date(time_utc, 'localtime')), byTime AS (byDay ORDER BY "
        "ms)) "
        "SELECT day, count(*), sum(right), min(time_utc), max(time_utc), "
        "avg(CASE WHEN k - (total - timed) IN ((timed + 1) / 2, (timed + 2) / 2) THEN ms END) "
        "FROM ranked GROUP BY day"));
    query.addBindValue(Stored(before));
    if (!query.exec()) {
        return Classify(query.lastError(), m_path);
    }
    while (query.next()) {
        AnswerGroup group;
        group.answers = query.value(1).toInt();
        group.right = query.value(2).toInt();
        group.first = QDateTime::fromString(query.value(3).toString(), Qt::ISODateWithMs);
        group.last = QDateTime::fromString(query.value(4).toString(), Qt::ISODateWithMs);
        if (!query.value(5).isNull()) {
            group.summaryMedian = query.value(5).toDouble();
        }
        days[QDate::fromString(query.value(0).toString(), Qt::ISODate)] = std::move(group);
    }
    if (query.lastError().isValid()) {
        return Classify(query.lastError(), m_path);
    }
    return {};
}

Outcome Connection::BeginRead() {
    QSqlQuery query(Database(m_name));
    // The snapshot is taken by the first read inside the transaction.
    if (!query.exec(QStringLiteral("BEGIN")) ||
        !query.exec(QStringLiteral("SELECT 1 FROM answers LIMIT 1"))) {
        const Outcome outcome = Classify(query.lastError(), m_path);
        EndRead();
        return outcome;
    }
    return {};
}

void Connection::EndRead() {
    QSqlQuery(Database(m_name)).exec(QStringLiteral("ROLLBACK"));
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
