// A healthy record in trouble: two copies of the program writing at once,
// another process's exclusive lock or open transaction, a full disk, a
// file-size limit, a missing table or column. One table of cases, each with
// the rows counted before and after: nothing renamed aside, nothing lost,
// and the problem said once where there is one. A file that is no database
// is still put aside.
#include "FileSizeLimit.h"
#include "MadeRows.h"
#include "TestSupport.h"

#include "practice/Record.h"
#include "res/Resources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

namespace practice_test {
namespace {

using practice::Record;
using Added = practice::Record::Added;

struct Scene {
    QString folder;
    QString path;
    Record record;
    std::vector<QString> messages; // what the problem handler was given
    int added = 0;                 // rows the case added, from any process
    bool mounted = false;

    Scene(const QString& base) : folder(base + "/Solvaret"), path(folder + "/record.sqlite") {
        record.SetProblemHandler([this](const QString& text) { messages.push_back(text); });
    }
    void Pump() { testing_support::Pump(100); }
};

practice::RecordRow Row(int n) {
    return MadeRow(1 + n % 29, n % 2 == 0, n, QDateTime::currentDateTimeUtc());
}

// Rows in the file by a connection of the test's own; 0 when it has none.
int RowsIn(const QString& path) {
    if (!QFile::exists(path)) {
        return 0;
    }
    int rows = 0;
    WithConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (query.exec("SELECT count(*) FROM answers") && query.next()) {
            rows = query.value(0).toInt();
        }
    });
    return rows;
}

QStringList DamagedFiles(const QString& folder) {
    return QDir(folder).entryList({"record-damaged-*"}, QDir::Files);
}

void MakeRows(Scene& scene, int count) {
    Record record;
    ASSERT_TRUE(record.Open(scene.path)) << record.Error().toStdString();
    for (int n = 1; n <= count; ++n) {
        ASSERT_EQ(record.Add(Row(n)), Added::Written);
    }
}

void SqlInto(const QString& path, const QStringList& statements) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    WithConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
    });
}

// The record's folder on a small tmpfs of a mount namespace of this process's own.
bool MountSmallDisk(Scene& scene) {
    static const bool ownNamespace =
        unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownNamespace || !QDir().mkpath(scene.folder)) {
        return false;
    }
    scene.mounted =
        mount("tmpfs", scene.folder.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0;
    return scene.mounted;
}

QString Filler(const Scene& scene) {
    return scene.folder + "/filler";
}

// The disk filled to its last byte.
void Fill(const Scene& scene) {
    QFile filler(Filler(scene));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

// Another process on the record: a copy of the program, or one holding a lock.
struct Helper {
    QProcess process;
    explicit Helper(const QStringList& arguments) {
        process.start(QStringLiteral(RECORD_WRITER), arguments);
    }
    bool WaitFor(const QByteArray& line) {
        QByteArray out;
        while (!out.contains(line)) {
            if (!process.waitForReadyRead(15000)) {
                return false;
            }
            out += process.readAllStandardOutput();
        }
        return true;
    }
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

void AddPendingUnderLock(Scene& scene, Helper& holder, int count) {
    ASSERT_TRUE(scene.record.Open(scene.path)) << scene.record.Error().toStdString();
    EXPECT_TRUE(scene.record.RenamedTo().isEmpty());
    for (int n = 1; n <= count; ++n) {
        EXPECT_EQ(scene.record.Add(Row(n)), Added::Pending) << "row " << n;
    }
    EXPECT_EQ(scene.record.Pending(), std::size_t(count));
    holder.process.write("go\n");
    ASSERT_TRUE(holder.WaitFor("committed")) << "the other process's commit goes through";
    ASSERT_TRUE(holder.process.waitForFinished(15000));
    EXPECT_EQ(holder.process.exitCode(), 0);
    ASSERT_TRUE(scene.record.WaitWritten(15000)) << scene.record.Error().toStdString();
    scene.added += count;
}

void TwoCopiesAtOnce(Scene& scene) {
    constexpr int kRows = 40;
    for (int round = 0; round < 12; ++round) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile::remove(scene.path + suffix);
        }
        Helper first({scene.path, "rows", QString::number(kRows)});
        Helper second({scene.path, "rows", QString::number(kRows)});
        for (Helper* copy : {&first, &second}) {
            ASSERT_TRUE(copy->process.waitForFinished(30000));
            EXPECT_EQ(copy->process.exitCode(), 0)
                << "round " << round << ": " << copy->process.readAllStandardError().toStdString();
        }
        ASSERT_EQ(RowsIn(scene.path), 2 * kRows) << "round " << round;
        ASSERT_TRUE(DamagedFiles(scene.folder).isEmpty()) << "round " << round;
    }
    scene.added = 2 * kRows; // the last round's, from no record
}

void ExclusiveLock(Scene& scene) {
    Helper holder({scene.path, "lock", "exclusive"});
    ASSERT_TRUE(holder.WaitFor("locked"));
    AddPendingUnderLock(scene, holder, 10);
    scene.added += 2; // the holder's own
}

void OpenTransaction(Scene& scene) {
    Helper holder({scene.path, "lock", "transaction"});
    ASSERT_TRUE(holder.WaitFor("locked"));
    AddPendingUnderLock(scene, holder, 10);
    scene.added += 1;
}

