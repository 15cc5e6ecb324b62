// Answer mode with a long record: the real program in a private desktop (Xvfb, openbox,
// PulseAudio null sink), once with a record of 1 000 000 made-up rows and once with an empty
// one, each in a data folder of its own (XDG_DATA_HOME). Figures: exec to the first note on
// screen; the record window from its menu key to its staff on screen; a letter key to the label
// (○) with the record window closed and open; resident memory after start and with the window
// open; the CSV export of the record: its wall time, and the letter key to the label while it
// runs, which shows whether the program stays free. The record window pauses answer mode when
// it becomes active; back in the drill window one key resumes it, as a learner's would.
//
//     long_record_bench [rows]     (default 1000000)
#include "AnswerScreen.h"
#include "DesktopSession.h"
#include "Process.h"
#include "ProcessStats.h"
#include "Solvaret.h"
#include "XWindow.h"

#include "practice/Record.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;
using bench::Median;
using bench::Ms;

// A record of `rows` made-up answers: about 1000 a day up to today, in sessions of 100
// answers 4 s apart, the share right and the times drifting, every 50th row absent. Written in
// one transaction through a connection of the benchmark's own, after the program's own record
// code has made the file and its table.
void MakeRecord(const fs::path& data, int rows) {
    const QString path = QString::fromStdString((data / "Solvaret/record.sqlite").string());
    {
        practice::Record record;
        if (!record.Open(path)) {
            throw std::runtime_error("cannot make the record: " + record.Error().toStdString());
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench");
        db.setDatabaseName(path);
        if (!db.open() || !db.transaction()) {
            throw std::runtime_error("cannot open the record");
        }
        QSqlQuery query(db);
        query.prepare("INSERT INTO answers (time_utc, note, range, input, answer, right, ms, "
                      "absent) VALUES (?, ?, 29, ?, ?, ?, ?, ?)");
        const int perDay = 1000;
        const QDateTime today = QDateTime(QDate::currentDate(), QTime(18, 0)).toUTC();
        std::uint32_t random = 7;
        for (int i = 0; i < rows; ++i) {
            random = random * 1664525u + 1013904223u;
            const int day = (rows - 1 - i) / perDay;
            const int inDay = i % perDay;
            const QDateTime when =
                today.addDays(-day).addSecs(-3 * 3600 + (inDay / 100) * 3600 + (inDay % 100) * 4);
            const bool answered = (random >> 8) % 10 != 0;
            const bool absent = i % 50 == 0;
            query.addBindValue(when.toString(Qt::ISODateWithMs));
            query.addBindValue(1 + int((random >> 12) % 29));
            query.addBindValue(answered && !absent ? "letter" : "none");
            query.addBindValue(answered && !absent ? "C" : "");
            query.addBindValue(answered && !absent && (random >> 20) % 4 != 0 ? 1 : 0);
            query.addBindValue(answered && !absent ? QVariant(400 + int((random >> 4) % 3000))
                                                   : QVariant());
            query.addBindValue(absent ? 1 : 0);
            if (!query.exec()) {
                throw std::runtime_error("cannot write the record");
            }
        }
        if (!db.commit()) {
            throw std::runtime_error("cannot commit the record");
        }
    }
    QSqlDatabase::removeDatabase("bench");
}

struct Run {
    double firstNoteMs = -1;
    double windowMs = -1;
    std::vector<double> closed, open, exporting;
    long rssStartKiB = -1, rssWindowKiB = -1;
    double exportMs = -1;
    int exportResumes = 0; // the keys that resumed a paused session during the export
};

class Bench {
public:
    Bench() : m_screen(m_desktop.Display(), {0, 0, 1024, 768}) {
        e2e::WriteSettings(
            m_desktop,
            {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 2500, .answerMode = 1});
    }
    const e2e::DesktopSession& Desktop() const { return m_desktop; }
    fs::path Data(const char* kind) const { return m_desktop.Dir() / kind; }

    e2e::Process Launch(const fs::path& data) {
        e2e::Environment env = m_desktop.Env();
        env.Set("XDG_DATA_HOME", data.string());
        return e2e::Process({e2e::SolvaretProgram()}, env,
                            {.cwd = e2e::BuildDir(),
                             .outputPath = (m_desktop.Dir() / "solvaret.out").string(),
                             .errorPath = (m_desktop.Dir() / "solvaret.err").string()});
    }

    // Exec to the first note on screen.
    double StartUp(const fs::path& data) {
        const auto t0 = Clock::now();
        e2e::Process app = Launch(data);
        while (Clock::now() - t0 < 20s) {
            const e2e::Image shot = m_screen.Grab();
            const auto origin = e2e::FindViewOrigin(shot);
            if (origin && e2e::NoteShown(shot, *origin)) {
                const double ms = Ms(Clock::now() - t0);
                app.Stop();
                return ms;
            }
            std::this_thread::sleep_for(2ms);
        }
        throw std::runtime_error("no first note on screen");
    }

    // One run with every figure but the start-up's.
    Run Measure(const fs::path& data, int rounds, bool exportCsv) {
        Run run;
        e2e::Process app = Launch(data);
        auto drill = e2e::XWindow::WaitForWindowOf(m_desktop, app.Pid(), 20s);
        if (!drill) {
            throw std::runtime_error("the program's window did not appear");
        }
        drill->Xdotool({"windowactivate", "--sync", "%w"});
        bench::ClientGrab grab(m_desktop.Display(), drill->GetGeometry());
        Answer(grab, 2, nullptr); // the first notes after start
        std::this_thread::sleep_for(1s);
        run.rssStartKiB = reliability::RssKiB(app.Pid());
        Answer(grab, rounds, &run.closed);
        // The record window: from its menu key to its staff on screen.
        if (!bench::WaitForWaitingNote(grab, 6s)) {
            throw std::runtime_error("no note waited");
        }
        const auto t0 = Clock::now();
        drill->Xdotool({"key", "alt+f", "r"});
        const std::optional<e2e::Geometry> where = m_recordWhere;
        while (where && Clock::now() - t0 < 20s) {
            if (StaffShown(bench::ClientGrab(m_desktop.Display(), *where).Grab())) {
                run.windowMs = Ms(Clock::now() - t0);
                break;
            }
            std::this_thread::sleep_for(2ms);
        }
        std::this_thread::sleep_for(3s); // its plot read in
        run.rssWindowKiB = reliability::RssKiB(app.Pid());
        const auto record = e2e::XWindow::WaitForCaptioned(
            m_desktop, app.Pid(), reinterpret_cast<const char*>(u8"練習の記録"), 5s);
        drill->Xdotool({"windowactivate", "--sync", "%w"});
        Answer(grab, rounds, &run.open);
        if (exportCsv && record && where) {
            run.exportMs =
                Export(app.Pid(), *drill, *record, grab, run.exporting, run.exportResumes);
        }
        app.Stop();
        return run;
    }

private:
    void Answer(const bench::ClientGrab& grab, int rounds, std::vector<double>* times) {
        for (int i = 0; i < rounds; ++i) {
            bench::ResumeIfPaused(grab); // the record window had the focus
            const std::optional<double> ms = bench::AnswerByLetter(grab);
            if (!ms) {
                throw std::runtime_error("no label after the letter key");
            }
            if (times != nullptr) {
                times->push_back(*ms);
            }
        }
    }

public:
    // Where the record window's client area lies once it is open, from a run of its own: the
    // place is the same in every run (beside the drill window, or where the last run left it),
    // so that the timed runs can poll the screen there.
    void FindRecordWindow(const fs::path& data) {
        e2e::Process app = Launch(data);
        auto drill = e2e::XWindow::WaitForWindowOf(m_desktop, app.Pid(), 20s);
        if (!drill) {
            throw std::runtime_error("the program's window did not appear");
        }
        drill->Xdotool({"windowactivate", "--sync", "%w"});
        drill->Xdotool({"key", "alt+f", "r"});
        const auto window = e2e::XWindow::WaitForCaptioned(
            m_desktop, app.Pid(), reinterpret_cast<const char*>(u8"練習の記録"), 20s);
        if (!window) {
            throw std::runtime_error("no record window");
        }
        std::this_thread::sleep_for(1s); // placed again once framed
        m_recordWhere = window->GetGeometry();
        m_exportAt = ExportButton(bench::ClientGrab(m_desktop.Display(), *m_recordWhere).Grab());
        if (!m_exportAt) {
            throw std::runtime_error("no export button in the record window");
        }
        app.Stop();
    }

private:
    // The export button's middle: the only control that reaches the window's right margin,
    // its right edge a grey border at least 12 rows tall within the last 30 columns.
    static std::optional<e2e::Point> ExportButton(const e2e::Image& shot) {
        for (int x = shot.width - 1; x >= std::max(shot.width - 30, 0); --x) {
            int run = 0;
            for (int y = 0; y < shot.height; ++y) {
                const int luma = shot.Luma(x, y);
                run = luma > 140 && luma < 200 ? run + 1 : 0;
                if (run >= 12 && !(shot.Luma(x, y + 1) > 140 && shot.Luma(x, y + 1) < 200)) {
                    return e2e::Point{x - 40, y - run / 2};
                }
            }
        }
        return std::nullopt;
    }

    // The staff on screen: most of the window light, and at least ten rows dark across most
    // of its width.
    static bool StaffShown(const e2e::Image& shot) {
        int lines = 0;
        long light = 0;
        for (int y = 0; y < shot.height; ++y) {
            int dark = 0;
            for (int x = 0; x < shot.width; ++x) {
                dark += shot.Dark(x, y) ? 1 : 0;
                light += shot.Luma(x, y) > 200 ? 1 : 0;
            }
            lines += dark > shot.width * 6 / 10 && dark < shot.width ? 1 : 0;
        }
        return lines >= 10 && light > long(shot.width) * shot.height / 2;
    }

    // Clicks the export button, names the file in the file dialog, and answers notes in the
    // drill window until the file is there, counting the keys that resumed the session. Its
    // wall time from the file dialog's Enter.
    double Export(pid_t pid, const e2e::XWindow& drill, const e2e::XWindow& record,
                  const bench::ClientGrab& grab, std::vector<double>& answers, int& resumes) {
        const fs::path file = m_desktop.Dir() / ("export-" + std::to_string(++m_exports) + ".csv");
        record.Xdotool({"windowactivate", "--sync", "%w"});
        record.Xdotool({"mousemove", "--window", "%w", std::to_string(m_exportAt->x),
                        std::to_string(m_exportAt->y), "click", "1"});
        const auto dialog = e2e::XWindow::WaitForCaptioned(
            m_desktop, pid, reinterpret_cast<const char*>(u8"CSVに書き出す..."), 10s);
        if (!dialog) {
            throw std::runtime_error("no file dialog for the export");
        }
        dialog->Xdotool({"windowactivate", "--sync", "%w"});
        dialog->Xdotool({"key", "ctrl+a"});
        dialog->Xdotool({"type", file.string()});
        std::atomic<double> doneMs{-1};
        const auto t0 = Clock::now();
        dialog->Xdotool({"key", "Return"});
        std::thread watch([&] { // the file appears when complete (written aside, then renamed)
            while (!fs::exists(file) && Clock::now() - t0 < 120s) {
                std::this_thread::sleep_for(2ms);
            }
            doneMs = Ms(Clock::now() - t0);
        });
        std::this_thread::sleep_for(600ms); // the progress dialog shows after 300 ms
        while (doneMs < 0) {
            // The file dialog gives the focus back to the record window when it closes, and the
            // progress dialog takes it when it shows: the keys go to the drill window again.
            drill.Xdotool({"windowactivate", "--sync", "%w"});
            // The click on the record window paused the session, and a dialog that takes the
            // focus would again: one key resumes it, as a learner's would.
            resumes += bench::ResumeIfPaused(grab) && doneMs < 0 ? 1 : 0;
            const std::optional<double> ms = bench::AnswerByLetter(grab);
            if (ms && doneMs < 0) {
                answers.push_back(*ms);
            }
        }
        watch.join();
        if (!fs::exists(file)) {
            throw std::runtime_error("the export wrote no file");
        }
        return doneMs;
    }

    e2e::DesktopSession m_desktop;
    bench::ClientGrab m_screen;
    std::optional<e2e::Geometry> m_recordWhere;
    std::optional<e2e::Point> m_exportAt;
    int m_exports = 0;
};

double MiB(long kib) {
    return double(kib) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QCoreApplication qt(argc, argv);
    try {
        Bench bench;
        const fs::path full = bench.Data("long-data"), empty = bench.Data("empty-data");
        fs::create_directories(empty);
        const auto made = Clock::now();
        MakeRecord(full, rows);
        const double makeMs = Ms(Clock::now() - made);
        // Start-up: one uncounted start of each, then 5 rounds, the order swapped each round.
        bench.StartUp(full);
        bench.StartUp(empty);
        std::vector<double> fullStart, emptyStart;
        for (int round = 0; round < 5; ++round) {
            const bool fullFirst = round % 2 == 0;
            (fullFirst ? fullStart : emptyStart).push_back(bench.StartUp(fullFirst ? full : empty));
            (fullFirst ? emptyStart : fullStart).push_back(bench.StartUp(fullFirst ? empty : full));
        }
        bench.FindRecordWindow(empty);
        const Run e = bench.Measure(empty, 15, true);
        const Run f = bench.Measure(full, 15, true);
        std::printf("long-record: %d rows (written in %.1f s) vs an empty record\n", rows,
                    makeMs / 1000.0);
        std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "long", "empty", "ratio", "goal");
        bench::PrintRow("start-up: exec to first note", Median(fullStart), Median(emptyStart), "ms",
                        "<= empty + 100 ms");
        bench::PrintRow("record window: key to its staff", f.windowMs, e.windowMs, "ms",
                        "<= 300 ms");
        bench::PrintRow("letter key to label, window closed", Median(f.closed), Median(e.closed),
                        "ms", "(for information)");
        bench::PrintRow("letter key to label, window open", Median(f.open), Median(f.closed), "ms",
                        "<= 50 ms, closed + 10 ms");
        bench::PrintRow("resident memory after start", MiB(f.rssStartKiB), MiB(e.rssStartKiB),
                        "MiB", "<= empty + 30 MiB");
        bench::PrintRow("resident memory, window open", MiB(f.rssWindowKiB), MiB(e.rssWindowKiB),
                        "MiB", "<= empty + 30 MiB");
        bench::PrintRow("CSV export, wall time", f.exportMs, e.exportMs, "ms", "(for information)");
        bench::PrintRow("letter key to label during export, median", Median(f.exporting),
                        Median(f.closed), "ms", "<= 50 ms: the program is free");
        bench::PrintRow("letter key to label during export, worst", bench::Worst(f.exporting),
                        bench::Worst(f.closed), "ms", "(for information)");
        std::printf("  (%zu answers during the long export, after %d key(s) resuming the "
                    "paused session; medians of 15 answers each)\n",
                    f.exporting.size(), f.exportResumes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "long_record_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
