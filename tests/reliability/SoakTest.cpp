// Thousands of drill ticks at the shortest interval, in-process, with sound and names on and
// the real sound library: KBGMOpen is routed to the library's offline synthesizer and a thread
// renders it period by period as an audio driver would (the link wraps KBGMOpen, KBGMClose and
// KBGMPlay). The drill keeps running, nothing fails, no file descriptor leaks; under the
// sanitizer build a shorter run must be free of memory errors and leaks.
#include "DrillChecks.h"
#include "DrillFixture.h"

#include "kbgm/kbgm_testing.h"

#include <atomic>
#include <thread>
#include <vector>

extern "C" {
int __real_KBGMClose(void);
int __real_KBGMPlay(uint32_t sound, int mode);
}

namespace {

std::atomic<bool> g_rendering{false};
std::thread g_renderer;
std::atomic<int> g_plays{0};
std::atomic<int> g_failedPlays{0};

void StopRenderer() {
    g_rendering = false;
    if (g_renderer.joinable())
        g_renderer.join();
}

} // namespace

extern "C" {

int __wrap_KBGMOpen(int periodMs, int) {
    const int result = KBGMOpenOffline();
    if (result == 0) {
        const int frames = KBGMPeriodFrames(periodMs);
        g_rendering = true;
        g_renderer = std::thread([frames, periodMs] {
            std::vector<float> left(static_cast<std::size_t>(frames)), right(left);
            while (g_rendering) {
                KBGMRender(left.data(), right.data(), frames);
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            }
        });
    }
    return result;
}

int __wrap_KBGMClose(void) {
    StopRenderer();
    return __real_KBGMClose();
}

int __wrap_KBGMPlay(uint32_t sound, int mode) {
    const int result = __real_KBGMPlay(sound, mode);
    ++g_plays;
    g_failedPlays += result != 0;
    return result;
}
}

namespace reliability {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kTicks = 1000;
#else
constexpr int kTicks = 3000;
#endif
constexpr int kWarmUp = 200;

using Soak = drill_test::DrillFixture;

TEST_F(Soak, ThousandsOfTicksAtTenMilliseconds) {
    Store("Interval", 10);
    Store("SoundOn", 1);
    Store("WordOn", 1);
    Store("UpNoteOnly", 0);
    g_plays = 0;
    g_failedPlays = 0;
    Activate();
    ASSERT_TRUE(modals.Boxes().empty()) << "the set-up reported a failure";
    ASSERT_EQ(view->GetTimerPeriod(NOTE_TIMER_ID), 10u);

    ASSERT_TRUE(testing_support::PumpUntil([] { return g_plays >= kWarmUp; }, 60000));
    const int descriptors = OpenDescriptors();
    ASSERT_TRUE(testing_support::PumpUntil([] { return g_plays >= kTicks; }, 240000))
        << "only " << g_plays << " plays";

    EXPECT_EQ(g_failedPlays, 0);
    EXPECT_TRUE(modals.Boxes().empty());
    EXPECT_LE(OpenDescriptors(), descriptors);
    EXPECT_EQ(view->GetTimerPeriod(NOTE_TIMER_ID), 10u) << "the drill stopped";
    RepaintNow();
    EXPECT_TRUE(NoteheadDrawn(Surface(), view->m_nNote));
    EXPECT_TRUE(LabelDrawn(Surface()));
    DestroyView();
    EXPECT_FALSE(g_renderer.joinable()) << "the library was not closed";
}

} // namespace
} // namespace reliability
