// Listening: how well and how fast the pitch tracker hears rendered instruments, whether a room
// without notes answers, how fast the microphone input hands its keys to the user-interface
// thread, and the CPU it takes while it listens.
//
// Offline, over the rendered set (every natural note C2–C6 of each instrument that reaches it,
// at two levels, 0 and −24 dB), each note asked as played, as answer mode asks the note shown:
// correct first answers, octave errors, notes not heard, and the time from the onset of the
// sound to the hop that answered; the same with nothing asked (the long run), for information.
// The set asked a semitone and an octave off the notes played counts the notes heard as the key
// asked. The reference for the latency is the tracker on made tones (a sine with a 10 ms attack
// at every note, asked): what the method itself takes. A minute of room (speech, clicks, noise)
// counts false answers with nothing asked and with each of the drill's keys asked.
// Live, on a private PulseAudio whose null sink's monitor is the microphone: notes played into
// it one at a time, from the onset as the input dates it to the key's arrival on the UI thread
// (the server's fragments, the tracker, the queue to the UI thread; not the repaint); then the
// CPU of this process (user + system) while the input listens to noise for 20 s, against parec
// recording the same source, the wake-ups of both, and the pieces the server handed the input
// (the input reads them in batches while the room is quiet). The server's own work is in
// neither.
#include "DesktopSession.h"
#include "MicrophoneSink.h"
#include "MidiKeys.h"
#include "Percentile.h"
#include "PitchTrackerFixture.h"
#include "ProcessStats.h"
#include "practice/listen/MicInput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace listen_test;

using bench::Percentile;

void Row(const char* figure, const std::string& value, const std::string& reference, double ratio,
         const char* goal) {
    char r[32] = "-";
    if (ratio >= 0)
        std::snprintf(r, sizeof r, "%.2fx", ratio);
    std::printf("  %-40s %10s %10s %8s  %s\n", figure, value.c_str(), reference.c_str(), r, goal);
}

std::string Fmt(const char* format, double v) {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

struct Offline {
    int notes = 0, right = 0, octave = 0, wrong = 0, missed = 0, extra = 0;
    std::vector<double> latency;
    std::string misses;
    // Onset to answer of each instrument's notes, both levels: where the tail lies; and of each
    // instrument's registers (2, 3, 4, 5 and 6 together), with the notes of each.
    std::vector<std::pair<std::string, std::vector<double>>> byInstrument;
    std::vector<std::pair<std::string, std::vector<double>>> byRegister;
    std::map<std::string, int> registerNotes;
};

// Each instrument's notes, rendered once (and kept in `dir`), with where each note's sound begins.
struct Rendered {
    const Instrument* instrument = nullptr;
    Sequence sequence;
    std::vector<float> sound;
    std::vector<std::int64_t> onsets;
};

std::vector<Rendered> RenderAll(const fs::path& dir) {
    std::vector<Rendered> all;
    for (const Instrument& instrument : Instruments()) {
        Rendered r{
            &instrument, {.keys = NaturalKeys(instrument.lowest, instrument.highest)}, {}, {}};
        r.sound = Render(instrument, r.sequence, dir);
        if (r.sound.empty())
            throw std::runtime_error(std::string("fluidsynth did not render ") + instrument.name);
        r.onsets = SoundingOnsets(r.sound, r.sequence);
        all.push_back(std::move(r));
    }
    return all;
}

// "piano 2", "piano 5-6": an instrument and the octave of a key, the two highest together.
std::string RegisterOf(const Instrument& instrument, int key) {
    const int octave = key / 12 - 1;
    return std::string(instrument.name) + " " + (octave >= 5 ? "5-6" : std::to_string(octave));
}

// Runs each job on a thread of its own and gives their results in order: the tracks are
// independent, and the offline figures take a minute and a half on one core.
template <typename Job> auto InParallel(const std::vector<Job>& jobs) {
    std::vector<std::future<std::invoke_result_t<const Job&>>> running;
    for (const Job& job : jobs)
        running.push_back(std::async(std::launch::async, job));
    std::vector<std::invoke_result_t<const Job&>> results;
    for (auto& r : running)
        results.push_back(r.get());
    return results;
}

// The rendered set, each note asked `shift` semitones off the note played (no key asked: none).
Offline RenderedSet(const std::vector<Rendered>& rendered, std::optional<int> shift) {
    std::vector<std::function<Score()>> jobs;
    for (const Rendered& r : rendered)
        for (double gain : {0.0, -24.0})
            jobs.push_back([&r, gain, shift] {
                std::vector<float> sound = r.sound;
                Scale(sound, gain);
                const Asked asked = shift ? AskedKeys(r.sequence, *shift) : Asked{};
                return Judge(r.sequence.keys, r.onsets, Track(sound, 480, 0, asked));
            });
    const std::vector<Score> scores = InParallel(jobs);
    Offline total;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const Score& s = scores[i];
        const Instrument& instrument = *rendered[i / 2].instrument;
        const bool quiet = i % 2 == 1;
        if (!quiet)
            total.byInstrument.push_back({instrument.name, {}});
        total.notes += s.notes;
        total.right += s.right;
        total.octave += s.octaveOff;
        total.wrong += s.wrong;
        total.missed += s.missed;
        total.extra += s.extra;
        total.latency.insert(total.latency.end(), s.latencyMs.begin(), s.latencyMs.end());
        auto& mine = total.byInstrument.back().second;
        mine.insert(mine.end(), s.latencyMs.begin(), s.latencyMs.end());
        for (int key : rendered[i / 2].sequence.keys)
            ++total.registerNotes[RegisterOf(instrument, key)];
        for (std::size_t n = 0; n < s.latencyMs.size(); ++n) {
            const std::string group = RegisterOf(instrument, s.latencyKeys[n]);
            auto at = std::find_if(total.byRegister.begin(), total.byRegister.end(),
                                   [&](const auto& g) { return g.first == group; });
            if (at == total.byRegister.end())
                at = total.byRegister.insert(at, {group, {}});
            at->second.push_back(s.latencyMs[n]);
        }
        for (const std::string& f : s.failures)
            total.misses +=
                std::string(instrument.name) + (quiet ? " quiet " : " loud ") + f + "; ";
    }
    return total;
}

