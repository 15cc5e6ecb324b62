// The microphone input on a private PulseAudio and on a private PipeWire (through its PulseAudio
// server, as on a GNOME desktop): a null sink "mic" whose monitor is the default source is the
// microphone, and what the test plays into it (paplay -d mic) is what the input
// hears. Rendered instruments and a made voice give their notes with the onset's time; noise,
// clicks and speech give nothing; no source, a source that goes away, and the server going
// away give their statuses, and listening comes back with the source.
#include "DesktopSession.h"
#include "MicrophoneSink.h"
#include "PitchTrackerFixture.h"
#include "practice/listen/MicInput.h"
#include "practice/listen/StreamClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace e2e {
namespace {

using practice::listen::MicInput;
using Status = MicInput::Status;
namespace fs = std::filesystem;
using listen_test::Instrument;
using listen_test::KeyName;
using listen_test::Sequence;

qint64 NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs the Qt events until `done` or the time is up; whether it was done.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Heard {
    int key;
    qint64 onsetMs;
    qint64 deliveredMs;
};

// "4E at 512 ms (answered 140 ms later), ..." from `start` on, for messages.
std::string Describe(const std::vector<Heard>& heard, qint64 start) {
    std::string out;
    for (const Heard& h : heard)
        out += KeyName(h.key) + " at " + std::to_string(h.onsetMs - start) + " ms (answered " +
               std::to_string(h.deliveredMs - h.onsetMs) + " ms later), ";
    return out;
}

// Where sounds begin by their level: a sample 40 dB below full scale or louder after 100 ms
// quieter than that, frame by frame.
struct LevelOnsets {
    static constexpr std::int64_t kRate = DesktopSession::kSampleRate;
    static double Ms(std::int64_t frames) { return double(frames) * 1000.0 / kRate; }

    void Feed(float sample) {
        if (std::abs(sample) < 0.01f) {
            ++quiet;
        } else {
            if (quiet >= kRate / 10)
                found.push_back(frames);
            quiet = 0;
        }
        ++frames;
    }
    std::int64_t frames = 0;
    std::int64_t quiet = 0;
    std::vector<std::int64_t> found; // the onsets' frames
};

// A second listener beside the input, with nothing batched: parec at a 5 ms latency on the
// microphone's source, read by a thread of its own as each piece comes and dated by the input's
// own earliest-arrival clock. On a busy machine the test's player or the server's graph falls
// behind now and then, and the notes reach the microphone later than they were played: this says
// when they did, each sound's onset by its level.
class Witness {
public:
    explicit Witness(const DesktopSession& desktop) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_parec = Process({"sh", "-c",
                           "exec parec -d mic.monitor --raw --format=s16le --rate=48000 "
                           "--channels=1 --latency-msec=5 >&3"},
                          desktop.Env(),
                          {.cwd = {}, .outputPath = {}, .errorPath = {}, .passFd = ends[1]});
        close(ends[1]);
        m_fd = ends[0];
        m_reader = std::thread([this] { Read(); });
    }
    ~Witness() {
        m_parec.Stop();
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    // The steady-clock ms of each sound's onset so far, dated 50 ms after it as the input dates
    // its answers.
    std::vector<double> Onsets() {
        std::lock_guard hold(m_lock);
        return m_onsets;
    }

private:
    void Read() {
        std::vector<std::int16_t> piece(LevelOnsets::kRate / 10);
        LevelOnsets level;
        std::size_t dated = 0;
        for (;;) {
            const ssize_t got = read(m_fd, piece.data(), piece.size() * sizeof(std::int16_t));
            if (got <= 0)
                return;
            const auto count = std::size_t(got) / sizeof(std::int16_t);
            m_clock.Arrived(NowMs(), LevelOnsets::Ms(level.frames + std::int64_t(count)));
            for (std::size_t i = 0; i < count; ++i)
                level.Feed(float(piece[i]) / 32768.0f);
            std::lock_guard hold(m_lock);
            for (; dated < level.found.size() &&
                   level.found[dated] + LevelOnsets::kRate / 20 <= level.frames;
                 ++dated)
                m_onsets.push_back(m_clock.StartMs() + LevelOnsets::Ms(level.found[dated]));
        }
    }

    Process m_parec;
    int m_fd = -1;
    practice::listen::StreamClock m_clock;
    std::mutex m_lock;
    std::vector<double> m_onsets;
    std::thread m_reader;
};

class ListenE2eTest : public ::testing::TestWithParam<SoundServer> {
protected:
    void SetUp() override {
        UseSessionSound(desktop, {"XDG_RUNTIME_DIR"});
        AddMicrophone();
    }

