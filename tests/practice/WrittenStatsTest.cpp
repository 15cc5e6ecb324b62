// The note statistics by written note: a spelling on its clef. Old rows, the drill's own rows
// and standard notation's grand staff rows of the same natural share a note; F#4 and Gb4, and
// C4 on two clefs, are notes apart; absent rows count for nothing. The record gives the last
// 20 rows of each written note, from a file of the first schema and from one of today's.
#include "MadeRows.h"
#include "practice/Record.h"

#include "practice/PracticeCommon.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using practice::NoteKey;
using practice::NoteStats;
using practice::RecordRow;

const QDateTime kStart(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);

// A row of the drill's own note, with its written fields as the program writes them now.
RecordRow DrillRow(int note, bool right, int ms, int second) {
    RecordRow row = practice_test::MadeRow(note, right, ms, kStart.addSecs(second));
    practice::SetNaturalWritten(row);
    return row;
}

// A row of standard notation.
RecordRow WrittenRow(int clef, const char* spelling, int key, bool right, int ms, int second) {
    RecordRow row = practice_test::MadeRow(0, right, ms, kStart.addSecs(second));
    row.pitch = 60;
    row.spelling = spelling;
    row.clef = clef;
    row.keySignature = key;
    return row;
}

// A row written before spellings were kept: the note number alone.
RecordRow OldRow(int note, bool right, int ms, int second) {
    return practice_test::MadeRow(note, right, ms, kStart.addSecs(second));
}

