// The CSV export: local times with their offset, each note's name and MIDI
// key as the drill shows them, the absent mark, the note as written after the
// drill's own columns (old rows as the naturals they were); the proposed name in the
// Documents folder and ".csv" added; a FIFO or folder refused without being
// opened; a failed or cancelled export leaving the earlier file whole, also one cancelled from
// its progress dialog while its thread writes.
#include "FileSizeLimit.h"
#include "MadeRows.h"
#include "PracticeFixture.h"

#include "drill/NoteTable.h"
#include "practice/CsvExport.h"
#include "practice/RecordWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace practice_test {
namespace {

using practice::RecordRow;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The local time zone for as long as the object lives.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
        : m_before(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone() {
        if (m_had) {
            qputenv("TZ", m_before);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray m_before;
    bool m_had;
};

std::vector<RecordRow> ManyRows(int count) {
    std::vector<RecordRow> rows;
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        rows.push_back(MadeRow(1 + i % 29, i % 3 == 0, 500 + i, start.addSecs(i)));
    }
    return rows;
}

struct Zone {
    const char* zone;
    const char* time; // of 2026-12-01 09:30:15.250 UTC
};

TEST(CsvLine, CarriesTheLocalTimeWithItsOffset) {
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30, 15, 250), Qt::UTC);
    const RecordRow row = MadeRow(15, true, 840, when);
    for (const Zone& zone : {Zone{"UTC", "2026-12-01T09:30:15.250+00:00"},
                             Zone{"Asia/Tokyo", "2026-12-01T18:30:15.250+09:00"},
                             Zone{"America/St_Johns", "2026-12-01T06:00:15.250-03:30"}}) {
        TimeZone local(zone.zone);
        const QStringList fields = practice::CsvLine(row).split(u',');
        ASSERT_EQ(fields.size(), 13);
        EXPECT_EQ(fields[0], zone.time) << zone.zone;
        EXPECT_EQ(QDateTime::fromString(fields[0], Qt::ISODateWithMs), when) << zone.zone;
    }
}

TEST(CsvLine, NamesEachNoteAsTheDrillDoesWithItsMidiKey) {
    static const char kLetters[] = "CDEFGAB";
    static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    for (int note = 1; note <= 29; ++note) {
        const char* label = g_noteTable[note - 1].label; // "6C　ド": octave, letter, syllable
        const int octave = label[0] - '0';
        const int letter = int(std::string_view(kLetters).find(label[1]));
        RecordRow row = MadeRow(note, false, -1, QDateTime::currentDateTimeUtc());
        row.absent = note % 2 == 0;
        const QStringList fields = practice::CsvLine(row).split(u',');
        ASSERT_EQ(fields.size(), 13);
        EXPECT_EQ(fields[1], QString::fromLatin1(label, 2)) << "note " << note;
        EXPECT_EQ(fields[2].toInt(), 12 * (octave + 1) + kSemitones[letter]) << "note " << note;
        EXPECT_EQ(fields[3], "none");
        EXPECT_EQ(fields[6], "") << "no time without an answer";
        EXPECT_EQ(fields[7], row.absent ? "1" : "0");
    }
}

// The columns by name, from the header line.
int Column(const char* name) {
    return int(practice::CsvHeader().split(u',').indexOf(QString::fromLatin1(name)));
}

TEST(CsvHeader, KeepsTheDrillsColumnsAndAddsTheWrittenNoteAfterThem) {
    EXPECT_EQ(
        practice::CsvHeader(),
        "time,note,midi,input,answer,right,ms,absent,range,pitch,spelling,clef,key_signature");
}

// A row of the record as it was kept, and the written columns it exports.
struct WrittenCase {
    const char* what;
    int note; // the drill's number, 0 for a note not among its 29
    int pitch;
    const char* spelling; // "" for a row kept without its written note
    int clef;
    int key;
    // Exported: note, midi, pitch, spelling, clef, key_signature.
    const char* noteName;
    int midi;
    const char* spelled;
    int exportedClef;
    int exportedKey;
};