    void AddMicrophone() { ASSERT_TRUE(listen_test::AddMicrophone(desktop, silence)); }
    void RemoveMicrophone() {
        silence.Stop();
        ASSERT_TRUE(Pactl({"unload-module", "module-null-sink"}));
    }
    bool Pactl(std::vector<std::string> args) {
        args.insert(args.begin(), "pactl");
        return desktop.Run(args).Succeeded();
    }

    void Listen(const std::string& source = {}) {
        mic = std::make_unique<MicInput>(
            [this](int key, qint64 at) {
                heard.push_back({key, at, NowMs()});
            },
            [this](Status s) { statuses.push_back(s); });
        mic->Start(source);
    }
    bool WaitFor(Status status, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return PumpUntil([&] { return mic->CurrentStatus() == status; }, timeout);
    }
    std::string Statuses() const {
        std::string out;
        for (Status s : statuses)
            out += std::string(practice::listen::Describe(s)) + "; ";
        return out;
    }

    // Plays a file into the microphone and lets the input hear it to its end (and a little
    // after); the steady time just before paplay started.
    qint64 Play(const fs::path& file) {
        const qint64 start = NowMs();
        // A player's buffer of a second: a busy machine starves it less often of the time to
        // fill it, which would cut a note short.
        Process player({"paplay", "-d", "mic", "--latency-msec=1000", file.string()},
                       desktop.Env());
        PumpUntil([&] { return !player.Running(); }, std::chrono::seconds(90));
        PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
        return start;
    }

    fs::path Renders() const { return fs::temp_directory_path() / "solvaret-listen-renders"; }

