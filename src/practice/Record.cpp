#include "practice/Record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>

namespace practice {
namespace {
// The schema's steps: step i brings user_version i to i + 1.
const char* const kMigrations[] = {
    "CREATE TABLE answers ("
    " id INTEGER PRIMARY KEY,"
    " time_utc TEXT NOT NULL,"
    " note INTEGER NOT NULL,"
    " range INTEGER NOT NULL,"
    " input TEXT NOT NULL,"
    " answer TEXT NOT NULL,"
    " right INTEGER NOT NULL,"
    " ms INTEGER)",
};
constexpr int kSchemaVersion = int(std::size(kMigrations));

QString NewConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("practice-record-%1").arg(next++);
}

QString Describe(const QSqlError& error) {
    return error.text().isEmpty() ? QStringLiteral("unknown error") : error.text();
}
} // namespace

Record::Record() : m_connection(NewConnectionName()) {}

Record::~Record() {
    Close();
}

QString Record::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Solvaret/record.sqlite");
}

bool Record::Open(const QString& path) {
    Close();
    m_path = path;
    m_renamedTo.clear();
    m_error.clear();
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        m_error = QStringLiteral("cannot create the folder %1").arg(file.absolutePath());
        return false;
    }
    if (OpenHere()) {
        return true;
    }
    // A file there that does not open as a record: keep it under another name.
    if (!QFileInfo::exists(path)) {
        return false;
    }
    Close();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file.absolutePath() + QStringLiteral("/record-damaged-%1.sqlite").arg(stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside =
            file.absolutePath() + QStringLiteral("/record-damaged-%1-%2.sqlite").arg(stamp).arg(n);
    }
    if (!QFile::rename(path, aside)) {
        m_error = QStringLiteral("%1 (cannot rename it aside)").arg(m_error);
        return false;
    }
    // Its journal files belong to it, not to the new record.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString part = path + QLatin1String(suffix);
        if (QFileInfo::exists(part)) {
            QFile::rename(part, aside + QLatin1String(suffix));
        }
    }
    m_renamedTo = aside;
    return OpenHere();
}

bool Record::OpenHere() {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        // Another copy of the program writing at the same moment holds the lock
        // for milliseconds; a longer wait would freeze the drill.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=500"));
        if (!db.open()) {
            m_error = Describe(db.lastError());
            return false;
        }
        QSqlQuery query(db);
        // A file that is no database fails here already; a damaged one in the check.
        for (const char* pragma :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA quick_check"}) {
            if (!query.exec(QLatin1String(pragma))) {
                m_error = Describe(query.lastError());
                return false;
            }
            if (query.next() && std::string_view(pragma) == "PRAGMA quick_check" &&
                query.value(0).toString() != QLatin1String("ok")) {
                m_error = QStringLiteral("damaged: %1").arg(query.value(0).toString());
                return false;
            }
        }
    }
    m_open = true;
    if (!Migrate()) {
        m_open = false;
        return false;
    }
    return true;
}

bool Record::Migrate() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        m_error = Describe(query.lastError());
        return false;
    }
    for (int version = query.value(0).toInt(); version < kSchemaVersion; ++version) {
        db.transaction();
        QSqlQuery step(db);
        if (!step.exec(QLatin1String(kMigrations[version])) ||
            !step.exec(QStringLiteral("PRAGMA user_version=%1").arg(version + 1)) || !db.commit()) {
            m_error = Describe(step.lastError());
            db.rollback();
            return false;
        }
    }
    return true;
}

bool Record::Add(const RecordRow& row) {
    if (!m_open) {
        m_error = m_error.isEmpty() ? QStringLiteral("the record is not open") : m_error;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_error = Describe(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO answers (time_utc, note, range, input, answer, "
                                 "right, ms) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(row.timeUtc.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(row.note);
    query.addBindValue(row.range);
    // Empty, not NULL, when there was no answer (a null QString binds as NULL).
    query.addBindValue(row.input.isNull() ? QStringLiteral("") : row.input);
    query.addBindValue(row.answer.isNull() ? QStringLiteral("") : row.answer);
    query.addBindValue(row.right ? 1 : 0);
    query.addBindValue(row.ms < 0 ? QVariant() : QVariant(row.ms));
    if (!query.exec() || !db.commit()) {
        m_error = Describe(query.lastError().isValid() ? query.lastError() : db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

std::vector<RecordRow> Record::All() const {
    std::vector<RecordRow> rows;
    if (!m_open) {
        return rows;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral(
        "SELECT time_utc, note, range, input, answer, right, ms FROM answers ORDER BY id"));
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
        rows.push_back(row);
    }
    return rows;
}

void Record::Close() {
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

} // namespace practice
