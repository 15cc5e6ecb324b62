// The sound library on the two sound servers of Debian's desktops, PulseAudio and PipeWire's
// PulseAudio server, each private to the test with a null sink whose monitor is recorded:
// every sample at its pitch, silence after KBGMStop, and no gap inside a sounding note while
// every core is busy.
#include "DesktopSession.h"
#include "Pitch.h"
#include "SmfWriter.h"
#include "kbgm/KBGM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

constexpr double kRate = DesktopSession::kSampleRate;

std::size_t Frames(std::chrono::milliseconds span) {
    return static_cast<std::size_t>(kRate * static_cast<double>(span.count()) / 1000.0);
}

int Peak(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(x[i])));
    return peak;
}

// Where sounds begin: the first sample of at least kOnset after a stretch of at least quiet
// samples below kQuiet.
constexpr int kOnset = 300, kQuiet = 30;
std::vector<std::size_t> Onsets(const std::vector<std::int16_t>& x, std::size_t quiet) {
    std::vector<std::size_t> onsets;
    std::size_t still = quiet; // the recording starts quiet
    bool armed = true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int level = std::abs(static_cast<int>(x[i]));
        still = level < kQuiet ? still + 1 : 0;
        armed = armed || still >= quiet;
        if (armed && level >= kOnset) {
            onsets.push_back(i);
            armed = false;
        }
    }
    return onsets;
}

// The sample files of the build tree, by stem, with the key each one sounds.
// The drill's samples (stems of the note table, "4C"), and three of standard notation's
// ("p037", one per MIDI key), sharps the drill has none of, low, middle and high.
std::map<std::string, int> SampleKeys() {
    std::map<std::string, int> keys;
    for (const auto& entry : std::filesystem::directory_iterator("Data"))
        if (const int key = smfw::keyOfStem(entry.path().stem().c_str());
            entry.path().extension() == ".mid" && key >= 0)
            keys[entry.path().stem().string()] = key;
    return keys;
}
const std::map<std::string, int> kNotationSamples{{"p037", 37}, {"p066", 66}, {"p090", 90}};