    DesktopSession desktop{{.screen = Screen::None, .sound = GetParam()}};
    Process silence;
    std::vector<Heard> heard;
    std::vector<Status> statuses;
    std::unique_ptr<MicInput> mic; // last: gone first, before what its handlers fill
};

// Three notes of each instrument (its lowest, one in the middle, its highest within C2–C6) and
// of a sung voice, 2 s apart: each heard as its key, the onsets 2 s apart as they were played.
TEST_P(ListenE2eTest, RenderedNotesAreHeardWithTheirOnsets) {
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    EXPECT_EQ(mic->SourceName(), "mic.monitor");

    std::vector<std::pair<std::string, fs::path>> files;
    std::vector<std::vector<int>> keys;
    for (const Instrument& instrument : listen_test::Instruments()) {
        const auto all = listen_test::NaturalKeys(instrument.lowest, instrument.highest);
        Sequence sequence{.keys = {all.front(), all[all.size() / 2], all.back()}};
        const fs::path file = listen_test::RenderFile(instrument, sequence, Renders());
        ASSERT_FALSE(file.empty()) << instrument.name;
        files.push_back({instrument.name, file});
        keys.push_back(sequence.keys);
    }
    {
        // A voice: a sawtooth with vibrato, 3C, 4A, 5E.
        std::vector<float> voice = listen_test::Silence(0.5);
        for (int key : {48, 69, 76}) {
            listen_test::Append(voice, listen_test::Tone({.wave = listen_test::Wave::Sawtooth,
                                                          .midi = double(key),
                                                          .seconds = 1.0,
                                                          .rmsDb = -20.0,
                                                          .vibrato = 0.3}));
            listen_test::Append(voice, listen_test::Silence(1.0));
        }
        const fs::path file = desktop.Dir() / "voice.wav";
        ASSERT_TRUE(listen_test::WriteWav(file, voice));
        files.push_back({"voice", file});
        keys.push_back({48, 69, 76});
    }

    for (std::size_t f = 0; f < files.size(); ++f) {
        heard.clear();
        Witness witness(desktop);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        const qint64 start = Play(files[f].second);
        const std::string what = files[f].first;
        // When the file reached the microphone: the witness's first onset less the file's own
        // (a server that mixes the file's two channels louder hears a slow attack earlier).
        LevelOnsets inFile;
        for (float sample : listen_test::ReadWav(files[f].second))
            inFile.Feed(sample);
        const std::vector<double> came = witness.Onsets();
        ASSERT_FALSE(came.empty() || inFile.found.empty())
            << what << ": the witness heard " << came.size() << " notes, the file has "
            << inFile.found.size();
        const double reached = came[0] - LevelOnsets::Ms(inFile.found[0]);
        ASSERT_EQ(heard.size(), keys[f].size()) << what << ": " << Describe(heard, start);
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].key, keys[f][i])
                << what << " note " << i << " heard " << KeyName(heard[i].key);
            // The onset comes before its answer, and not long before.
            EXPECT_LT(heard[i].onsetMs, heard[i].deliveredMs)
                << what << " note " << i << ": " << Describe(heard, start);
            EXPECT_LT(heard[i].deliveredMs - heard[i].onsetMs, 1000)
                << what << " note " << i << ": " << Describe(heard, start);
        }
        // The first note begins 500 ms into the file: its onset lies after paplay started by
        // that much, and the server's latency at most later than the file reached the
        // microphone (paplay's start, unless it began late).
        EXPECT_GE(heard[0].onsetMs, start + 500 - 20) << what << ": " << Describe(heard, start);
        EXPECT_LE(heard[0].onsetMs, std::max(double(start), reached) + 500 + 400)
            << what << ": " << Describe(heard, start);
        // Struck and plucked notes, and the voice: onsets as far apart as they reached the
        // microphone (as played, unless the machine fell behind).
        if (what == "piano" || what == "guitar" || what == "voice") {
            ASSERT_EQ(came.size(), heard.size()) << what << ": the witness heard " << came.size();
            for (std::size_t i = 1; i < heard.size(); ++i) {
                const double apart = came[i] - came[i - 1];
                EXPECT_NEAR(apart, 2000.0, 100.0) << what << " note " << i << " reached it late";
                EXPECT_NEAR(double(heard[i].onsetMs - heard[i - 1].onsetMs), apart, 20.0)
                    << what << " note " << i << ": " << Describe(heard, start) << "; " << apart
                    << " ms apart as they came";
            }
        }
    }
}

// A minute of room: noise, clicks, speech in English and Japanese, with no note: no answer.
TEST_P(ListenE2eTest, AMinuteOfNoiseClicksAndSpeechGivesNoAnswer) {
    const std::vector<float> room = listen_test::RoomSound(60.0, desktop.Dir() / "speech");
    ASSERT_FALSE(room.empty()) << "no room: espeak-ng did not speak, or alsa-utils is missing";
    const fs::path file = desktop.Dir() / "room.wav";
    ASSERT_TRUE(listen_test::WriteWav(file, room));

    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    Play(file);
    std::string what;
    for (const Heard& h : heard)
        what += KeyName(h.key) + " ";
    EXPECT_TRUE(heard.empty()) << what;
    EXPECT_EQ(mic->CurrentStatus(), Status::Listening);
}

