// The record on its own: schema version and WAL, migration of an older file,
// a damaged file renamed aside, every committed row kept through a kill -9,
// a row kept while another connection holds the lock, and each note's last rows, which the
// statistics start from, giving what every row gives.
#include "practice/Record.h"
#include "MadeRows.h"

#include "practice/PracticeCommon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using practice::Record;
using practice::RecordRow;
using Added = practice::Record::Added;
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

TEST_F(RecordTest, ANewRecordKeepsItsRowsUnderSchemaVersionTwoInWalMode) {
    {
        Record record;
        ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
        EXPECT_TRUE(record.RenamedTo().isEmpty());
        ASSERT_EQ(record.Add(Row(3, true, 840)), Added::Written);
        ASSERT_EQ(record.Add(Row(29, false, -1)), Added::Written);
    }
    WithConnection(Path(), [](QSqlDatabase& db) {
        EXPECT_EQ(Pragma(db, "PRAGMA user_version"), "2");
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
        EXPECT_EQ(record.Add(Row(1, true, 10)), Added::Written);
    }
    WithConnection(Path(), [](QSqlDatabase& db) {
        EXPECT_EQ(Pragma(db, "PRAGMA user_version"), "2");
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
                ASSERT_EQ(record.Add(Row(1 + i % 29, true, i)), Added::Written);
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
    ASSERT_EQ(record.Add(Row(5, true, 500)), Added::Written);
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

TEST_F(RecordTest, ARowWhileAnotherConnectionHoldsTheLockWaitsAndIsWrittenWhenItFrees) {
    Record record;
    ASSERT_TRUE(record.Open(Path()));
    ASSERT_EQ(record.Add(Row(1, true, 1)), Added::Written);
    WithConnection(Path(), [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("BEGIN EXCLUSIVE"));
        EXPECT_EQ(record.Add(Row(2, true, 2)), Added::Pending);
        EXPECT_EQ(record.Add(Row(3, true, 3)), Added::Pending);
        EXPECT_EQ(record.Pending(), 2u);
        EXPECT_EQ(Pragma(db, "SELECT count(*) FROM answers"), "1");
        ASSERT_TRUE(query.exec("ROLLBACK"));
    });
    ASSERT_TRUE(record.WaitWritten(10000));
    const auto rows = record.All();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].ms, 2);
    EXPECT_EQ(rows[2].ms, 3);
}

TEST_F(RecordTest, ARecordOfVersionOneGetsTheAbsentColumnAndKeepsEveryRow) {
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Solvaret"));
    WithConnection(Path(), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(
            query.exec("CREATE TABLE answers (id INTEGER PRIMARY KEY, time_utc TEXT NOT "
                       "NULL, note INTEGER NOT NULL, range INTEGER NOT NULL, input TEXT NOT "
                       "NULL, answer TEXT NOT NULL, right INTEGER NOT NULL, ms INTEGER)"));
        for (int note : {4, 5, 6}) {
            ASSERT_TRUE(query.exec(QString("INSERT INTO answers (time_utc, note, range, input, "
                                           "answer, right, ms) VALUES "
                                           "('2025-01-02T03:04:05.006Z', %1, 29, 'midi', '5C', 0, "
                                           "%2)")
                                       .arg(note)
                                       .arg(note * 100)));
        }
        ASSERT_TRUE(query.exec("PRAGMA user_version=1"));
    });
    Record record;
    ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
    EXPECT_TRUE(record.RenamedTo().isEmpty());
    RecordRow absent = Row(7, false, -1);
    absent.absent = true;
    ASSERT_EQ(record.Add(absent), Added::Written);
    const auto rows = record.All();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[std::size_t(i)].note, 4 + i);
        EXPECT_EQ(rows[std::size_t(i)].ms, 400 + 100 * i);
        EXPECT_EQ(rows[std::size_t(i)].answer, "5C");
        EXPECT_FALSE(rows[std::size_t(i)].absent);
    }
    EXPECT_TRUE(rows[3].absent);
    EXPECT_EQ(rows[3].note, 7);
    record.Close();
    WithConnection(Path(), [](QSqlDatabase& db) {
        EXPECT_EQ(Pragma(db, "PRAGMA user_version"), "2");
        EXPECT_EQ(Pragma(db, "SELECT count(*) FROM answers WHERE absent = 0"), "3");
    });
}

