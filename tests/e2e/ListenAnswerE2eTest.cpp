// Answer mode hearing the microphone in the real program, on a private PulseAudio and on a
// private PipeWire, each with a null sink "mic" whose monitor is the default source: a rendered
// piano note played into it answers the note shown, and the row says so; the program's own notes,
// played into the same sink as a loudspeaker beside the microphone would, never answer the next
// note.
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "MicrophoneSink.h"
#include "PitchTrackerFixture.h"
#include "Recording.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Row {
    std::string input;
    bool right = false;
    std::string heard = {}; // for messages: the note, the answer, and the ms to it
};

// The rows of the record, oldest first; one row with what went wrong when it cannot be read.
std::vector<Row> RecordedRows(const fs::path& record) {
    std::vector<Row> rows;
    if (!fs::exists(record)) {
        return {{"(no record at " + record.string() + ")"}};
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2e-listen-record");
        db.setDatabaseName(QString::fromStdString(record.string()));
        if (!db.open()) {
            rows.push_back({"(" + db.lastError().text().toStdString() + ")"});
        } else {
            QSqlQuery query(db);
            if (query.exec("SELECT input, right, note, answer, ms FROM answers ORDER BY id")) {
                while (query.next()) {
                    rows.push_back({query.value(0).toString().toStdString(),
                                    query.value(1).toInt() != 0,
                                    (query.value(2).toString() + "→" + query.value(3).toString() +
                                     " " + query.value(4).toString() + " ms")
                                        .toStdString()});
                }
            } else {
                rows.push_back({"(" + query.lastError().text().toStdString() + ")"});
            }
        }
    }
    QSqlDatabase::removeDatabase("e2e-listen-record");
    return rows;
}

std::string Describe(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& row : rows) {
        out += row.input + (row.right ? "(right" : "(") + row.heard + ") ";
    }
    return out;
}

// Dark pixels of the view's rows y0..y1 within the label's width: the label's own line lies in
// 125..138, the line under it in 139..172 (the hint while a note waits, then ○ and the time).
// The first sample from `from` on as loud as 1000 (about -30 dBFS) after 50 ms quieter than that.
std::optional<std::size_t> LoudAfterQuiet(const std::vector<std::int16_t>& samples,
                                          std::size_t from) {
    std::size_t quiet = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < 1000) {
            ++quiet;
        } else if (quiet >= DesktopSession::kSampleRate / 20) {
            return i;
        } else {
            quiet = 0;
        }
    }
    return std::nullopt;
}

bool DarkRows(const Image& shot, Point origin, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = 20; x < 180; ++x) {
            if (DarkInView(shot, origin, x, y)) {
                return true;
            }
        }
    }
    return false;
}
bool LabelLine(const Image& shot, Point origin) {
    return DarkRows(shot, origin, 126, 137);
}
bool SecondLine(const Image& shot, Point origin) {
    return DarkRows(shot, origin, 140, 158);
}