fs::path OneNote(const fs::path& dir, int key) {
    return listen_test::RenderFile(listen_test::Instruments().front(), Sequence{.keys = {key}},
                                   dir);
}

// A note played as soon as the input starts, 0.5 s and 1 s after Start(): heard, with its onset
// where it was played (the file's sound begins 0.5 s into it).
TEST_P(ListenE2eTest, ANoteSoonAfterTheStartIsHeard) {
    const fs::path note = OneNote(Renders(), 64);
    for (qint64 afterMs : {500, 1000}) {
        heard.clear();
        Listen();
        const qint64 start = NowMs();
        PumpUntil([&] { return NowMs() >= start + afterMs - 500; }, std::chrono::seconds(2));
        const qint64 played = NowMs();
        Process player({"paplay", "-d", "mic", note.string()}, desktop.Env());
        PumpUntil([&] { return !heard.empty(); }, std::chrono::seconds(4));
        ASSERT_EQ(heard.size(), 1u) << afterMs << " ms after the start; " << Statuses();
        EXPECT_EQ(heard[0].key, 64) << afterMs;
        EXPECT_GE(heard[0].onsetMs, played + 500 - 20) << afterMs;
        EXPECT_LE(heard[0].onsetMs, played + 500 + 400) << afterMs;
        player.Stop();
        mic.reset();
    }
}

TEST_P(ListenE2eTest, ANamedSourceThatIsNotThereComesWhenItDoes) {
    Listen("later.monitor");
    ASSERT_TRUE(WaitFor(Status::NoSource)) << Statuses();
    ASSERT_TRUE(Pactl({"load-module", "module-null-sink", "sink_name=later", "rate=48000"}));
    Process feed({"sh", "-c",
                  "exec pacat -p -d later --latency-msec=10 --raw --format=s16le --rate=48000 "
                  "--channels=1 </dev/zero"},
                 desktop.Env());
    ASSERT_TRUE(WaitFor(Status::Listening, std::chrono::seconds(5))) << Statuses();
    EXPECT_EQ(mic->SourceName(), "later.monitor");
    const fs::path note = OneNote(Renders(), 67);
    Process player({"paplay", "-d", "later", note.string()}, desktop.Env());
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(heard[0].key, 67);
}

TEST_P(ListenE2eTest, ASourceThatGoesAwayIsLostAndListenedToAgainWhenItComesBack) {
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    RemoveMicrophone();
    ASSERT_TRUE(WaitFor(Status::SourceLost)) << Statuses();
    // Another source is there all along (the monitor of the session's own sink): the input
    // waits for its microphone rather than listen to a loudspeaker.
    PumpUntil([] { return false; }, std::chrono::milliseconds(2500));
    EXPECT_EQ(mic->CurrentStatus(), Status::SourceLost);
    AddMicrophone();
    ASSERT_TRUE(WaitFor(Status::Listening, std::chrono::seconds(5))) << Statuses();
    Play(OneNote(Renders(), 60));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].key, 60);
}

// The learner makes another source the default while the input listens (the loudspeaker's
// monitor here): the input stays with the source it listens to, and no sound of the new
// default answers.
TEST_P(ListenE2eTest, ANewDefaultSourceLeavesTheInputOnItsOwn) {
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    ASSERT_TRUE(Pactl({"set-default-source", "cap.monitor"}));
    ASSERT_TRUE(PumpUntil(
        [&] {
            return desktop.Run({"pactl", "get-default-source"}).output == "cap.monitor\n";
        },
        std::chrono::seconds(5)));
    // The note begins 0.5 s into its file: 2.5 s gives it time to be heard, were it heard.
    Process loudspeaker({"paplay", "-d", "cap", OneNote(Renders(), 62).string()}, desktop.Env());
    PumpUntil([] { return false; }, std::chrono::milliseconds(2500));
    loudspeaker.Stop();
    EXPECT_TRUE(heard.empty()) << KeyName(heard.front().key) << " heard from the loudspeaker";
    EXPECT_EQ(mic->CurrentStatus(), Status::Listening) << Statuses();
    EXPECT_EQ(mic->SourceName(), "mic.monitor");
    heard.clear();
    Process player({"paplay", "-d", "mic", OneNote(Renders(), 65).string()}, desktop.Env());
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(heard[0].key, 65);
}