TEST_F(RecordTest, AFolderThatCannotBeMadeIsAnErrorAndNothingIsRenamed) {
    QFile blocker(dir.path() + "/Solvaret");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    Record record;
    EXPECT_FALSE(record.Open(Path()));
    EXPECT_FALSE(record.Error().isEmpty());
    EXPECT_TRUE(record.RenamedTo().isEmpty());
    EXPECT_EQ(record.Add(Row(1, true, 1)), Added::Failed);
}

// Rows of made-up notes, one second apart: each note's share of right answers and its times
// drift over the record, one row in `absentEvery` (0: none) is absent, and note 5 ends on a
// run of absent rows, wrong and slow.
std::vector<RecordRow> MadeRecord(int count, int absentEvery) {
    std::vector<RecordRow> rows;
    std::uint32_t random = 12345;
    const QDateTime start(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        random = random * 1664525u + 1013904223u;
        const int note = 1 + int((random >> 8) % 25); // notes 26..29 never shown
        const bool late = i > count / 2;
        const bool right = (random >> 20) % 4 < (late ? 3u : 1u);
        const int ms = (random >> 4) % 9 == 0 ? -1 : 300 + int((random >> 12) % 4000);
        RecordRow row = practice_test::MadeRow(note, right, ms, start.addSecs(i));
        row.absent = absentEvery > 0 && i % absentEvery == 0;
        rows.push_back(row);
    }
    for (int i = 0; i < 25; ++i) {
        RecordRow row = practice_test::MadeRow(5, false, 9000, start.addSecs(count + i));
        row.absent = true;
        rows.push_back(row);
    }
    return rows;
}

struct RecentCase {
    const char* name;
    int rows;
    int absentEvery;
};

void PrintTo(const RecentCase& c, std::ostream* out) {
    *out << c.name;
}

class RecentRows : public RecordTest, public ::testing::WithParamInterface<RecentCase> {};

TEST_P(RecentRows, GiveTheStatisticsThatEveryRowGives) {
    const std::vector<RecordRow> rows = MadeRecord(GetParam().rows, GetParam().absentEvery);
    {
        Record record; // the file and its table
        ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(practice_test::InsertRows(Path(), rows));
    Record record;
    ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
    const std::vector<RecordRow> recent = record.Recent();
    const std::vector<RecordRow> all = record.All();
    ASSERT_EQ(all.size(), rows.size());
    EXPECT_LE(recent.size(), 25 * practice::kRecentShowings);
    EXPECT_TRUE(std::none_of(recent.begin(), recent.end(), [](auto& r) { return r.absent; }));
    practice::NoteStats fromRecent, fromAll, withAbsent;
    practice::AddToStats(fromRecent, recent);
    practice::AddToStats(fromAll, all);
    for (const RecordRow& row : all) {
        withAbsent.Add(row.note, practice::ShowingOf(row));
    }
    int differsWithAbsent = 0;
    for (int note = 1; note <= practice::kNoteCount; ++note) {
        SCOPED_TRACE(note);
        EXPECT_EQ(fromRecent.Shown(note), fromAll.Shown(note));
        EXPECT_EQ(fromRecent.RightShare(note), fromAll.RightShare(note));
        EXPECT_EQ(fromRecent.MedianMs(note), fromAll.MedianMs(note));
        EXPECT_EQ(fromRecent.Weight(note), fromAll.Weight(note));
        differsWithAbsent += withAbsent.Weight(note) != fromAll.Weight(note) ? 1 : 0;
    }
    EXPECT_GT(differsWithAbsent, 0) << "the absent rows matter to the figures";
}

INSTANTIATE_TEST_SUITE_P(Records, RecentRows,
                         ::testing::Values(RecentCase{"FewerThan20PerNote", 200, 0},
                                           RecentCase{"ManyPerNoteAbsentRowsBetween", 3000, 7},
                                           RecentCase{"ManyPerNoteMostlyAbsent", 3000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