const WrittenCase kWritten[] = {
    {"a row kept before the written note", 15, 0, "", 0, 0, "4C", 60, "C4", 0, 0},
    {"an old row of the upper staff", 2, 0, "", 0, 0, "5B", 83, "B5", 0, 0},
    {"a sharp in the treble clef", 0, 66, "F#4", 1, 2, "", 66, "F#4", 1, 2},
    {"a flat in the bass clef", 0, 58, "Bb3", 2, -2, "", 58, "Bb3", 2, -2},
    {"a natural in the alto clef", 15, 60, "C4", 3, -3, "4C", 60, "C4", 3, -3},
    {"C flat in the tenor clef sounds as B", 0, 59, "Cb4", 4, -7, "", 59, "Cb4", 4, -7},
};

TEST(CsvLine, WritesTheNoteAsWrittenAndTheKeyThatSounded) {
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    for (const WrittenCase& c : kWritten) {
        RecordRow row = MadeRow(c.note, true, 700, when);
        row.answer = QStringLiteral("4F#");
        row.input = QStringLiteral("midi");
        row.pitch = c.pitch;
        row.spelling = QString::fromLatin1(c.spelling);
        row.clef = c.clef;
        row.keySignature = c.key;
        const QStringList fields = practice::CsvLine(row).split(u',');
        ASSERT_EQ(fields.size(), 13) << c.what;
        EXPECT_EQ(fields[Column("note")], c.noteName) << c.what;
        EXPECT_EQ(fields[Column("midi")], QString::number(c.midi)) << c.what;
        EXPECT_EQ(fields[Column("input")], "midi") << c.what;
        EXPECT_EQ(fields[Column("answer")], "4F#") << c.what;
        EXPECT_EQ(fields[Column("ms")], "700") << c.what;
        EXPECT_EQ(fields[Column("range")], "29") << c.what;
        EXPECT_EQ(fields[Column("pitch")], QString::number(c.midi)) << c.what;
        EXPECT_EQ(fields[Column("spelling")], c.spelled) << c.what;
        EXPECT_EQ(fields[Column("clef")], QString::number(c.exportedClef)) << c.what;
        EXPECT_EQ(fields[Column("key_signature")], QString::number(c.exportedKey)) << c.what;
    }
}

// Targets that are no regular file; a write that opened one would wait for a reader.
struct Target {
    const char* name;
    bool (*make)(const QString& path, const QString& fifo);
};

const Target kTargets[] = {
    {"fifo",
     [](const QString& path, const QString&) { return mkfifo(qPrintable(path), 0600) == 0; }},
    {"folder", [](const QString& path, const QString&) { return QDir().mkdir(path); }},
    {"link to a fifo",
     [](const QString& path, const QString& fifo) {
         return mkfifo(qPrintable(fifo), 0600) == 0 && QFile::link(fifo, path);
     }},
};

TEST(SaveCsv, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    for (const Target& target : kTargets) {
        QTemporaryDir dir;
        const QString path = dir.path() + "/export.csv";
        const QString fifo = dir.path() + "/pipe";
        ASSERT_TRUE(target.make(path, fifo)) << target.name;
        struct stat before {};
        ASSERT_EQ(lstat(qPrintable(path), &before), 0);
        auto saving =
            std::async(std::launch::async, [&] { return practice::SaveCsv(path, ManyRows(3)); });
        if (saving.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let a writer that opened it go, so that the test ends and fails.
            const QString opened = target.name == std::string_view("fifo") ? path : fifo;
            close(open(qPrintable(opened), O_RDONLY | O_NONBLOCK));
            FAIL() << target.name << ": the export waited in open()";
        }
        const practice::CsvOutcome outcome = saving.get();
        EXPECT_FALSE(outcome.written) << target.name;
        EXPECT_FALSE(outcome.error.isEmpty()) << target.name;
        struct stat after {};
        ASSERT_EQ(lstat(qPrintable(path), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << target.name << ": still there, not replaced";
        EXPECT_EQ(after.st_mode, before.st_mode) << target.name;
    }
}

TEST(SaveCsv, AFailedOrCancelledExportLeavesTheEarlierFileWhole) {
    const std::vector<RecordRow> rows = ManyRows(5000);
    for (const bool cancel : {true, false}) {
        QTemporaryDir dir;
        const QString path = dir.path() + "/export.csv";
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export\n");
        }
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        practice::CsvOutcome outcome;
        if (cancel) {
            outcome = practice::SaveCsv(path, rows, [&](std::size_t done, std::size_t total) {
                calls.emplace_back(done, total);
                return calls.size() < 2;
            });
            EXPECT_TRUE(outcome.cancelled);
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0], std::make_pair(std::size_t(1000), rows.size()));
            EXPECT_EQ(calls[1], std::make_pair(std::size_t(2000), rows.size()));
        } else {
            FileSizeLimit limit(64 * 1024); // the CSV of 5000 rows is larger
            ASSERT_TRUE(limit.IsSet());
            outcome = practice::SaveCsv(path, rows);
            EXPECT_FALSE(outcome.cancelled);
            EXPECT_FALSE(outcome.error.isEmpty());
        }
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(ReadAll(path), "earlier export\n") << (cancel ? "cancelled" : "failed");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.csv"})
            << "no temporary file left";
    }
    // And a whole export replaces it.
    QTemporaryDir dir;
    const QString path = dir.path() + "/export.csv";
    ASSERT_TRUE(practice::SaveCsv(path, rows).written);
    EXPECT_EQ(QString::fromUtf8(ReadAll(path)).split(u'\n', Qt::SkipEmptyParts).size(), 5001);
}

class CsvExportWindowTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        // The user's Documents folder, as the desktop names it.
        m_documents = m_data.path() + "/Dokumente";
        ASSERT_TRUE(QDir().mkpath(m_documents));
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents.toLocal8Bit() + "\"\n");
        dirs.close();
        {
            practice::Record record;
            ASSERT_TRUE(record.Open(RecordPath()));
            ASSERT_EQ(record.Add(MadeRow(3, true, 900, QDateTime::currentDateTimeUtc())),
                      practice::Record::Added::Written);
        }
        ActivateWith(100000, 0);
        view->OnPracticeRecord();
        m_window = Mode()->Window();
        ASSERT_NE(m_window, nullptr);
    }
    QString m_documents;
    practice::RecordWindow* m_window = nullptr;
};

TEST_F(CsvExportWindowTest, TheDialogProposesTodaysNameInDocumentsAndAddsCsv) {
    const QString chosen = m_data.path() + "/mine"; // typed without an extension
    QString proposed;
    modals.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    m_window->ExportButton()->click();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return QFile::exists(chosen + ".csv"); }, 5000));
    EXPECT_EQ(proposed, m_documents + "/solvaret-record-" +
                            QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    EXPECT_FALSE(QFile::exists(chosen));
    const QStringList lines =
        QString::fromUtf8(ReadAll(chosen + ".csv")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(",5A,81,")) << lines[1].toStdString(); // note 3
    EXPECT_TRUE(modals.Boxes().empty());
}

// Exports of the record through the window's button, its rows written on a thread of their
// own: one cancelled from its progress dialog while the thread waits after its first 1000 rows,
// one let through.
TEST_F(CsvExportWindowTest, ExportsTheWrittenNoteOfEachRowKeptAndOldRowsAsTheirNaturals) {
    // A row of the first schema (no written note), then rows of standard notation.
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    ASSERT_NO_FATAL_FAILURE(InsertRows(RecordPath(), {MadeRow(28, false, 1200, start)}));
    for (int i = 2; i < int(std::size(kWritten)); ++i) {
        const WrittenCase& c = kWritten[i];
        RecordRow row = MadeRow(c.note, true, 600, start.addSecs(i));
        row.pitch = c.pitch;
        row.spelling = QString::fromLatin1(c.spelling);
        row.clef = c.clef;
        row.keySignature = c.key;
        ASSERT_EQ(Mode()->GetRecord().Add(row), practice::Record::Added::Written) << c.what;
    }
    const QString path = m_data.path() + "/written.csv";
    modals.ThenChooseFile(path);
    m_window->ExportButton()->click();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return QFile::exists(path); }, 5000));
    const QStringList lines = QString::fromUtf8(ReadAll(path)).split(u'\n', Qt::SkipEmptyParts);
    // The header, the fixture's row, the old row and the written ones.
    ASSERT_EQ(lines.size(), 3 + int(std::size(kWritten)) - 2);
    EXPECT_EQ(lines[0], practice::CsvHeader());
    // The fixture's row (note 3, 5A) and the old row (note 28, 2D) as their naturals.
    QStringList expected = {",5A,81,letter,C,1,900,0,29,81,A5,0,0",
                            ",2D,38,letter,C,0,1200,0,29,38,D2,0,0"};
    for (int i = 2; i < int(std::size(kWritten)); ++i) {
        const WrittenCase& c = kWritten[i];
        expected << QStringLiteral(",%1,%2,letter,C,1,600,0,29,%2,%3,%4,%5")
                        .arg(c.noteName)
                        .arg(c.midi)
                        .arg(c.spelled)
                        .arg(c.exportedClef)
                        .arg(c.exportedKey);
    }
    for (int i = 0; i < int(expected.size()); ++i) {
        const QString& line = lines[i + 1];
        EXPECT_EQ(line.mid(line.indexOf(u',')), expected[i]) << line.toStdString();
    }
}