void FullDiskAtStart(Scene& scene) {
    ASSERT_NO_FATAL_FAILURE(Fill(scene));
    ASSERT_TRUE(scene.record.Open(scene.path)) << scene.record.Error().toStdString();
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(scene.record.Add(Row(n)), Added::Pending);
    }
    scene.added = 10;
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !scene.messages.empty(); }, 5000));
    EXPECT_TRUE(scene.messages[0].contains(QString::fromUtf8(u8"ディスクに空きがない")))
        << scene.messages[0].toStdString();
    EXPECT_EQ(scene.record.Pending(), 10u) << "nothing written while the disk is full";
    ASSERT_TRUE(QFile::remove(Filler(scene)));
    ASSERT_TRUE(scene.record.WaitWritten(15000)) << scene.record.Error().toStdString();
    EXPECT_EQ(scene.record.Add(Row(11)), Added::Written) << "the record is free again";
    scene.added += 1;
}

void FileSizeLimited(Scene& scene) {
    ASSERT_TRUE(scene.record.Open(scene.path));
    FileSizeLimit limit(48 * 1024);
    ASSERT_TRUE(limit.IsSet());
    int pending = 0;
    for (int n = 1; n <= 30; ++n) {
        pending += scene.record.Add(Row(n)) == Added::Pending ? 1 : 0;
    }
    scene.added = 30;
    EXPECT_GT(pending, 0) << "the journal reached the limit";
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !scene.messages.empty(); }, 5000));
    limit.Lift();
    ASSERT_TRUE(scene.record.WaitWritten(15000)) << scene.record.Error().toStdString();
}

void AddWritten(Scene& scene) {
    ASSERT_TRUE(scene.record.Open(scene.path)) << scene.record.Error().toStdString();
    EXPECT_TRUE(scene.record.RenamedTo().isEmpty());
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(scene.record.Add(Row(n)), Added::Written) << scene.record.Error().toStdString();
    }
    scene.added = 5;
}

void NotADatabase(Scene& scene) {
    ASSERT_TRUE(scene.record.Open(scene.path));
    const QString aside = scene.record.RenamedTo();
    ASSERT_FALSE(aside.isEmpty());
    QFile file(aside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(5000, 'x')) << "the old file is kept as it was";
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(scene.record.Add(Row(n)), Added::Written);
    }
    scene.added = 5;
}

struct TroubleCase {
    const char* name;
    void (*arrange)(Scene&); // the record as the case finds it
    void (*run)(Scene&);     // what happens to it; adds to scene.added
    bool renamedAside;
    std::size_t messages;
};

const TroubleCase kCases[] = {
    {"TwoCopiesStartedTogether", [](Scene&) {}, TwoCopiesAtOnce, false, 0},
    {"ExclusiveLockOfAnotherProcess", [](Scene& s) { MakeRows(s, 5); }, ExclusiveLock, false, 0},
    {"WriteTransactionOfAnotherProcess", [](Scene& s) { MakeRows(s, 5); }, OpenTransaction, false,
     0},
    {"FullDiskAtStartThenSpaceFreed",
     [](Scene& s) {
         if (!MountSmallDisk(s)) {
             GTEST_SKIP() << "a private tmpfs needs root";
         }
         MakeRows(s, 5);
     },
     FullDiskAtStart, false, 1},
    {"FileSizeLimitThenLifted", [](Scene& s) { MakeRows(s, 5); }, FileSizeLimited, false, 1},
    {"MissingTable",
     [](Scene& s) {
         SqlInto(s.path, {"CREATE TABLE other (x INTEGER)", "PRAGMA user_version=2"});
     },
     AddWritten, false, 0},
    {"MissingColumns",
     [](Scene& s) {
         SqlInto(
             s.path,
             {"CREATE TABLE answers (id INTEGER PRIMARY KEY, time_utc TEXT NOT NULL, note "
              "INTEGER NOT NULL, range INTEGER NOT NULL, input TEXT NOT NULL, answer TEXT NOT "
              "NULL, right INTEGER NOT NULL)",
              "INSERT INTO answers VALUES (1, '2025-01-01T00:00:00.000Z', 3, 29, 'none', '', 0)",
              "INSERT INTO answers VALUES (2, '2025-01-01T00:00:02.000Z', 4, 29, 'none', '', 0)",
              "PRAGMA user_version=2"});
     },
     AddWritten, false, 0},
    {"NotADatabase",
     [](Scene& s) {
         ASSERT_TRUE(QDir().mkpath(s.folder));
         QFile file(s.path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray(5000, 'x'));
     },
     NotADatabase, true, 1},
};

void PrintTo(const TroubleCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordTrouble : public ::testing::TestWithParam<TroubleCase> {
protected:
    void SetUp() override {
        afx::SetResources(&SolvaretResources()); // the messages as the program has them
    }
    void TearDown() override {
        if (scene) {
            scene->record.Close();
            if (scene->mounted) {
                umount2(scene->folder.toLocal8Bit().constData(), MNT_DETACH);
            }
        }
    }
    QTemporaryDir dir;
    std::unique_ptr<Scene> scene;
};

TEST_P(RecordTrouble, NothingIsRenamedAsideAndNoRowIsLost) {
    const TroubleCase& c = GetParam();
    scene = std::make_unique<Scene>(dir.path());
    ASSERT_NO_FATAL_FAILURE(c.arrange(*scene));
    if (IsSkipped()) {
        return;
    }
    const int before = RowsIn(scene->path);
    ASSERT_NO_FATAL_FAILURE(c.run(*scene));
    scene->Pump();
    EXPECT_EQ(RowsIn(scene->path), before + scene->added);
    EXPECT_EQ(DamagedFiles(scene->folder).size(), c.renamedAside ? 1 : 0);
    EXPECT_EQ(scene->messages.size(), c.messages);
    for (const QString& message : scene->messages) {
        EXPECT_FALSE(message.contains(QString::fromUtf8(u8"パラメータ"))) << message.toStdString();
    }
    // The next start reads them all.
    scene->record.Close();
    Record again;
    ASSERT_TRUE(again.Open(scene->path));
    EXPECT_EQ(int(again.All().size()), before + scene->added);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordTrouble, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace practice_test
