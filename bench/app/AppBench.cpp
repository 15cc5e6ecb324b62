// The whole program against the reference program (bench/reference), both run from the build
// folder inside one private desktop (Xvfb, openbox, PulseAudio null sink), turn about:
//   start-up    exec to the first note on screen (the reference: its line), polled on the
//               X server every few ms; exec to the last sample file read (inotify on Data/2C.mid)
//   memory      VmRSS one second after the first paint, and after 100 notes at 100 ms
//   idle        CPU time (utime + stime) over 60 s at the default settings (a note every 2 s),
//               and with sound off (the reference without its synth), with the wake-ups
//               (voluntary context switches of all threads) per second
//   sound on    from KBGMPlay (the reference: fluid_synth_noteon) to the return of the
//               pa_stream_write (pa_simple_write) that hands PulseAudio the first sounding
//               sample, both noted by a preloaded probe (PlayProbe.cpp) on CLOCK_MONOTONIC; the
//               program's plays count when its stream was corked (quiet) before them
// Every figure is printed with the reference's beside it and their ratio.
//
//     app_bench [rounds]     (default 5 start-up rounds)
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "ProcessStats.h"
#include "Screen.h"
#include "Solvaret.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using reliability::CpuSeconds;
using reliability::RssKiB;
using reliability::VoluntarySwitches;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Something dark where the label begins: view columns 20..89, rows 125..139.
bool LabelDrawn(const e2e::Image& shot, e2e::Point origin) {
    for (int y = 125; y < 140; ++y)
        for (int x = 20; x < 90; ++x)
            if (e2e::DarkInView(shot, origin, x, y))
                return true;
    return false;
}

// The measured process: the program with settings of the run's choosing, or the reference.
struct Subject {
    std::string name;
    std::function<std::vector<std::string>(unsigned interval, bool sound)> argv;
    // What counts as "the first note on screen" in a screenshot.
    std::function<bool(const e2e::Image&)> painted;
    const char* playEvent; // the probe's event that starts a sound
};

Subject Program() {
    return {"program",
            [](unsigned, bool) { return std::vector<std::string>{e2e::SolvaretProgram()}; },
            [](const e2e::Image& shot) {
                const auto origin = e2e::FindViewOrigin(shot);
                return origin && e2e::NoteShown(shot, *origin) == 1 && LabelDrawn(shot, *origin);
            },
            "play"};
}

Subject Reference() {
    return {
        "reference",
        [](unsigned interval, bool sound) {
            std::vector<std::string> argv{BENCH_REFERENCE, "--interval", std::to_string(interval)};
            if (sound)
                argv.push_back("--sound");
            return argv;
        },
        [](const e2e::Image& shot) { return e2e::FindViewOrigin(shot).has_value(); }, "noteon"};
}

struct ProbeEvent {
    std::string name;
    long long ns = 0;
    long frame = -1;
};

std::vector<ProbeEvent> ReadProbe(const fs::path& log) {
    std::vector<ProbeEvent> events;
    std::ifstream in(log);
    ProbeEvent e;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        e.frame = -1;
        if (fields >> e.name >> e.ns) {
            fields >> e.frame;
            events.push_back(e);
        }
    }
    return events;
}

class Bench {
public:
    explicit Bench(const e2e::SessionOptions& options = {})
        : m_desktop(options), m_screen(m_desktop.Display()) {}

    struct StartUp {
        double firstNoteMs = -1, samplesMs = -1;
        long rssKiB = -1;
    };