// One private session per server for the whole run, the library opened on it in this process.
class OnSoundServer : public ::testing::TestWithParam<SoundServer> {
protected:
    void SetUp() override {
        std::unique_ptr<DesktopSession>& session = s_sessions[GetParam()];
        if (!session)
            session = std::make_unique<DesktopSession>(
                SessionOptions{.screen = Screen::None, .sound = GetParam()});
        desktop = session.get();
        UseSessionSound(*desktop, {"XDG_RUNTIME_DIR", "HOME", "DBUS_SESSION_BUS_ADDRESS"});
        // A silent stream keeps the sink running, so that the recording follows the clock.
        keepAwake = Process({"pacat", "-p", "-d", "cap", "--raw", "--format=s16le", "--rate=48000",
                             "--channels=1", "/dev/zero"},
                            desktop->Env());
        const std::size_t start = desktop->RecordedCount();
        for (int i = 0; i < 100 && desktop->RecordedCount() < start + Frames(50ms); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_GE(desktop->RecordedCount(), start + Frames(50ms))
            << "the null sink's monitor delivers nothing";
        ASSERT_EQ(KBGMOpen(10, -1), 0) << "no audio output on " << Name(GetParam());
    }
    void TearDown() override {
        KBGMClose();
        keepAwake.Stop();
        if (HasFailure() && desktop != nullptr) // null when the session did not start
            desktop->KeepFolder();
    }
    static void TearDownTestSuite() { s_sessions.clear(); }

    std::uint32_t Load(const std::string& stem) {
        std::uint32_t sound = 0;
        EXPECT_EQ(KBGMLoadFile(&sound, ("Data\\" + stem + ".mid").c_str()), 0) << stem;
        return sound;
    }
    // What the sink got from now on, once span has passed.
    std::vector<std::int16_t> RecordFor(std::size_t from, std::chrono::milliseconds span) {
        std::this_thread::sleep_for(span);
        return desktop->RecordedSamples(from);
    }
    // What was recorded from sample `from`, counted at `since`, up to `span` after now. The
    // recorder runs behind under load: it waits (5 s at most) until that much has arrived.
    std::vector<std::int16_t> RecordThrough(std::size_t from,
                                            std::chrono::steady_clock::time_point since,
                                            std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        const std::size_t frames =
            Frames(std::chrono::duration_cast<std::chrono::milliseconds>(until - since));
        std::this_thread::sleep_for(span);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (desktop->RecordedCount() < from + frames &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return desktop->RecordedSamples(from);
    }

    DesktopSession* desktop = nullptr;
    Process keepAwake;
    static inline std::map<SoundServer, std::unique_ptr<DesktopSession>> s_sessions;
};

// The longest run of samples at rest (|x| <= 2) in x[from..to), and where it starts.
std::pair<std::size_t, std::size_t> LongestRest(const std::vector<std::int16_t>& x,
                                                std::size_t from, std::size_t to) {
    std::size_t run = 0, longest = 0, longestAt = from;
    for (std::size_t j = from; j < std::min(to, x.size()); ++j) {
        run = std::abs(static_cast<int>(x[j])) <= 2 ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            longestAt = j + 1 - run;
        }
    }
    return {longest, longestAt};
}

// The longest stretch of x[from..to) with no rest of 1 ms or more in it, 5 ms away from any.
std::pair<std::size_t, std::size_t> LongestWithoutGap(const std::vector<std::int16_t>& x,
                                                      std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    std::pair<std::size_t, std::size_t> best{from, from};
    std::size_t start = from, run = 0;
    const auto consider = [&](std::size_t begin, std::size_t end) {
        if (end > begin && end - begin > best.second - best.first)
            best = {begin, end};
    };
    for (std::size_t j = from; j < to; ++j) {
        run = std::abs(static_cast<int>(x[j])) <= 2 ? run + 1 : 0;
        if (run == Frames(1ms)) {
            const std::size_t gapAt = j + 1 - run;
            consider(start, gapAt > start + Frames(5ms) ? gapAt - Frames(5ms) : start);
        }
        if (run >= Frames(1ms))
            start = j + 1 + Frames(5ms);
    }
    consider(start, to);
    return best;
}

TEST_P(OnSoundServer, EverySampleSoundsAtItsPitch) {
    std::map<std::string, int> keys = SampleKeys();
    ASSERT_EQ(keys.size(), 29u);
    for (const auto& [stem, key] : kNotationSamples) {
        ASSERT_TRUE(std::filesystem::exists("Data/" + stem + ".mid")) << stem;
        keys[stem] = key;
    }
    for (const auto& [stem, key] : keys) {
        const std::uint32_t sound = Load(stem);
        // Gaps have a check of their own below: the pitch is read from 0.3 s of the held note
        // past the attack, or, in a take with gaps, from its longest part without one of at
        // least 0.12 s; up to six takes.
        for (int take = 1;; ++take) {
            const std::size_t from = desktop->RecordedCount();
            ASSERT_EQ(KBGMPlay(sound, 0), 0) << stem;
            std::this_thread::sleep_for(500ms);
            KBGMStop();
            const std::vector<std::int16_t> x = RecordFor(from, 250ms);
            const std::vector<std::size_t> onsets = Onsets(x, 0);
            ASSERT_FALSE(onsets.empty()) << stem << ": no sound";
            const std::size_t at = onsets[0] + Frames(60ms);
            ASSERT_LE(at + Frames(300ms), x.size()) << stem;
            const auto [begin, end] = LongestWithoutGap(x, at, at + Frames(300ms));
            if (end - begin < Frames(120ms)) {
                ASSERT_LT(take, 6) << stem << ": every take had gaps";
                continue;
            }
            std::vector<float> held(end - begin);
            for (std::size_t j = begin; j < end; ++j)
                held[j - begin] = static_cast<float>(x[j]) / 32768.0f;
            const double f = estimatePitch(held.data(), held.size(), kRate, 50, 2000);
            const double want = keyFrequency(key);
            EXPECT_LT(std::fabs(f - want) / want, 0.01)
                << stem << ": " << f << " Hz, want " << want << " (take " << take << ", "
                << held.size() * 1000 / Frames(1000ms) << " ms read)";
            break;
        }
    }
}

TEST_P(OnSoundServer, StopLeavesSilence) {
    const std::uint32_t sound = Load("4A");
    ASSERT_EQ(KBGMPlay(sound, 0), 0);
    std::this_thread::sleep_for(400ms);
    const std::size_t stoppedAt = desktop->RecordedCount();
    ASSERT_EQ(KBGMStop(), 0);
    const std::vector<std::int16_t> after = RecordFor(stoppedAt, 700ms);
    const std::vector<std::int16_t> all = desktop->RecordedSamples();
    EXPECT_GE(Peak(all, stoppedAt - Frames(300ms), stoppedAt), 1000) << "the note did not sound";
    // What the server held at the stop may still come out; after 150 ms nothing may.
    ASSERT_GE(after.size(), Frames(500ms)) << "the recording stalled";
    EXPECT_LE(Peak(after, Frames(150ms), after.size()), 2) << "sound after KBGMStop";
}

// Busy loops on every core this process may run on (the machine's, unless it is pinned to some
// of them), at the user's own priority, for as long as the object lives.
class CpuLoad {
public:
    explicit CpuLoad(const Environment& env) {
        cpu_set_t usable;
        const int cores =
            sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
        for (int i = 0; i < std::max(1, cores); ++i)
            m_loops.emplace_back(std::vector<std::string>{"sh", "-c", "while :; do :; done"}, env);
    }

private:
    std::vector<Process> m_loops;
};

// The time the hypervisor has kept from each CPU of this machine so far ("steal" in /proc/stat),
// in clock ticks; all zero on a machine of its own.
std::vector<long long> StolenTicks() {
    std::ifstream stat("/proc/stat");
    std::vector<long long> stolen;
    for (std::string line; std::getline(stat, line);) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(line[3]))
            continue;
        std::istringstream fields(line.substr(line.find(' ')));
        long long field[8] = {};
        for (long long& value : field)
            fields >> value;
        stolen.push_back(field[7]);
    }
    return stolen;
}

