// Cost of opening the sound library and loading the 29 samples, beside a bare FluidSynth synth
// loading the same SoundFont, and the latency from KBGMPlay to the first sounding sample.
//
// Each measurement runs in a child process of its own (this program started again with a mode
// argument), so that resident memory is measured from a clean start; the modes alternate and the
// median of several rounds is printed. Run it in the build folder, where Data/ holds the samples.
#include "kbgm/kbgm_testing.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kPeriodMs = 10;
const char* const kStems[] = {"6C", "5B", "5A", "5G", "5F", "5E", "5D", "5C", "4B", "4A",
                              "4G", "4F", "4E", "4D", "4C", "3B", "3A", "3G", "3F", "3E",
                              "3D", "3C", "2B", "2A", "2G", "2F", "2E", "2D", "2C"};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What one child reports: seconds taken, resident memory added, and a note.
struct Cost {
    double seconds = 0;
    long kib = 0;
    std::string note;
};

void report(const Cost& c) {
    std::printf("%.6f %ld %s\n", c.seconds, c.kib, c.note.c_str());
}

int runLibrary() {
    const long before = residentKiB();
    const double t0 = now();
    Cost c;
    if (KBGMOpen(kPeriodMs, -1) == 0) {
        c.note = "audio";
    } else if (KBGMClose() == 0 && KBGMOpenOffline() == 0) {
        // A failed open keeps its synthesizer, looking for the sound server: closed first.
        c.note = "offline"; // no audio output here: the synthesizer alone
    } else {
        return 1;
    }
    for (const char* stem : kStems) {
        std::uint32_t sound = 0;
        const std::string path = std::string("Data\\") + stem + ".mid";
        if (KBGMLoadFile(&sound, path.c_str()) != 0)
            return 1;
    }
    c.seconds = now() - t0;
    c.kib = residentKiB() - before;
    report(c);
    KBGMClose();
    return 0;
}

int runBare(bool dynamic) {
    const char* soundFont = std::getenv("SOLVARET_SOUNDFONT");
    if (!soundFont)
        return 1;
    const long before = residentKiB();
    const double t0 = now();
    fluid_settings_t* settings = new_fluid_settings();
    if (dynamic)
        fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (fluid_synth_sfload(synth, soundFont, 1) == FLUID_FAILED)
        return 1;
    Cost c;
    c.seconds = now() - t0;
    c.kib = residentKiB() - before;
    c.note = dynamic ? "dynamic" : "default";
    report(c);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return 0;
}

// Frames from KBGMPlay to the first sample at -60 dB or louder, in the period rendered next.
int runLatency() {
    if (KBGMOpenOffline() != 0)
        return 1;
    std::uint32_t sound = 0;
    if (KBGMLoadFile(&sound, "Data\\4A.mid") != 0)
        return 1;
    const int period = KBGMPeriodFrames(kPeriodMs);
    std::vector<float> left(period), right(period);
    int worst = 0;
    for (int i = 0; i < 20; ++i) {
        KBGMPlay(sound, 0);
        KBGMRender(left.data(), right.data(), period);
        int first = period;
        for (int f = 0; f < period; ++f) {
            if (std::fabs(left[f]) >= 1e-3f || std::fabs(right[f]) >= 1e-3f) {
                first = f;
                break;
            }
        }
        worst = std::max(worst, first);
        KBGMStop();
        for (int j = 0; j < 10; ++j) // a tenth of a second of silence between plays
            KBGMRender(left.data(), right.data(), period);
    }
    std::printf("%d %d\n", worst, period);
    KBGMClose();
    return 0;
}

// Runs this program again in mode and returns the line it printed.
std::string child(const char* self, const char* mode) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return out;
}

bool parse(const std::string& line, Cost& c) {
    char note[64] = "";
    if (std::sscanf(line.c_str(), "%lf %ld %63s", &c.seconds, &c.kib, note) < 2)
        return false;
    c.note = note;
    return true;
}

Cost median(std::vector<Cost> v) {
    std::sort(v.begin(), v.end(),
              [](const Cost& a, const Cost& b) { return a.seconds < b.seconds; });
    Cost m = v[v.size() / 2];
    std::vector<long> kib;
    for (const Cost& c : v)
        kib.push_back(c.kib);
    std::sort(kib.begin(), kib.end());
    m.kib = kib[kib.size() / 2];
    return m;
}

int runAll(const char* self) {
    const char* modes[] = {"library", "bare", "bare-dynamic"};
    std::vector<Cost> costs[3];
    child(self, "bare"); // warms the page cache with the SoundFont
    for (int round = 0; round < kRounds; ++round) {
        for (int m = 0; m < 3; ++m) {
            Cost c;
            if (!parse(child(self, modes[m]), c)) {
                std::fprintf(stderr, "kbgm_bench: %s failed\n", modes[m]);
                return 1;
            }
            costs[m].push_back(c);
        }
    }
    const Cost lib = median(costs[0]), bare = median(costs[1]), dyn = median(costs[2]);
    int worst = 0, period = 0;
    if (std::sscanf(child(self, "latency").c_str(), "%d %d", &worst, &period) != 2) {
        std::fprintf(stderr, "kbgm_bench: latency failed\n");
        return 1;
    }
    std::printf("kbgm: KBGMOpen (%s) + 29 loads vs bare FluidSynth + sfload, median of %d\n",
                lib.note.c_str(), kRounds);
    std::printf("  %-34s %10s %10s %8s  %s\n", "figure", "library", "reference", "ratio", "goal");
    std::printf("  %-34s %8.1fms %8.1fms %8.2fx  <= 1.2x\n", "time vs bare synth",
                lib.seconds * 1e3, bare.seconds * 1e3, lib.seconds / bare.seconds);
    std::printf("  %-34s %7.1fMiB %7.1fMiB %8.2fx  <= 1.2x\n", "resident memory vs bare synth",
                lib.kib / 1024.0, bare.kib / 1024.0,
                static_cast<double>(lib.kib) / static_cast<double>(bare.kib));
    std::printf("  %-34s %8.1fms %8.1fms %8.2fx  (for information)\n",
                "time vs bare, dynamic loading", lib.seconds * 1e3, dyn.seconds * 1e3,
                lib.seconds / dyn.seconds);
    std::printf("  %-34s %7.1fMiB %7.1fMiB %8.2fx  (for information)\n",
                "memory vs bare, dynamic loading", lib.kib / 1024.0, dyn.kib / 1024.0,
                static_cast<double>(lib.kib) / static_cast<double>(dyn.kib));
    std::printf("  %-34s %7d fr %7d fr %8.2fx  < 1 period\n", "KBGMPlay to first sound, worst",
                worst, period, static_cast<double>(worst) / period);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return runAll(argv[0]);
    const std::string mode = argv[1];
    if (mode == "library")
        return runLibrary();
    if (mode == "bare")
        return runBare(false);
    if (mode == "bare-dynamic")
        return runBare(true);
    if (mode == "latency")
        return runLatency();
    std::fprintf(stderr, "usage: kbgm_bench [library|bare|bare-dynamic|latency]\n");
    return 2;
}
