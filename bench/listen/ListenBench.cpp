// Listening: how well and how fast the pitch tracker hears rendered instruments, whether a room
// without notes answers, and the CPU the microphone input takes while it listens.
//
// Offline, over the rendered set (every natural note C2–C6 of each instrument that reaches it,
// at two levels, 0 and −24 dB): correct first answers, octave errors, notes not heard, and the
// time from the onset of the sound to the hop that made its pitch stable (the microphone input
// adds up to one 10 ms fragment of the server). The reference for the latency is the tracker
// on made tones (a sine with a 10 ms attack at every note): what the method itself takes.
// A minute of room (speech, clicks, noise) counts false answers, offline and through a private
// PulseAudio. CPU: the microphone input listening for 20 s to a null sink's monitor, against
// parec recording the same source.
#include "DesktopSession.h"
#include "PitchTrackerFixture.h"
#include "ProcessStats.h"
#include "practice/listen/MicInput.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace listen_test;

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[at];
}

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
};

Offline RenderedSet(const fs::path& dir) {
    Offline total;
    for (const Instrument& instrument : Instruments()) {
        Sequence sequence{.keys = NaturalKeys(instrument.lowest, instrument.highest)};
        const std::vector<float> rendered = Render(instrument, sequence, dir);
        if (rendered.empty())
            throw std::runtime_error(std::string("fluidsynth did not render ") + instrument.name);
        const auto onsets = SoundingOnsets(rendered, sequence);
        for (double gain : {0.0, -24.0}) {
            std::vector<float> sound = rendered;
            Scale(sound, gain);
            const Score s = Judge(sequence.keys, onsets, Track(sound));
            total.notes += s.notes;
            total.right += s.right;
            total.octave += s.octaveOff;
            total.wrong += s.wrong;
            total.missed += s.missed;
            total.extra += s.extra;
            total.latency.insert(total.latency.end(), s.latencyMs.begin(), s.latencyMs.end());
            for (const std::string& f : s.failures)
                total.misses +=
                    std::string(instrument.name) + (gain < 0 ? " quiet " : " loud ") + f + "; ";
        }
    }
    return total;
}

std::vector<double> MadeToneLatency() {
    std::vector<double> latency;
    for (int key : NaturalKeys()) {
        std::vector<float> sound = Silence(0.5);
        Append(sound, Tone({.midi = double(key)}));
        Append(sound, Silence(0.5));
        for (const auto& a : Track(sound))
            latency.push_back(PitchTracker::FramesToMs(a.heardFrame - kRate / 2));
    }
    return latency;
}

// CPU of the microphone input listening, and of parec on the same source, over `seconds`.
std::pair<double, double> ListeningCpu(double seconds) {
    e2e::DesktopSession desktop({.screen = e2e::Screen::None});
    e2e::UseSessionSound(desktop, {"XDG_RUNTIME_DIR"});
    desktop.Run({"pactl", "load-module", "module-null-sink", "sink_name=mic", "rate=48000"});
    desktop.Run({"pactl", "set-default-source", "mic.monitor"});
    // Room noise keeps the source delivering, as a microphone does.
    const fs::path noise = desktop.Dir() / "noise.wav";
    WriteWav(noise, Noise(seconds + 10.0, -50.0, 5));
    e2e::Process feed({"paplay", "-d", "mic", "--latency-msec=10", noise.string()}, desktop.Env());

    int argc = 1;
    char name[] = "listen_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    practice::listen::MicInput mic([](int, qint64) {}, [](auto) {});
    mic.Start();
    // Two seconds to start, then the span measured.
    double from = 0.0, to = 0.0;
    QTimer::singleShot(2000, [&] { from = reliability::CpuSeconds(getpid()); });
    QTimer::singleShot(int(2000 + seconds * 1000), [&] {
        to = reliability::CpuSeconds(getpid());
        app.quit();
    });
    app.exec();
    const bool listened = mic.CurrentStatus() == practice::listen::MicInput::Status::Listening;
    mic.Stop();
    if (!listened)
        throw std::runtime_error("the microphone input did not listen");

    e2e::Process parec({"parec", "-d", "mic.monitor", "--latency-msec=10", "--rate=48000",
                        "--channels=1", "--format=float32le", "--raw"},
                       desktop.Env());
    sleep(2);
    const double refFrom = reliability::CpuSeconds(parec.Pid());
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const double refTo = reliability::CpuSeconds(parec.Pid());
    return {(to - from) / seconds * 100.0, (refTo - refFrom) / seconds * 100.0};
}

} // namespace

int main() {
    try {
        const fs::path dir = fs::temp_directory_path() / "solvaret-listen-renders";
        const Offline set = RenderedSet(dir);
        const auto made = MadeToneLatency();
        const auto room = Track(RoomSound(60.0, dir / "speech"));
        const auto [cpu, refCpu] = ListeningCpu(20.0);

        std::printf("listen: pitch tracker over %d rendered notes (5 instruments, 2 levels); "
                    "CPU vs parec on the same source\n",
                    set.notes);
        std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "listen", "reference", "ratio",
                    "goal");
        const double right = 100.0 * set.right / set.notes;
        Row("correct first answers", Fmt("%.1f%%", right), "100.0%", right / 100.0, ">= 98 %");
        Row("octave errors", Fmt("%.1f%%", 100.0 * set.octave / set.notes), "0.0%", -1, "< 1 %");
        Row("other wrong answers", Fmt("%.1f%%", 100.0 * set.wrong / set.notes), "0.0%", -1,
            "(for information)");
        Row("notes not heard", Fmt("%.1f%%", 100.0 * set.missed / set.notes), "0.0%", -1,
            "(for information)");
        Row("false answers in 60 s of room", Fmt("%.0f", double(room.size())), "0", -1, "0");
        const double median = Percentile(set.latency, 0.5), p90 = Percentile(set.latency, 0.9);
        const double refMedian = Percentile(made, 0.5), refP90 = Percentile(made, 0.9);
        Row("onset to answer, median", Fmt("%.1fms", median), Fmt("%.1fms", refMedian),
            median / refMedian, "<= 60 ms");
        Row("onset to answer, 90th percentile", Fmt("%.1fms", p90), Fmt("%.1fms", refP90),
            p90 / refP90, "<= 100 ms");
        Row("CPU while listening, % of one core", Fmt("%.2f%%", cpu), Fmt("%.2f%%", refCpu),
            refCpu > 0 ? cpu / refCpu : -1, "<= 2 %");
        std::printf("  (latency offline, to the end of the hop; the input adds up to one 10 ms "
                    "fragment; the reference: made tones)\n");
        if (!set.misses.empty())
            std::printf("  (%s)\n", set.misses.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listen_bench: %s\n", e.what());
        return 1;
    }
}