    // One start: exec, first note on screen, samples read, resident memory a second later.
    StartUp Start(const Subject& s) {
        e2e::WriteSettings(m_desktop, {.interval = 60000});
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, (fs::path(SOLVARET_BUILD_DIR) / "Data/2C.mid").c_str(),
                          IN_CLOSE_NOWRITE);
        StartUp r;
        const auto t0 = Clock::now();
        e2e::Process p = Launch(s, 60000, {});
        while (Clock::now() - t0 < 20s && (r.firstNoteMs < 0 || r.samplesMs < 0)) {
            char buf[4096];
            if (r.samplesMs < 0 && read(watch, buf, sizeof buf) > 0)
                r.samplesMs = Ms(Clock::now() - t0);
            if (r.firstNoteMs < 0 && s.painted(m_screen.Capture()))
                r.firstNoteMs = Ms(Clock::now() - t0);
            std::this_thread::sleep_for(1ms);
        }
        close(watch);
        std::this_thread::sleep_for(1s);
        r.rssKiB = RssKiB(p.Pid());
        p.Stop();
        return r;
    }

    // Resident memory once 100 notes have been played after the first, a note each 100 ms.
    long RssAfterNotes(const Subject& s) {
        e2e::WriteSettings(m_desktop, {.interval = 100});
        const fs::path log = m_desktop.Dir() / ("notes-" + s.name + ".log");
        e2e::Process p = Launch(s, 100, log, false);
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < 60s && Plays(log, s) < 101)
            std::this_thread::sleep_for(50ms);
        const long rss = RssKiB(p.Pid());
        p.Stop();
        return rss;
    }

    struct Idle {
        double cpuSeconds = 0, wakeUpsPerSecond = 0;
    };
    static constexpr int kIdleSeconds = 60;

    // CPU seconds and wake-ups over 60 s, a note every 2 s, from 3 s after the start: at the
    // default settings (nothing stored), or with sound off.
    Idle IdleCpu(const Subject& s, bool sound) {
        fs::remove(m_desktop.ConfigHome() / "Solvaret/Solvaret.ini");
        if (!sound)
            e2e::WriteSettings(m_desktop, {.soundOn = 0, .upNoteOnly = 0, .interval = 2000});
        e2e::Process p = Launch(s, 2000, {}, true, sound);
        std::this_thread::sleep_for(3s);
        const double before = CpuSeconds(p.Pid());
        const long switches = VoluntarySwitches(p.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        Idle idle{CpuSeconds(p.Pid()) - before,
                  double(VoluntarySwitches(p.Pid()) - switches) / kIdleSeconds};
        p.Stop();
        return idle;
    }

    // Milliseconds from each play after the first to the write that brings its first sounding
    // sample, for the plays that start from quiet: the program's stream was corked before them
    // (the reference's last write before them was silent). How many plays there were at all
    // goes into *all.
    std::vector<double> SoundOn(const Subject& s, int plays, int* all) {
        e2e::WriteSettings(m_desktop, {.interval = 2000});
        const fs::path log = m_desktop.Dir() / ("sound-" + s.name + ".log");
        e2e::Process p = Launch(s, 2000, log, true);
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < 60s && Plays(log, s) < plays + 1)
            std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(500ms);
        p.Stop();
        const std::vector<ProbeEvent> events = ReadProbe(log);
        std::vector<double> delays;
        bool first = true;
        *all = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].name != s.playEvent)
                continue;
            if (first) { // the stream is still starting at the first play
                first = false;
                continue;
            }
            ++*all;
            bool silentBefore = false;
            for (std::size_t j = i; j-- > 0;) {
                if (events[j].name == "cork") {
                    silentBefore = events[j].frame == 1;
                    break;
                }
                if (events[j].name == "write" && s.name == "reference") {
                    silentBefore = events[j].frame < 0;
                    break;
                }
            }
            for (std::size_t j = i + 1; silentBefore && j < events.size(); ++j)
                if (events[j].name == "write" && events[j].frame >= 0) {
                    delays.push_back(double(events[j].ns - events[i].ns) / 1e6);
                    break;
                }
        }
        return delays;
    }

private:
    e2e::Process Launch(const Subject& s, unsigned interval, const fs::path& probeLog,
                        bool logWrites = true, bool sound = true) {
        e2e::Environment env = m_desktop.Env();
        if (!probeLog.empty()) {
            env.Set("LD_PRELOAD", BENCH_PLAY_PROBE);
            env.Set("BENCH_PROBE_LOG", probeLog.string());
            env.Set("BENCH_PROBE_WRITES", logWrites ? "1" : "0");
        }
        return e2e::Process(s.argv(interval, sound), env,
                            {.cwd = SOLVARET_BUILD_DIR,
                             .outputPath = (m_desktop.Dir() / (s.name + ".out")).string(),
                             .errorPath = (m_desktop.Dir() / (s.name + ".err")).string()});
    }

    int Plays(const fs::path& log, const Subject& s) {
        int n = 0;
        for (const ProbeEvent& e : ReadProbe(log))
            n += e.name == s.playEvent;
        return n;
    }

    e2e::DesktopSession m_desktop;
    bench::Screen m_screen;
};

void Row(const char* figure, double program, double reference, const char* unit, double scale,
         const char* goal) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.1f%s", program * scale, unit);
    std::snprintf(b, sizeof b, "%.1f%s", reference * scale, unit);
    std::printf("  %-40s %10s %10s %7.2fx  %s\n", figure, a, b,
                reference > 0 ? program / reference : 0.0, goal);
}

void SoundRows(const std::vector<double>& program, const std::vector<double>& reference) {
    Row("play to first sound, median", Median(program), Median(reference), "ms", 1,
        "<= 15 ms, ref + 10 ms");
    Row("play to first sound, worst", Max(program), Max(reference), "ms", 1,
        "<= 15 ms, ref + 10 ms");
}

} // namespace