// Notes heard as the key asked when the learner plays another: a semitone or an octave off.
int HeardAsAsked(const std::vector<Rendered>& rendered) {
    std::vector<std::function<Offline()>> jobs;
    for (int shift : {-12, -1, 1, 12})
        jobs.push_back([&rendered, shift] { return RenderedSet(rendered, shift); });
    int heard = 0;
    for (const Offline& set : InParallel(jobs))
        heard += set.wrong + set.octave;
    return heard;
}

// False answers in the room: asked nothing, and asked each of the drill's keys in turn.
std::size_t RoomAnswers(const std::vector<float>& room) {
    std::vector<std::function<std::size_t()>> jobs{[&room] { return Track(room).size(); }};
    for (int key : NaturalKeys())
        jobs.push_back([&room, key] { return Track(room, 480, 0, {{0, key}}).size(); });
    std::size_t answers = 0;
    for (std::size_t n : InParallel(jobs))
        answers += n;
    return answers;
}

// Answers to voices: with nothing asked (any key), and heard as the key asked with each of the
// drill's keys asked in turn.
struct Voices {
    std::size_t unasked = 0, asAsked = 0;
};
Voices WomenAnswers(const std::vector<std::vector<float>>& rooms) {
    std::vector<std::function<Voices()>> jobs;
    for (const auto& room : rooms) {
        jobs.push_back([&room] { return Voices{Track(room).size(), 0}; });
        for (int key : NaturalKeys())
            jobs.push_back([&room, key] {
                const auto answers = Track(room, 480, 0, {{0, key}});
                return Voices{0, std::size_t(std::count_if(answers.begin(), answers.end(),
                                                           [&](const PitchTracker::Answer& a) {
                                                               return a.midiKey == key;
                                                           }))};
            });
    }
    Voices total;
    for (const Voices& v : InParallel(jobs)) {
        total.unasked += v.unasked;
        total.asAsked += v.asAsked;
    }
    return total;
}

std::vector<double> MadeToneLatency() {
    std::vector<double> latency;
    for (int key : NaturalKeys()) {
        std::vector<float> sound = Silence(0.5);
        Append(sound, Tone({.midi = double(key)}));
        Append(sound, Silence(0.5));
        for (const auto& a : Track(sound, 480, 0, {{0, key}}))
            latency.push_back(PitchTracker::FramesToMs(a.heardFrame - kRate / 2));
    }
    return latency;
}