TEST_P(ListenE2eTest, TheServerGoingAwayAndComingBack) {
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    silence.Stop();
    desktop.KillSoundServer();
    ASSERT_TRUE(WaitFor(Status::ServerRefused)) << Statuses();
    desktop.StartSoundServer();
    AddMicrophone();
    ASSERT_TRUE(WaitFor(Status::Listening, std::chrono::seconds(5))) << Statuses();
    Play(OneNote(Renders(), 72));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].key, 72);
}

TEST_P(ListenE2eTest, NoServerAtTheStartThenOne) {
    silence.Stop();
    desktop.KillSoundServer();
    Listen();
    ASSERT_TRUE(WaitFor(Status::ServerRefused)) << Statuses();
    desktop.StartSoundServer();
    AddMicrophone();
    ASSERT_TRUE(WaitFor(Status::Listening, std::chrono::seconds(5))) << Statuses();
    EXPECT_EQ(mic->SourceName(), "mic.monitor");
}

TEST_P(ListenE2eTest, StopClosesTheSource) {
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    const auto recording = [&] {
        return desktop.Run({"pactl", "list", "short", "source-outputs"}).output;
    };
    // The session's own recorder of its sink is one source output; the input is another.
    const auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    const auto before = lines(recording());
    mic->Stop();
    EXPECT_EQ(mic->CurrentStatus(), Status::Stopped);
    EXPECT_TRUE(
        PumpUntil([&] { return lines(recording()) == before - 1; }, std::chrono::seconds(3)));
}

// The voluntary context switches of the input's event thread (its wake-ups); -1: not found.
long InputWakeups() {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "solvaret-mic")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

struct Wakeups {
    long wakeups = 0;
    std::int64_t pieces = 0;
};

// The input's wake-ups and the pieces it read over the next `ms`.
Wakeups Over(const MicInput& mic, int ms) {
    const long wakeups = InputWakeups();
    const std::int64_t pieces = mic.PiecesRead();
    PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    return {InputWakeups() - wakeups, mic.PiecesRead() - pieces};
}

// While the room is quiet the input reads the server's pieces in batches: far fewer wake-ups
// than pieces. While a sound goes on it reads them as they come: many times more wake-ups.
TEST_P(ListenE2eTest, TheInputWakesForBatchesWhileQuietAndForEachPieceWhileItSounds) {
    std::vector<float> sound = listen_test::Silence(3.0);
    listen_test::Append(sound, listen_test::Tone({.midi = 69.0, .seconds = 4.0}));
    const fs::path file = desktop.Dir() / "quiet-then-tone.wav";
    ASSERT_TRUE(listen_test::WriteWav(file, sound));
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    ASSERT_GE(InputWakeups(), 0) << "no thread solvaret-mic";
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));

    // The tests' microphone hands over a piece every 2.5 ms on PulseAudio (a monitor's block
    // while another stream asks a low latency), every 10 ms on PipeWire (the fragment the input
    // asks for): a batch holds at least four pieces on the one, two on the other.
    const bool pipeWire = GetParam() == SoundServer::PipeWire;
    const std::int64_t delivered = pipeWire ? 150 : 400;
    const long batch = pipeWire ? 2 : 4;
    const Wakeups quiet = Over(*mic, 2000);
    ASSERT_GT(quiet.pieces, delivered) << "the source delivered too little";
    EXPECT_LT(quiet.wakeups * batch, quiet.pieces)
        << quiet.wakeups << " wake-ups for " << quiet.pieces << " pieces";

    Process player({"paplay", "-d", "mic", file.string()}, desktop.Env());
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, std::chrono::seconds(6)));
    EXPECT_EQ(heard[0].key, 69);
    const Wakeups sounding = Over(*mic, 2000);
    ASSERT_GT(sounding.pieces, delivered) << "the source delivered too little";
    EXPECT_GT(sounding.wakeups, batch * quiet.wakeups)
        << sounding.wakeups << " wake-ups for " << sounding.pieces << " pieces";
}

