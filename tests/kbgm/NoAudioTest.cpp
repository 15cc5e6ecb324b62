// With no audio output at all, opening fails and nothing else breaks; plays fail as well, for
// as long as there is no output. The offline output opens all the same.
#include "Offline.h"

#include <gtest/gtest.h>

namespace {

TEST(NoAudio, OpenFailsAndLoadingStillWorks) {
    EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_AUDIO);
    std::uint32_t sound = 0;
    EXPECT_EQ(KBGMLoadFile(&sound, "Data\\4C.mid"), 0);
    EXPECT_NE(sound, 0u);
    EXPECT_EQ(KBGMPlay(sound, 0), KBGM_ERR_AUDIO);
    EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_AUDIO) << "opened again: still no output";
    EXPECT_EQ(KBGMStop(), 0);
    EXPECT_EQ(KBGMFree(sound), 0);
    EXPECT_EQ(KBGMClose(), 0);
    // The failed open left nothing behind that blocks a later one.
    EXPECT_EQ(KBGMOpenOffline(), 0);
    EXPECT_EQ(KBGMClose(), 0);
}

TEST(NoAudio, OfflineOutputOpensAndPlaysUntilItIsChosenAway) {
    EXPECT_EQ(KBGMUseOfflineOutput(2), KBGM_ERR_ARGUMENT);
    ASSERT_EQ(KBGMUseOfflineOutput(1), 0);
    EXPECT_EQ(KBGMOpen(10, -1), 0);
    std::uint32_t sound = 0;
    ASSERT_EQ(KBGMLoadFile(&sound, "Data\\4C.mid"), 0);
    EXPECT_EQ(KBGMPlay(sound, 0), 0);
    // The library's own thread renders it; the caller does not.
    float left[480], right[480];
    EXPECT_EQ(KBGMRender(left, right, 480), KBGM_ERR_NOT_OPEN);
    EXPECT_EQ(KBGMStop(), 0);
    EXPECT_EQ(KBGMClose(), 0);
    ASSERT_EQ(KBGMUseOfflineOutput(0), 0);
    EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_AUDIO);
    EXPECT_EQ(KBGMClose(), 0);
}

} // namespace