struct KeyCase {
    const char* name;
    RecordRow row;
    NoteKey counted; // the note the row feeds; no spelling: none
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class RowKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RowKey, FeedsTheNoteOfItsSpellingOnItsClef) {
    const KeyCase& c = GetParam();
    NoteStats stats;
    practice::AddToStats(stats, c.row);
    if (!c.row.absent) {
        EXPECT_EQ(practice::NoteKeyOf(c.row), c.counted);
    }
    EXPECT_EQ(stats.Shown(practice::NoteKeyOf(c.row)), c.counted.Valid() ? 1 : 0);
    if (c.counted.Valid()) {
        EXPECT_EQ(stats.Shown(c.counted), 1);
        EXPECT_EQ(stats.RightShare(c.counted), c.row.right ? 1.0 : 0.0);
    }
    // No other note of the ones around it got the row.
    const std::vector<NoteKey> around = {NoteKey(15),       NoteKey(1, "C4"),  NoteKey(3, "C4"),
                                         NoteKey(0, "F#4"), NoteKey(0, "Gb4"), NoteKey(12),
                                         NoteKey(3, "F#4"), NoteKey(2, "C4")};
    for (const NoteKey& other : around) {
        if (other != c.counted) {
            EXPECT_EQ(stats.Shown(other), 0) << other.clef << ' ' << other.spelling;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowKey,
    ::testing::Values(
        KeyCase{"OldRowIsItsNatural", OldRow(15, true, 800, 0), NoteKey(0, "C4")},
        KeyCase{"DrillRowIsItsNatural", DrillRow(15, false, 800, 0), NoteKey(0, "C4")},
        KeyCase{"GrandStaffInCIsTheDrillsNote", WrittenRow(0, "C4", 0, true, 500, 0), NoteKey(15)},
        KeyCase{"GrandStaffUnderAKeyIsTheSameNote", WrittenRow(0, "C4", 1, true, 500, 0),
                NoteKey(15)},
        KeyCase{"TrebleC4IsNotGrandC4", WrittenRow(1, "C4", 0, true, 500, 0), NoteKey(1, "C4")},
        KeyCase{"AltoC4IsNotTrebleC4", WrittenRow(3, "C4", 0, false, 500, 0), NoteKey(3, "C4")},
        KeyCase{"FSharp4", WrittenRow(0, "F#4", 2, true, 500, 0), NoteKey(0, "F#4")},
        KeyCase{"GFlat4IsNotFSharp4", WrittenRow(0, "Gb4", -6, false, 500, 0), NoteKey(0, "Gb4")},
        KeyCase{"AltoFSharp4", WrittenRow(3, "F#4", 0, true, 500, 0), NoteKey(3, "F#4")},
        KeyCase{"AbsentCountsForNothing",
                [] {
                    RecordRow row = WrittenRow(3, "C4", 0, false, -1, 0);
                    row.absent = true;
                    return row;
                }(),
                NoteKey()},
        KeyCase{"OldRowOfNoNoteCountsForNothing", OldRow(0, true, 500, 0), NoteKey()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrittenStats, EachSpellingHasItsOwnWeightAndTheDrillsNotesKeepTheirs) {
    NoteStats stats;
    for (int i = 0; i < 4; ++i) {
        practice::AddToStats(stats, WrittenRow(0, "F#4", 2, true, 400, i));
        practice::AddToStats(stats, WrittenRow(0, "Gb4", -6, false, 3000, i));
    }
    practice::AddToStats(stats, OldRow(12, true, 1000, 10));
    practice::AddToStats(stats, DrillRow(12, false, 3000, 11));
    EXPECT_DOUBLE_EQ(stats.Weight(NoteKey(0, "F#4")), 1.0 + 0.2);
    EXPECT_DOUBLE_EQ(stats.Weight(NoteKey(0, "Gb4")), 1.0 + 3.0 + 1.5);
    EXPECT_DOUBLE_EQ(stats.Weight(NoteKey(3, "F#4")), 2.0) << "never shown on the alto clef";
    // Note 12 (4F): the old row and the new one are one note.
    EXPECT_EQ(stats.Shown(12), 2);
    EXPECT_DOUBLE_EQ(stats.Weight(12), 1.0 + 1.5 + 1.0);
    const std::vector<NoteKey> among = {NoteKey(0, "F#4"), NoteKey(12), NoteKey(0, "Gb4"),
                                        NoteKey(3, "F#4")};
    EXPECT_EQ(practice::WeakestNotes(stats, among, 3),
              (std::vector<NoteKey>{NoteKey(0, "Gb4"), NoteKey(12), NoteKey(0, "F#4")}));
    EXPECT_EQ(practice::WeakestNotes(stats, practice::DrillNotes(), 3),
              std::vector<NoteKey>{NoteKey(12)})
        << "the drill's own notes leave the sharps and flats out";
}

class WrittenRecent : public ::testing::TestWithParam<bool> {
protected:
    QString Path() const { return dir.path() + "/Solvaret/record.sqlite"; }
    QTemporaryDir dir;
};

// The rows as the program writes them.
void AddRows(const QString& path, const std::vector<RecordRow>& rows) {
    practice::Record record;
    ASSERT_TRUE(record.Open(path)) << record.Error().toStdString();
    for (const RecordRow& row : rows) {
        ASSERT_EQ(record.Add(row), practice::Record::Added::Written);
    }
    record.Close();
}

// A record of the first schema (or one made by today's program) with old rows of notes 15
// and 12, then the drill's and standard notation's rows: C4 on the grand staff and on the
// alto clef, F#4 and Gb4, absent rows among them.
TEST_P(WrittenRecent, GiveTheLast20RowsOfEachWrittenNote) {
    const bool firstSchema = GetParam();
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Solvaret"));
    int second = 0;
    std::vector<RecordRow> old;
    for (int i = 0; i < 30; ++i) {
        old.push_back(OldRow(i % 3 == 0 ? 12 : 15, i % 4 != 0, 500 + 37 * i, second++));
    }
    if (firstSchema) {
        practice_test::WithConnection(Path(), [&](QSqlDatabase& db) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec("CREATE TABLE answers (id INTEGER PRIMARY KEY, time_utc TEXT "
                                   "NOT NULL, note INTEGER NOT NULL, range INTEGER NOT NULL, "
                                   "input TEXT NOT NULL, answer TEXT NOT NULL, right INTEGER NOT "
                                   "NULL, ms INTEGER)"));
            query.prepare("INSERT INTO answers (time_utc, note, range, input, answer, right, ms) "
                          "VALUES (?, ?, 29, 'letter', 'C', ?, ?)");
            for (const RecordRow& row : old) {
                query.addBindValue(row.timeUtc.toString(Qt::ISODateWithMs));
                query.addBindValue(row.note);
                query.addBindValue(row.right ? 1 : 0);
                query.addBindValue(row.ms);
                ASSERT_TRUE(query.exec());
            }
            ASSERT_TRUE(query.exec("PRAGMA user_version=1"));
        });
    } else {
        ASSERT_NO_FATAL_FAILURE(AddRows(Path(), old)); // with no spelling, as they were kept
    }
    std::vector<RecordRow> rows;
    for (int i = 0; i < 40; ++i) {
        RecordRow row = i % 5 == 0   ? DrillRow(15, i % 2 == 0, 900 + i, second++)
                        : i % 5 == 1 ? WrittenRow(3, "C4", 0, i % 3 == 0, 700 + i, second++)
                        : i % 5 == 2 ? WrittenRow(0, "C4", 2, i % 3 != 0, 1200 + i, second++)
                        : i % 5 == 3 ? WrittenRow(0, "F#4", 2, true, 400 + i, second++)
                                     : WrittenRow(0, "Gb4", -3, false, 2500 + i, second++);
        row.absent = i % 7 == 0;
        rows.push_back(row);
    }
    ASSERT_NO_FATAL_FAILURE(AddRows(Path(), rows)); // migrates the first schema's file

    practice::Record record;
    ASSERT_TRUE(record.Open(Path())) << record.Error().toStdString();
    const std::vector<RecordRow> all = record.All();
    ASSERT_EQ(all.size(), old.size() + rows.size()) << "every row kept";
    // What every row gives: the last 20 rows not absent of each written note.
    std::map<NoteKey, std::vector<QDateTime>> expected, recent;
    for (const RecordRow& row : all) {
        if (!row.absent) {
            auto& times = expected[practice::NoteKeyOf(row)];
            times.push_back(row.timeUtc);
            if (times.size() > practice::kRecentShowings) {
                times.erase(times.begin());
            }
        }
    }
    for (const RecordRow& row : record.Recent()) {
        EXPECT_FALSE(row.absent);
        recent[practice::NoteKeyOf(row)].push_back(row.timeUtc);
    }
    EXPECT_EQ(recent, expected);
    ASSERT_EQ(expected.size(), 5u) << "C4 grand (old, drill and notation), 4F, alto C4, F#4, Gb4";
    EXPECT_EQ(expected[NoteKey(15)].size(), practice::kRecentShowings);
    EXPECT_EQ(expected[NoteKey(15)].front(), old[20].timeUtc) << "old rows among the last 20";

    NoteStats fromRecent, fromAll;
    practice::AddToStats(fromRecent, record.Recent());
    practice::AddToStats(fromAll, all);
    for (const auto& [key, times] : expected) {
        SCOPED_TRACE(key.spelling);
        EXPECT_EQ(fromRecent.Shown(key), int(times.size()));
        EXPECT_EQ(fromRecent.Weight(key), fromAll.Weight(key));
    }
    EXPECT_NE(fromAll.Weight(NoteKey(0, "F#4")), fromAll.Weight(NoteKey(0, "Gb4")));
    EXPECT_NE(fromAll.Weight(NoteKey(15)), fromAll.Weight(NoteKey(3, "C4")));
    record.Close();
    practice_test::WithConnection(Path(), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                               "name = 'answers_by_written'"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Records, WrittenRecent, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "FirstSchema" : "Today");
                         });

} // namespace