qint64 NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs the Qt events for `ms`.
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Live {
    std::vector<double> latency; // onset as the input dates it → the key on the UI thread
    int notes = 0, right = 0;
    double cpu = 0.0, refCpu = 0.0;            // % of one core: the input, and parec
    double speechCpu = 0.0;                    // ... the input with speech in the room
    double wakeups = 0.0, refWakeups = 0.0;    // voluntary context switches a second: the same
    double pieces = 0.0;                       // the server's pieces a second to the input
    double fixedCpu = 0.0, fixedWakeups = 0.0; // parec with a fixed processing time as well
};

struct Usage {
    double cpu = 0.0, wakeups = 0.0; // % of one core, wake-ups a second
};

// What `pid` takes over `seconds`, while `wait` waits them.
template <typename Wait> Usage Measure(pid_t pid, double seconds, Wait wait) {
    const double cpu = reliability::CpuSeconds(pid);
    const long switches = reliability::VoluntarySwitches(pid);
    wait();
    return {(reliability::CpuSeconds(pid) - cpu) / seconds * 100.0,
            double(reliability::VoluntarySwitches(pid) - switches) / seconds};
}

// parec recording the microphone's source with `extra` options, measured over `seconds`.
Usage Parec(const e2e::DesktopSession& desktop, std::vector<std::string> extra, double seconds) {
    std::vector<std::string> args = {
        "parec",        "-d",           "mic.monitor",        "--latency-msec=10",
        "--rate=48000", "--channels=1", "--format=float32le", "--raw"};
    args.insert(args.end(), extra.begin(), extra.end());
    e2e::Process parec(args, desktop.Env());
    sleep(2);
    return Measure(parec.Pid(), seconds, [&] { usleep(static_cast<useconds_t>(seconds * 1e6)); });
}