// The most any one CPU lost to the hypervisor between the two readings.
std::chrono::milliseconds MostStolen(const std::vector<long long>& before,
                                     const std::vector<long long>& after) {
    long long most = 0;
    for (std::size_t cpu = 0; cpu < std::min(before.size(), after.size()); ++cpu)
        most = std::max(most, after[cpu] - before[cpu]);
    return std::chrono::milliseconds(most * 1000 / sysconf(_SC_CLK_TCK));
}

// Inside a sounding note the signal never rests at zero for 1 ms: a run that long is a gap, the
// server playing silence because the library's audio came late.
//
// In a virtual machine the host may also stop a CPU for a while; a server period missed then
// is a gap too, the host's doing. So a take with gaps is taken again, up to three takes in all,
// when some CPU lost 10 ms or more to the host during it. A gap in a take with no such loss
// fails at once, and so does a gap in every take.
TEST_P(OnSoundServer, NoGapInsideANoteUnderFullLoad) {
    const std::vector<std::string> stems = {"4A", "2C", "6C", "3E", "5G", "4C"};
    std::vector<std::uint32_t> sounds;
    for (const std::string& stem : stems)
        sounds.push_back(Load(stem));
    constexpr int kTakes = 3;
    constexpr auto kHostStall = 10ms;
    for (int take = 1;; ++take) {
        std::size_t from = 0;
        std::vector<std::int16_t> x;
        const std::vector<long long> stolenBefore = StolenTicks();
        {
            CpuLoad load(desktop->Env());
            std::this_thread::sleep_for(300ms);
            from = desktop->RecordedCount();
            const auto started = std::chrono::steady_clock::now();
            for (std::uint32_t sound : sounds) {
                ASSERT_EQ(KBGMPlay(sound, 0), 0);
                std::this_thread::sleep_for(1000ms); // the note lasts 1 s
                KBGMStop();
                std::this_thread::sleep_for(250ms);
            }
            x = RecordThrough(from, started, 200ms);
        }
        const std::chrono::milliseconds stolen = MostStolen(stolenBefore, StolenTicks());
        const std::vector<std::size_t> onsets = Onsets(x, Frames(150ms));
        ASSERT_EQ(onsets.size(), sounds.size()) << "one sound per play expected";
        std::ostringstream gaps;
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            // The held part of the note: from its start to 0.9 s.
            const auto [longest, longestAt] = LongestRest(x, onsets[i], onsets[i] + Frames(900ms));
            if (longest >= Frames(1ms))
                gaps << stems[i] << ": " << longest << " silent samples "
                     << static_cast<double>(longestAt - onsets[i]) / kRate * 1000
                     << " ms into the note\n";
        }
        if (gaps.str().empty())
            break;
        if (stolen >= kHostStall && take < kTakes) {
            std::printf("take %d had gaps while a CPU lost %lld ms to the host; again\n%s", take,
                        static_cast<long long>(stolen.count()), gaps.str().c_str());
            continue;
        }
        ADD_FAILURE() << "take " << take << " of " << kTakes << ", a CPU lost at most "
                      << stolen.count() << " ms to the host:\n"
                      << gaps.str();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, OnSoundServer,
                         ::testing::Values(SoundServer::PulseAudio, SoundServer::PipeWire),
                         [](const auto& info) { return std::string(Name(info.param)); });

} // namespace
} // namespace e2e