// Two notes with a quiet spell between them, in which the input reads in batches: their onsets
// as far apart as they were played, within a few ms.
TEST_P(ListenE2eTest, OnsetsAfterAQuietSpellKeepTheirTimes) {
    std::vector<float> sound = listen_test::Silence(0.5);
    for (int key : {64, 64, 67}) {
        listen_test::Append(sound, listen_test::Tone({.midi = double(key), .seconds = 0.5}));
        listen_test::Append(sound, listen_test::Silence(2.5));
    }
    const fs::path file = desktop.Dir() / "spells.wav";
    ASSERT_TRUE(listen_test::WriteWav(file, sound));
    Listen();
    ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
    mic->Expect(64);
    Witness witness(desktop);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    const qint64 start = NowMs();
    Process player({"paplay", "-d", "mic", "--latency-msec=1000", file.string()}, desktop.Env());
    ASSERT_TRUE(PumpUntil([&] { return heard.size() == 2; }, std::chrono::seconds(8)))
        << heard.size() << " heard";
    mic->Expect(67);
    ASSERT_TRUE(PumpUntil([&] { return heard.size() == 3; }, std::chrono::seconds(5)));
    PumpUntil([&] { return witness.Onsets().size() == 3; }, std::chrono::seconds(1));
    const std::vector<double> came = witness.Onsets();
    ASSERT_EQ(came.size(), 3u) << "the witness heard " << came.size() << " notes";
    for (std::size_t i = 1; i < heard.size(); ++i) {
        // As far apart as they reached the microphone (as played, unless the machine fell
        // behind), within a few ms.
        const double apart = came[i] - came[i - 1];
        EXPECT_NEAR(apart, 3000.0, 50.0) << "note " << i << " reached the microphone late";
        EXPECT_NEAR(double(heard[i].onsetMs - heard[i - 1].onsetMs), apart, 5.0)
            << "note " << i << ": " << Describe(heard, start) << "; " << apart
            << " ms apart as they came";
        // Answered as soon as a note out of quiet can be: well before a batch and the shortest
        // answer's wait added up.
        EXPECT_LT(heard[i].deliveredMs - heard[i].onsetMs, 300) << "note " << i;
    }
}

// Stop while the input waits for its next batch: it returns at once, and the source is closed.
TEST_P(ListenE2eTest, StopWhileWaitingForABatchClosesTheSourceAtOnce) {
    const auto outputs = [&] {
        const std::string s = desktop.Run({"pactl", "list", "short", "source-outputs"}).output;
        return std::count(s.begin(), s.end(), '\n');
    };
    const auto before = outputs();
    for (int delay : {500, 511, 523, 537}) {
        Listen();
        ASSERT_TRUE(WaitFor(Status::Listening)) << Statuses();
        PumpUntil([] { return false; }, std::chrono::milliseconds(delay));
        QElapsedTimer clock;
        clock.start();
        mic->Stop();
        EXPECT_LT(clock.elapsed(), 100) << "Stop took " << clock.elapsed() << " ms";
        EXPECT_EQ(mic->CurrentStatus(), Status::Stopped);
        EXPECT_TRUE(PumpUntil([&] { return outputs() == before; }, std::chrono::seconds(1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ListenE2eTest,
                         ::testing::Values(SoundServer::PulseAudio, SoundServer::PipeWire),
                         [](const auto& info) { return std::string(Name(info.param)); });

} // namespace
} // namespace e2e