// The microphone input on a private PulseAudio: notes played into its source one at a time,
// each asked as played (the lowest, a middle and the highest note of each instrument); then
// its CPU while it listens to noise for `seconds`, against parec recording the same source.
Live LiveInput(const fs::path& dir, double seconds) {
    e2e::DesktopSession desktop({.screen = e2e::Screen::None});
    e2e::UseSessionSound(desktop, {"XDG_RUNTIME_DIR"});
    e2e::Process silence;
    if (!AddMicrophone(desktop, silence))
        throw std::runtime_error("no microphone on the private sound server");

    std::vector<std::pair<int, qint64>> heard; // key, onset → delivered ms
    practice::listen::MicInput mic(
        [&](int key, qint64 onsetMs) {
            heard.push_back({key, NowMs() - onsetMs});
        },
        [](auto) {});
    mic.Start();
    Pump(500);
    if (mic.CurrentStatus() != practice::listen::MicInput::Status::Listening)
        throw std::runtime_error("the microphone input did not listen");
    Live live;
    for (const Instrument& instrument : Instruments()) {
        const auto all = NaturalKeys(instrument.lowest, instrument.highest);
        for (int key : {all.front(), all[all.size() / 2], all.back()}) {
            const fs::path file = RenderFile(instrument, Sequence{.keys = {key}}, dir);
            heard.clear();
            mic.Expect(key);
            e2e::Process player({"paplay", "-d", "mic", file.string()}, desktop.Env());
            Pump(2500);
            ++live.notes;
            if (heard.size() == 1 && heard[0].first == key) {
                ++live.right;
                live.latency.push_back(double(heard[0].second));
            }
        }
    }
    // Answer mode always asks a key; the lowest costs the key's own period most.
    mic.Expect(36);

    // Room noise keeps the source delivering, as a microphone does.
    const fs::path noise = desktop.Dir() / "noise.wav";
    WriteWav(noise, Noise(seconds + 10.0, -50.0, 5));
    e2e::Process feed({"paplay", "-d", "mic", "--latency-msec=10", noise.string()}, desktop.Env());
    Pump(2000);
    const std::int64_t pieces = mic.PiecesRead();
    const Usage mine = Measure(getpid(), seconds, [&] { Pump(int(seconds * 1000)); });
    live.cpu = mine.cpu;
    live.wakeups = mine.wakeups;
    live.pieces = double(mic.PiecesRead() - pieces) / seconds;
    feed.Stop();

    // Speech and clicks over the gate: the detectors run, and the key's own period with them.
    const fs::path room = desktop.Dir() / "room.wav";
    WriteWav(room, RoomSound(seconds + 5.0, dir / "speech"));
    e2e::Process talk({"paplay", "-d", "mic", "--latency-msec=10", room.string()}, desktop.Env());
    Pump(2000);
    live.speechCpu = Measure(getpid(), seconds, [&] { Pump(int(seconds * 1000)); }).cpu;
    const bool listened = mic.CurrentStatus() == practice::listen::MicInput::Status::Listening;
    mic.Stop();
    if (!listened)
        throw std::runtime_error("the microphone input stopped listening");

    const Usage parec = Parec(desktop, {}, seconds);
    live.refCpu = parec.cpu;
    live.refWakeups = parec.wakeups;
    const Usage fixed = Parec(desktop, {"--process-time-msec=10"}, seconds);
    live.fixedCpu = fixed.cpu;
    live.fixedWakeups = fixed.wakeups;
    return live;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const fs::path dir = fs::temp_directory_path() / "solvaret-listen-renders";
        const std::vector<Rendered> rendered = RenderAll(dir);
        auto heardJob = std::async(std::launch::async, HeardAsAsked, std::cref(rendered));
        const std::vector<float> roomSound = RoomSound(60.0, dir / "speech");
        auto roomJob = std::async(std::launch::async, RoomAnswers, std::cref(roomSound));
        // Women's voices: espeak-ng's variants of the same voices, a minute each.
        std::vector<std::vector<float>> women;
        for (const char* variant : {"+f1", "+f3", "+f5"})
            women.push_back(RoomSound(60.0, dir / "speech", variant));
        auto womenJob = std::async(std::launch::async, WomenAnswers, std::cref(women));
        auto unaskedJob = std::async(std::launch::async,
                                     [&rendered] { return RenderedSet(rendered, std::nullopt); });
        const Offline set = RenderedSet(rendered, 0);
        const auto made = MadeToneLatency();
        const Offline unasked = unaskedJob.get();
        const int heardAsAsked = heardJob.get();
        const std::size_t room = roomJob.get();
        const Voices womenHeard = womenJob.get();
        // --offline: the tracker's figures only, without a sound server or a JACK server.
        const bool offline = argc > 1 && std::string(argv[1]) == "--offline";
        const Live live = offline ? Live{} : LiveInput(dir, 20.0);
        const std::vector<double> midi =
            offline ? std::vector<double>{} : listen_bench::MidiKeyLatency(30);

        std::printf("listen: pitch tracker over %d rendered notes (5 instruments, 2 levels), each "
                    "asked as played; the input live; CPU vs parec on the same source\n",
                    set.notes);
        std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "listen", "reference", "ratio",
                    "goal");
        const auto percent = [&](int n) { return Fmt("%.1f%%", 100.0 * n / set.notes); };
        const double right = 100.0 * set.right / set.notes;
        Row("correct first answers", Fmt("%.1f%%", right), "100.0%", right / 100.0, ">= 98 %");
        Row("octave errors", percent(set.octave), "0.0%", -1, "< 1 %");
        Row("other wrong answers", percent(set.wrong), "0.0%", -1, "(for information)");
        Row("notes not heard", percent(set.missed), "0.0%", -1, "(for information)");
        Row("wrong notes heard as the key asked", Fmt("%.0f", heardAsAsked), "0", -1,
            "0 (semitone, octave off)");
        Row("false answers in 60 s of room", Fmt("%.0f", double(room)), "0", -1,
            "0 (any key asked)");
        Row("  women's voices, 3 min: as the key asked", Fmt("%.0f", double(womenHeard.asAsked)),
            "0", -1, "(for information: not in the room)");
        Row("  women's voices, 3 min: nothing asked", Fmt("%.0f", double(womenHeard.unasked)), "0",
            -1, "(for information: not in the room)");
        const double median = Percentile(set.latency, 0.5), p90 = Percentile(set.latency, 0.9);
        const double refMedian = Percentile(made, 0.5), refP90 = Percentile(made, 0.9);
        Row("onset to answer, median", Fmt("%.1fms", median), Fmt("%.1fms", refMedian),
            median / refMedian, "<= 60 ms");
        Row("onset to answer, 90th percentile", Fmt("%.1fms", p90), Fmt("%.1fms", refP90),
            p90 / refP90, "<= 100 ms");
        Row("  nothing asked, median", Fmt("%.1fms", Percentile(unasked.latency, 0.5)),
            Fmt("%.1fms", refMedian), Percentile(unasked.latency, 0.5) / refMedian,
            "(for information)");
        Row("  nothing asked, 90th percentile", Fmt("%.1fms", Percentile(unasked.latency, 0.9)),
            Fmt("%.1fms", refP90), Percentile(unasked.latency, 0.9) / refP90, "(for information)");
        if (!offline) {
            Row("live: onset to key on the UI thread, med",
                Fmt("%.1fms", Percentile(live.latency, 0.5)), Fmt("%.1fms", median),
                Percentile(live.latency, 0.5) / median, "(input + queue)");
            Row("live: onset to key on the UI thread, p90",
                Fmt("%.1fms", Percentile(live.latency, 0.9)), Fmt("%.1fms", p90),
                Percentile(live.latency, 0.9) / p90, "(input + queue)");
            const double midiMedian = Percentile(midi, 0.5), midiP90 = Percentile(midi, 0.9);
            Row("MIDI: key to key on the UI thread, median", Fmt("%.1fms", midiMedian),
                Fmt("%.1fms", Percentile(live.latency, 0.5)),
                midiMedian / Percentile(live.latency, 0.5), "(reference: live)");
            Row("MIDI: key to key on the UI thread, p90", Fmt("%.1fms", midiP90),
                Fmt("%.1fms", Percentile(live.latency, 0.9)),
                midiP90 / Percentile(live.latency, 0.9), "(reference: live)");
            Row("CPU while listening, % of one core", Fmt("%.2f%%", live.cpu),
                Fmt("%.2f%%", live.refCpu), live.refCpu > 0 ? live.cpu / live.refCpu : -1,
                "<= 2 %");
            Row("  with speech in the room, CPU", Fmt("%.2f%%", live.speechCpu),
                Fmt("%.2f%%", live.refCpu), live.refCpu > 0 ? live.speechCpu / live.refCpu : -1,
                "(for information)");
            Row("  wake-ups a second", Fmt("%.0f", live.wakeups), Fmt("%.0f", live.refWakeups),
                live.refWakeups > 0 ? live.wakeups / live.refWakeups : -1, "(for information)");
            Row("  the server's pieces a second", Fmt("%.0f", live.pieces),
                Fmt("%.0f", live.refWakeups),
                live.refWakeups > 0 ? live.pieces / live.refWakeups : -1,
                "(reference: parec's wake-ups)");
            Row("  parec --process-time-msec=10: CPU", Fmt("%.2f%%", live.fixedCpu),
                Fmt("%.2f%%", live.refCpu), live.refCpu > 0 ? live.fixedCpu / live.refCpu : -1,
                "(reference: parec)");
            Row("  parec --process-time-msec=10: wake-ups", Fmt("%.0f", live.fixedWakeups),
                Fmt("%.0f", live.refWakeups),
                live.refWakeups > 0 ? live.fixedWakeups / live.refWakeups : -1,
                "(reference: parec)");
            std::printf(
                "  (offline latency: true onset to the end of the hop that answered; its "
                "reference: made tones, asked; live: %d of %d notes heard right, the reference "
                "the offline figure; MIDI: %zu keys through a private JACK server)\n",
                live.right, live.notes, midi.size());
        }
        std::printf("  onset to answer by instrument, asked as played (median / 90th percentile):");
        for (const auto& [name, latency] : set.byInstrument)
            std::printf(" %s %.0f / %.0f ms;", name.c_str(), Percentile(latency, 0.5),
                        Percentile(latency, 0.9));
        std::printf("\n");
        std::printf("  onset to answer by register, asked as played (right first answers of the "
                    "notes, median / 90th percentile, answers over 100 ms):\n");
        for (const auto& [group, latency] : set.byRegister)
            std::printf("    %-12s %3zu of %3d  %4.0f / %4.0f ms  %3td over 100 ms\n",
                        group.c_str(), latency.size(), set.registerNotes.at(group),
                        Percentile(latency, 0.5), Percentile(latency, 0.9),
                        std::count_if(latency.begin(), latency.end(),
                                      [](double ms) { return ms > 100.0; }));
        if (!set.misses.empty())
            std::printf("  (%s)\n", set.misses.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listen_bench: %s\n", e.what());
        return 1;
    }
}
