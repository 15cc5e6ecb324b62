// The record on its own: schema version and WAL, migration of an older file,
// a damaged file renamed aside, every committed row kept through a kill -9,
// and a write that fails while another connection holds the lock.
#include "practice/Record.h"
#include "MadeRows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using practice::Record;
using practice::RecordRow;
using practice_test::WithConnection;

RecordRow Row(int note, bool right, int ms) {
    RecordRow row = practice_test::MadeRow(
        note, right, ms, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC));
    if (ms >= 0) {
        row.input = QStringLiteral("midi");
        row.answer = QStringLiteral("4C");
    }
    return row;
}

QString Pragma(QSqlDatabase& db, const char* pragma) {
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(QLatin1String(pragma)));
    return query.next() ? query.value(0).toString() : QString();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecordTest : public ::testing::Test {
protected:
    QString Path() const { return dir.path() + "/Solvaret/record.sqlite"; }
    QTemporaryDir dir;
};

TEST_F(RecordTest, ANewRecordKeepsItsRowsUnderSchemaVersionOneInWalMode) {
    {
        Record record;
        ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
        EXPECT_TRUE(record.RenamedTo().isEmpty());
        ASSERT_TRUE(record.Add(Row(3, true, 840)));
        ASSERT_TRUE(record.Add(Row(29, false, -1)));
    }
    WithConnection(Path(), [](QSqlDatabase& db) {
        EXPECT_EQ(Pragma(db, "PRAGMA user_version"), "1");
        EXPECT_EQ(Pragma(db, "PRAGMA journal_mode"), "wal");
    });
    Record again;
    ASSERT_TRUE(again.Open(Path()));
    const auto rows = again.All();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].timeUtc, Row(3, true, 840).timeUtc);
    EXPECT_EQ(rows[0].note, 3);
    EXPECT_EQ(rows[0].input, "midi");
    EXPECT_EQ(rows[0].answer, "4C");
    EXPECT_TRUE(rows[0].right);
    EXPECT_EQ(rows[0].ms, 840);
    EXPECT_EQ(rows[1].note, 29);
    EXPECT_EQ(rows[1].input, "none");
    EXPECT_EQ(rows[1].answer, "");
    EXPECT_FALSE(rows[1].right);
    EXPECT_EQ(rows[1].ms, -1);
}

TEST_F(RecordTest, AnOlderDatabaseIsMigratedAndKeepsWhatItHeld) {
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Solvaret"));
    WithConnection(Path(), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE notes_of_mine (x INTEGER)"));
        ASSERT_TRUE(query.exec("INSERT INTO notes_of_mine VALUES (42)"));
    });
    {
        Record record;
        ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
        EXPECT_TRUE(record.RenamedTo().isEmpty());
        EXPECT_TRUE(record.Add(Row(1, true, 10)));
    }
    WithConnection(Path(), [](QSqlDatabase& db) {
        EXPECT_EQ(Pragma(db, "PRAGMA user_version"), "1");
        EXPECT_EQ(Pragma(db, "SELECT x FROM notes_of_mine"), "42");
        EXPECT_EQ(Pragma(db, "SELECT count(*) FROM answers"), "1");
    });
}

// Damage of two kinds: a file that is no database, and a database whose pages
// were overwritten.
class DamagedRecord : public RecordTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedRecord, IsRenamedAsideWithTheDateAndANewOneStarts) {
    if (std::string(GetParam()) == "not a database") {
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/Solvaret"));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
    } else {
        {
            Record record;
            ASSERT_TRUE(record.Open(Path()));
            for (int i = 0; i < 300; ++i) {
                ASSERT_TRUE(record.Add(Row(1 + i % 29, true, i)));
            }
        }
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8192);
        file.seek(4096); // past the header: the schema's and the rows' pages
        file.write(QByteArray(int(file.size() - 4096), '\xA5'));
    }
    const QByteArray before = ReadAll(Path());
    Record record;
    ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
    const QString aside = record.RenamedTo();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("record-damaged-" +
                                                       QDate::currentDate().toString("yyyyMMdd")))
        << aside.toStdString();
    EXPECT_EQ(ReadAll(aside), before) << "the old file is kept as it was";
    EXPECT_TRUE(record.All().empty());
    ASSERT_TRUE(record.Add(Row(5, true, 500)));
    EXPECT_EQ(record.All().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedRecord,
                         ::testing::Values("not a database", "overwritten pages"));

TEST_F(RecordTest, AKillDuringARunOfAnswersLeavesEveryCommittedRow) {
    int committedBefore = 0; // by the earlier rounds
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(RECORD_WRITER), {Path()});
        ASSERT_TRUE(writer.waitForStarted());
        // The last number the writer printed: rows committed before it.
        QByteArray output;
        const auto committed = [&] {
            const int end = int(output.lastIndexOf('\n'));
            return end > 0 ? output.left(end).split('\n').last().toInt() : 0;
        };
        while (committed() < 100 + 50 * round) {
            ASSERT_TRUE(writer.waitForReadyRead(10000))
                << writer.readAllStandardError().toStdString();
            output += writer.readAllStandardOutput();
        }
        writer.kill(); // SIGKILL, in the middle of its writing
        ASSERT_TRUE(writer.waitForFinished());
        output += writer.readAllStandardOutput();
        Record record;
        ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
        EXPECT_TRUE(record.RenamedTo().isEmpty()) << "the killed record opens as it is";
        const auto rows = record.All();
        // Each round numbers its rows from 1 in ms: all of them up to the last reported are there.
        ASSERT_GE(int(rows.size()), committedBefore + committed());
        for (int n = 1; n <= committed(); ++n) {
            EXPECT_EQ(rows[std::size_t(committedBefore + n - 1)].ms, n);
        }
        committedBefore = int(rows.size());
    }
}

TEST_F(RecordTest, AWriteWhileAnotherConnectionHoldsTheLockFailsSoonAndTheNextOneWorks) {
    Record record;
    ASSERT_TRUE(record.Open(Path()));
    WithConnection(Path(), [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("BEGIN EXCLUSIVE"));
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(record.Add(Row(1, true, 1)));
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_FALSE(record.Error().isEmpty());
        ASSERT_TRUE(query.exec("ROLLBACK"));
    });
    EXPECT_TRUE(record.Add(Row(2, true, 2)));
    EXPECT_EQ(record.All().size(), 1u);
}

TEST_F(RecordTest, AFolderThatCannotBeMadeIsAnErrorAndNothingIsRenamed) {
    QFile blocker(dir.path() + "/Solvaret");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    Record record;
    EXPECT_FALSE(record.Open(Path()));
    EXPECT_FALSE(record.Error().isEmpty());
    EXPECT_TRUE(record.RenamedTo().isEmpty());
    EXPECT_FALSE(record.Add(Row(1, true, 1)));
}

} // namespace