class ListenAnswerE2e : public ::testing::TestWithParam<SoundServer> {
protected:
    void SetUp() override { ASSERT_TRUE(listen_test::AddMicrophone(desktop, silence)); }
    bool Pactl(std::vector<std::string> args) {
        args.insert(args.begin(), "pactl");
        return desktop.Run(args).Succeeded();
    }
    // The program in answer mode, listening.
    std::string Start(const DrillSettings& settings, const std::string& practice = {}) {
        WriteSettings(desktop, settings);
        std::ofstream(desktop.ConfigHome() / "Solvaret" / "Solvaret.ini", std::ios::app)
            << "Listen=1\n"
            << practice;
        app = StartSolvaret(desktop);
        std::string failure;
        if (std::optional<XWindow> shown = WaitForMainWindow(desktop, app, failure)) {
            window.emplace(std::move(*shown));
        }
        return failure;
    }
    // Whether a stream records from the microphone's source ("mic.monitor").
    bool RecordsFromMic() {
        std::string index;
        std::istringstream sources(desktop.Run({"pactl", "list", "short", "sources"}).output);
        for (std::string line; std::getline(sources, line);) {
            if (line.find("\tmic.monitor\t") != std::string::npos) {
                index = line.substr(0, line.find('\t'));
            }
        }
        std::istringstream outputs(
            desktop.Run({"pactl", "list", "short", "source-outputs"}).output);
        for (std::string line; std::getline(outputs, line);) {
            if (!index.empty() && line.find("\t" + index + "\t") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void OwnNotesNeverAnswer(int latencyMs);
    std::vector<Row> Rows() {
        return RecordedRows(desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite");
    }

    DesktopSession desktop{{.sound = GetParam()}};
    Process silence;
    Process app;
    std::optional<XWindow> window;
};

TEST_P(ListenAnswerE2e, APianoNoteIntoTheMicrophoneAnswersTheNoteShown) {
    const std::string failure =
        Start({.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 8000, .answerMode = 1},
              "AnswerTime=0\n");
    ASSERT_TRUE(window) << failure;
    // The piano's natural notes, rendered once; note n of the drill is the (29 − n)th of them.
    const std::vector<int> keys = listen_test::NaturalKeys();
    const listen_test::Sequence all{.keys = keys};
    const std::vector<float> piano =
        listen_test::Render(listen_test::Instruments().front(), all,
                            fs::temp_directory_path() / "solvaret-listen-renders");
    ASSERT_FALSE(piano.empty()) << "fluidsynth did not render the piano";

    // The first note comes at once and waits until answered, with no label; the line under it
    // is the hint that the microphone listens, once it does.
    std::optional<int> note;
    bool hint = false;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!hint && std::chrono::steady_clock::now() < until) {
        const Image shot = window->Capture();
        const std::optional<Point> origin = FindViewOrigin(shot);
        if (origin && !LabelLine(shot, *origin)) {
            note = NoteShown(shot, *origin);
            hint = note && SecondLine(shot, *origin);
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(note) << "no note waited for its answer\n" << SolvaretLog(desktop);
    ASSERT_TRUE(hint) << "no hint under the note\n" << SolvaretLog(desktop);
    // The program records from the microphone (the note may come first).
    bool recording = false;
    for (int i = 0; i < 100 && !recording; ++i) {
        recording = RecordsFromMic();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(recording) << "the program does not record from the microphone";
    // The note comes half a second after the program began to record.
    std::this_thread::sleep_for(500ms);
    const std::size_t index = keys.size() - std::size_t(*note);
    const auto from = static_cast<std::size_t>(all.OnsetFrame(index));
    const std::vector<float> one(piano.begin() + std::ptrdiff_t(from),
                                 piano.begin() + std::ptrdiff_t(from + 3 * listen_test::kRate / 2));
    const fs::path file = desktop.Dir() / "note.wav";
    ASSERT_TRUE(listen_test::WriteWav(file, one));
    Process player({"paplay", "-d", "mic", file.string()}, desktop.Env());

    bool labelled = false;
    for (int i = 0; i < 80 && !labelled; ++i) {
        std::this_thread::sleep_for(50ms);
        const Image shot = window->Capture();
        const std::optional<Point> origin = FindViewOrigin(shot);
        labelled = origin && LabelLine(shot, *origin);
    }
    EXPECT_TRUE(labelled) << "the note's label did not come after its sound\n"
                          << SolvaretLog(desktop);
    app.Stop();
    const std::vector<Row> rows = Rows();
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0].input, "mic") << Describe(rows);
    EXPECT_TRUE(rows[0].right) << Describe(rows);
}

// The program's own notes with 1 s to answer and the next note 0.5 s after the answer is shown,
// its sink played into the microphone's as a loudspeaker across a room would, `latencyMs` late:
// none of them is taken as an answer, through four runs of three notes with no answer (each
// pauses the mode; Space resumes it).
void ListenAnswerE2e::OwnNotesNeverAnswer(int latencyMs) {
    // The loudspeaker: the program's sink played into the microphone's, a room's way behind;
    // kept running while nothing plays, as a sound card is, by a silent stream.
    Process running({"sh", "-c",
                     "exec pacat -p -d cap --latency-msec=10 --raw --format=s16le --rate=48000 "
                     "--channels=1 </dev/zero"},
                    desktop.Env());
    ASSERT_TRUE(listen_test::Delivers(desktop, "cap.monitor"));
    ASSERT_TRUE(Pactl({"load-module", "module-loopback", "source=cap.monitor", "sink=mic",
                       "latency_msec=" + std::to_string(latencyMs)}));
    // What the microphone hears, to see that the loudspeaker reaches it, and how late.
    const fs::path heard = desktop.Dir() / "mic.raw";
    Process microphone({"parec", "-d", "mic.monitor", "--format=s16le", "--rate=48000",
                        "--channels=1", "--raw", "--latency-msec=20"},
                       desktop.Env(), {.cwd = {}, .outputPath = heard.string(), .errorPath = {}});
    const auto micSamples = [&] {
        std::error_code unread;
        const std::uintmax_t bytes = fs::file_size(heard, unread);
        return unread ? std::size_t(0) : std::size_t(bytes / 2);
    };
    {
        // A short tone into the microphone and into the program's sink at once, before the
        // program starts (and after PipeWire's loopback has sent a burst of its own as it
        // starts): the microphone hears it twice, the loudspeaker's delay apart.
        std::this_thread::sleep_for(1s);
        const fs::path tone = desktop.Dir() / "probe.wav";
        ASSERT_TRUE(listen_test::WriteWav(tone, listen_test::Tone({.midi = 69, .seconds = 0.1})));
        const std::size_t from = micSamples();
        Process direct({"paplay", "-d", "mic", tone.string()}, desktop.Env());
        Process echoed({"paplay", "-d", "cap", tone.string()}, desktop.Env());
        std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs) + 1500ms);
        const std::vector<std::int16_t> probe = ReadSamples(heard, from);
        const auto first = FirstLoud(probe, 1000);
        const auto second = first ? LoudAfterQuiet(probe, *first) : std::nullopt;
        ASSERT_TRUE(second) << "the loudspeaker did not reach the microphone";
        EXPECT_NEAR(double(*second - *first) * 1000.0 / DesktopSession::kSampleRate, latencyMs,
                    100.0)
            << "the loudspeaker's delay";
    }
    const std::string failure =
        Start({.soundOn = 1, .wordOn = 1, .upNoteOnly = 0, .interval = 60000, .answerMode = 1},
              "AnswerTime=1000\nNextDelay=500\n");
    ASSERT_TRUE(window) << failure;
    const std::size_t started = micSamples();
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    for (int run = 0; run < 4; ++run) {
        std::this_thread::sleep_for(5s); // three notes and the pause
        ASSERT_TRUE(window->PressKey("space"));
    }
    std::this_thread::sleep_for(1s);
    app.Stop();
    microphone.Stop();
    EXPECT_TRUE(FirstLoud(ReadSamples(heard), 1000, started))
        << "the program's notes did not reach the microphone";
    const std::vector<Row> rows = Rows();
    ASSERT_GE(rows.size(), 9u) << Describe(rows) << SolvaretLog(desktop);
    for (const Row& row : rows) {
        EXPECT_EQ(row.input, "none") << Describe(rows);
    }
}

// 0.35 s late, each note that times out is heard just before the next one comes, and the input
// makes out its pitch after that: taken, it would answer the next note.
TEST_P(ListenAnswerE2e, TheProgramsOwnNoteNeverAnswersTheNextNote) {
    OwnNotesNeverAnswer(350);
}

// 0.65 s late (later than loudspeakers are), the echo's onset comes after the next note has shown
// and before the mute of the sound that was cut short for it ends (0.4 s after the cut): only
// that mute keeps it from answering.
TEST_P(ListenAnswerE2e, ALoudspeakerLaterThanTheNextNoteIsKeptOutByTheMute) {
    OwnNotesNeverAnswer(650);
}

INSTANTIATE_TEST_SUITE_P(Servers, ListenAnswerE2e,
                         ::testing::Values(SoundServer::PulseAudio, SoundServer::PipeWire),
                         [](const auto& info) { return std::string(Name(info.param)); });

} // namespace
} // namespace e2e