// app_bench --sound-server pipewire|pulseaudio: only play to first sound, on that server.
int SoundOnServer(e2e::SoundServer server) {
    try {
        Bench bench({.screen = e2e::Screen::Xvfb, .sound = server});
        const Subject program = Program(), reference = Reference();
        int pPlays = 0, rPlays = 0;
        const std::vector<double> pSound = bench.SoundOn(program, 8, &pPlays);
        const std::vector<double> rSound = bench.SoundOn(reference, 8, &rPlays);
        std::printf("app-%s: play to first sound on %s, Solvaret vs reference\n",
                    server == e2e::SoundServer::PipeWire ? "pipewire" : "pulseaudio",
                    e2e::Name(server));
        std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "program", "reference", "ratio",
                    "goal");
        SoundRows(pSound, rSound);
        std::printf("  (%zu of %d and %zu of %d plays started from quiet)\n", pSound.size(), pPlays,
                    rSound.size(), rPlays);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "app_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--sound-server")
        return SoundOnServer(std::string(argv[2]) == "pipewire" ? e2e::SoundServer::PipeWire
                                                                : e2e::SoundServer::PulseAudio);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        Bench bench;
        const Subject program = Program(), reference = Reference();
        // A first start of each, not counted, puts the files into the page cache.
        bench.Start(program);
        bench.Start(reference);
        std::vector<double> pFirst, rFirst, pSamples, rSamples, pRss, rRss;
        for (int i = 0; i < rounds; ++i) {
            const bool programFirst = i % 2 == 0;
            Bench::StartUp a = bench.Start(programFirst ? program : reference);
            Bench::StartUp b = bench.Start(programFirst ? reference : program);
            if (!programFirst)
                std::swap(a, b);
            pFirst.push_back(a.firstNoteMs);
            rFirst.push_back(b.firstNoteMs);
            pSamples.push_back(a.samplesMs);
            rSamples.push_back(b.samplesMs);
            pRss.push_back(double(a.rssKiB));
            rRss.push_back(double(b.rssKiB));
        }
        const double pNotes = double(bench.RssAfterNotes(program));
        const double rNotes = double(bench.RssAfterNotes(reference));
        const Bench::Idle pIdle = bench.IdleCpu(program, true);
        const Bench::Idle rIdle = bench.IdleCpu(reference, true);
        const Bench::Idle pQuiet = bench.IdleCpu(program, false);
        const Bench::Idle rQuiet = bench.IdleCpu(reference, false);
        int pPlays = 0, rPlays = 0;
        const std::vector<double> pSound = bench.SoundOn(program, 8, &pPlays);
        const std::vector<double> rSound = bench.SoundOn(reference, 8, &rPlays);

        std::printf("app: Solvaret vs reference (Qt window + bare FluidSynth), start-up median of "
                    "%d\n",
                    rounds);
        std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "program", "reference", "ratio",
                    "goal");
        Row("start-up: exec to first note on screen", Median(pFirst), Median(rFirst), "ms", 1,
            "<= 1.3x");
        Row("start-up: exec to samples loaded", Median(pSamples), Median(rSamples), "ms", 1,
            "<= 1.3x");
        Row("resident memory after start", Median(pRss), Median(rRss), "MiB", 1 / 1024.0,
            "<= 1.2x");
        Row("resident memory after 100 notes", pNotes, rNotes, "MiB", 1 / 1024.0, "<= 1.2x");
        constexpr double kIdle = Bench::kIdleSeconds;
        Row("idle CPU time over 60 s", pIdle.cpuSeconds, rIdle.cpuSeconds, "s", 1, "<= 0.25x");
        Row("idle CPU, % of one core", pIdle.cpuSeconds / kIdle, rIdle.cpuSeconds / kIdle, "%", 100,
            "<= 0.3%");
        Row("sound off: CPU, % of one core", pQuiet.cpuSeconds / kIdle, rQuiet.cpuSeconds / kIdle,
            "%", 100, "<= 0.1%");
        Row("sound off: wake-ups per second", pQuiet.wakeUpsPerSecond, rQuiet.wakeUpsPerSecond, "",
            1, "<= 2 per tick + timer");
        Row("idle: wake-ups per second", pIdle.wakeUpsPerSecond, rIdle.wakeUpsPerSecond, "", 1,
            "(for information)");
        SoundRows(pSound, rSound);
        std::printf("  (sound on: %zu of %d and %zu of %d plays started from quiet; one audio "
                    "period is 10 ms; sound off: the reference without its synth)\n",
                    pSound.size(), pPlays, rSound.size(), rPlays);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "app_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
