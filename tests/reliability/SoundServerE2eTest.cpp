// The real sound library in this process, against a real private PulseAudio that crashes and
// comes back, starts only after the library, or does not answer (stopped): the library reports
// failure for the plays that cannot sound, never waits long for the server, and once the server
// is back, a play soon sounds on its sink; it finds the server again without a play, so that
// the first play after a quiet spell sounds. ALSA has Debian's configuration, whose default device
// is the same server while that runs: a server that does not answer must not hold the open
// through ALSA either.
#include "LibraryInDesktop.h"

#include "kbgm/KBGM.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ServerFault {
    const char* name;
    bool beforeOpen; // the fault is there when the library opens, else it comes while it plays
    std::function<void(e2e::DesktopSession&)> fault;
    std::function<void(e2e::DesktopSession&)> mend;
};

// Failure messages name the case.
void PrintTo(const ServerFault& c, std::ostream* out) {
    *out << c.name;
}

const ServerFault kFaults[] = {
    {"RestartedWhilePlaying", false, [](e2e::DesktopSession& d) { d.KillSoundServer(); },
     [](e2e::DesktopSession& d) { d.StartSoundServer(); }},
    {"StartedAfterTheOpen", true, [](e2e::DesktopSession& d) { d.KillSoundServer(); },
     [](e2e::DesktopSession& d) { d.StartSoundServer(); }},
    {"StoppedAtTheOpen", true, [](e2e::DesktopSession& d) { d.StopSoundServer(); },
     [](e2e::DesktopSession& d) { d.ContinueSoundServer(); }},
};

class SoundServer : public ::testing::TestWithParam<ServerFault> {
protected:
    void SetUp() override { ASSERT_EQ(KBGMLoadFile(&sound_, "Data\\4A.mid"), 0); }
    e2e::DesktopSession& desktop() { return library_.Desktop(); }

    // The fault as the case brings it: before the open, or after a first sound.
    void Fault(const ServerFault& c) {
        if (c.beforeOpen) {
            c.fault(desktop());
            const auto start = Clock::now();
            EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_AUDIO);
            EXPECT_LT(Clock::now() - start, 4s) << "the open waited for the server";
        } else {
            ASSERT_EQ(KBGMOpen(10, -1), 0);
            ASSERT_TRUE(library_.PlayUntilHeard(sound_, 3s)) << "no sound before the fault";
            c.fault(desktop());
        }
    }

    // Plays every 100 ms, as the drill at its shortest interval, until a play fails.
    bool PlayUntilAFailure(std::chrono::milliseconds within) {
        for (const auto until = Clock::now() + within; Clock::now() < until;) {
            KBGMStop();
            if (KBGMPlay(sound_, 0) != 0)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    reliability::LibraryInDesktop library_;
    std::uint32_t sound_ = 0;
};

TEST_P(SoundServer, PlaysFailWhileItCannotSoundAndTheNextPlaySoundsOnceItIsBack) {
    const ServerFault& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Fault(c));
    if (c.beforeOpen)
        EXPECT_NE(KBGMPlay(sound_, 0), 0);
    else
        EXPECT_TRUE(PlayUntilAFailure(3s)) << "every play reported success without a server";
    // Plays meanwhile, as the drill's ticks, each of them quick.
    Clock::duration longest{};
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        KBGMStop();
        KBGMPlay(sound_, 0);
        longest = std::max(longest, Clock::now() - start);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(longest, 100ms) << "a play waited for the server";

    c.mend(desktop());
    const std::optional<Clock::duration> heard = library_.PlayUntilHeard(sound_, 6s);
    ASSERT_TRUE(heard) << "no sound on the sink 6 s after the server was back";
    RecordProperty("seconds_to_sound",
                   std::to_string(std::chrono::duration<double>(*heard).count()));
    EXPECT_LT(*heard, 3s) << "the sound came back only after "
                          << std::chrono::duration<double>(*heard).count() << " s";
}

TEST_P(SoundServer, TheServerIsFoundAgainWithoutAPlayAndTheFirstPlaySounds) {
    const ServerFault& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Fault(c));
    c.mend(desktop());
    // Nothing is played meanwhile: the library looks for the server every 2 s on its own.
    std::this_thread::sleep_for(3s);
    const std::size_t from = desktop().RecordedCount();
    KBGMStop();
    EXPECT_EQ(KBGMPlay(sound_, 0), 0) << "the first play 3 s after the server was back failed";
    EXPECT_TRUE(library_.WaitForSound(from, e2e::DesktopSession::kSampleRate / 10, 2s))
        << "the first play after the server was back did not sound";
}

INSTANTIATE_TEST_SUITE_P(Faults, SoundServer, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