TEST_F(CsvExportWindowTest, ACancelledExportLeavesTheEarlierFileWholeAndAWholeOneWritesEveryRow) {
    ASSERT_NO_FATAL_FAILURE(InsertRows(RecordPath(), ManyRows(4999))); // 5000 with the fixture's
    const QString path = m_data.path() + "/export.csv";
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\n");
    }
    std::atomic<bool> waiting{false};
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    std::vector<std::size_t> steps;
    practice::SetCsvStepHook([&, released](std::size_t done) {
        steps.push_back(done);
        if (done == 1000) {
            waiting = true;
            released.wait();
        }
    });
    const auto choose = [&] {
        modals.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        modals.Then([](QWidget* modal) { // it exists already: replace it
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Yes)->click();
        });
    };
    choose();
    m_window->ExportButton()->click();
    const bool reached = testing_support::PumpUntil([&] { return waiting.load(); }, 10000);
    practice::CsvExportJob* job = m_window->Exporting();
    QProgressDialog* progress = job != nullptr ? job->Dialog() : nullptr;
    QPushButton* cancel = progress != nullptr ? progress->findChild<QPushButton*>() : nullptr;
    if (cancel != nullptr) {
        EXPECT_EQ(cancel->text(), QString::fromUtf8(u8"中止"));
        cancel->click();
    }
    go.set_value();
    ASSERT_TRUE(reached) << "the export reached its first 1000 rows";
    ASSERT_NE(cancel, nullptr) << "a progress dialog with its button";
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !job->Running(); }, 10000));
    EXPECT_EQ(ReadAll(path), "earlier export\n");
    EXPECT_EQ(QDir(m_data.path()).entryList({"export*"}, QDir::Files), QStringList{"export.csv"})
        << "no temporary file left";
    EXPECT_EQ(steps, std::vector<std::size_t>{1000});
    EXPECT_EQ(modals.Boxes().size(), 1u) << "the question to replace it, no message after a cancel";
    // Let through, it replaces the file with every row.
    practice::SetCsvStepHook([&](std::size_t done) { steps.push_back(done); });
    steps.clear();
    modals.Clear();
    choose();
    m_window->ExportButton()->click();
    job = m_window->Exporting();
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return job != nullptr && !job->Running(); }, 20000));
    practice::SetCsvStepHook({});
    EXPECT_EQ(steps, (std::vector<std::size_t>{1000, 2000, 3000, 4000, 5000}));
    const QStringList lines = QString::fromUtf8(ReadAll(path)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5001);
    EXPECT_TRUE(lines[1].contains(",5A,81,")) << "the fixture's row first";
    EXPECT_EQ(job->Dialog(), nullptr) << "the progress dialog is gone";
}

TEST_F(CsvExportWindowTest, AFifoChosenAndAgreedToReplaceIsRefusedWithAMessage) {
    const QString fifo = m_data.path() + "/pipe.csv";
    ASSERT_EQ(mkfifo(qPrintable(fifo), 0600), 0);
    // Opens the FIFO for reading if the export still waits after a while, so
    // that a faulty export ends and the test fails instead of hanging.
    std::promise<void> done;
    auto release = std::async(std::launch::async, [&, finished = done.get_future()] {
        if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            close(open(qPrintable(fifo), O_RDONLY | O_NONBLOCK));
        }
    });
    modals.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(fifo);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    modals.Then([](QWidget* modal) { // "already exists: replace it?" — yes
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    m_window->ExportButton()->click();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return modals.Boxes().size() >= 2; }, 15000));
    done.set_value();
    const QString text = modals.Boxes().back().text;
    EXPECT_TRUE(text.contains(fifo)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(u8"ファイルではないもの"))) << text.toStdString();
    struct stat info {};
    ASSERT_EQ(lstat(qPrintable(fifo), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is left as it was";
}

} // namespace
} // namespace practice_test
