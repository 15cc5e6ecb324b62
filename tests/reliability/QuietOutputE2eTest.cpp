// The sound library's output goes quiet while nothing sounds, and comes back for the next
// sound: after a long silence, after KBGMStop, and after a close and a new open while quiet,
// the next note sounds on the sink at its own pitch.
#include "LibraryInDesktop.h"
#include "Pitch.h"

#include "kbgm/KBGM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct QuietCase {
    const char* name;
    std::function<void()> between; // after the first note has sounded
    const char* next;              // the note played then
    int key;
};

const QuietCase kCases[] = {
    {"AfterALongSilence", [] { std::this_thread::sleep_for(3s); }, "Data\\4C.mid", 60},
    {"StoppedThenPlayed",
     [] {
         KBGMStop();
         std::this_thread::sleep_for(300ms);
     },
     "Data\\6C.mid", 84},
    {"ClosedWhileQuietAndOpenedAgain",
     [] {
         std::this_thread::sleep_for(1500ms);
         const auto start = Clock::now();
         EXPECT_EQ(KBGMClose(), 0);
         EXPECT_LT(Clock::now() - start, 1s);
         EXPECT_EQ(KBGMOpen(10, -1), 0);
     },
     "Data\\2C.mid", 36},
};

class QuietOutput : public ::testing::TestWithParam<QuietCase> {
protected:
    reliability::LibraryInDesktop library_;
};

TEST_P(QuietOutput, TheNextNoteSoundsAtItsPitch) {
    ASSERT_EQ(KBGMOpen(10, -1), 0);
    std::uint32_t first = 0;
    ASSERT_EQ(KBGMLoadFile(&first, "Data\\4A.mid"), 0);
    ASSERT_EQ(KBGMPlay(first, 0), 0);
    const std::size_t start = library_.Desktop().RecordedCount();
    ASSERT_TRUE(library_.WaitForSound(start, 4800, 5s)) << "the first note did not sound";

    GetParam().between();
    std::uint32_t next = 0;
    ASSERT_EQ(KBGMLoadFile(&next, GetParam().next), 0);
    const std::size_t from = library_.Desktop().RecordedCount();
    ASSERT_EQ(KBGMPlay(next, 0), 0);
    // 0.4 s of the note, from 20 ms after its onset.
    const auto sound = library_.WaitForSound(from, 20000, 5s);
    ASSERT_TRUE(sound) << "the note after the quiet did not sound";
    const double expected = keyFrequency(GetParam().key);
    const double pitch =
        estimatePitch(sound->data() + 960, sound->size() - 960, e2e::DesktopSession::kSampleRate,
                      expected / 1.5, expected * 1.5);
    EXPECT_NEAR(pitch, expected, expected * 0.02) << GetParam().next;
}

INSTANTIATE_TEST_SUITE_P(Quiet, QuietOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
