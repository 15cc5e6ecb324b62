// No audio output (this test runs with no sound server and an empty ALSA configuration), or a
// SoundFont that cannot be read: "1" at start, every sample still loads, and the drill draws
// and names its notes; each play fails with "3" and the repaint goes on.
#include "DrillChecks.h"
#include "DrillFixture.h"

#include "drill/NoteTable.h"
#include "kbgm/kbgm_testing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace reliability {
namespace {

namespace fs = std::filesystem;

struct SoundFontCase {
    const char* name;
    std::string path; // SOLVARET_SOUNDFONT; empty leaves the lookup to the library
    bool makeGarbage = false;
};

class NoSound : public drill_test::DrillFixture,
                public ::testing::WithParamInterface<SoundFontCase> {
protected:
    void SetUp() override {
        DrillFixture::SetUp();
        std::string path = GetParam().path;
        if (GetParam().makeGarbage) {
            path = config.Dir().toStdString() + "/garbage.sf2";
            std::ofstream(path) << "RIFF\x10\0\0\0sfbkLIST not a SoundFont";
        }
        if (path.empty())
            unsetenv("SOLVARET_SOUNDFONT");
        else
            setenv("SOLVARET_SOUNDFONT", path.c_str(), 1);
    }
    void TearDown() override {
        DrillFixture::TearDown();
        unsetenv("SOLVARET_SOUNDFONT");
    }
};

TEST_P(NoSound, OneAtStartThenTheDrillDrawsAndNamesNotes) {
    if (!GetParam().path.empty() || GetParam().makeGarbage) {
        // The SoundFont alone already makes the open fail, audio output or not.
        EXPECT_NE(KBGMOpenOffline(), 0);
        KBGMClose();
    }
    Activate();
    EXPECT_EQ(drill_test::BoxTexts(modals), std::vector<std::string>{"1"});
    for (int i = 0; i < 29; ++i)
        EXPECT_NE(g_noteTable[i].sound, 0u) << "row " << i;

    for (int note : {1, 15, 19}) {
        modals.Clear();
        view->m_nNote = note;
        RepaintNow();
        EXPECT_EQ(drill_test::BoxTexts(modals), std::vector<std::string>{"3"}) << note;
        const QImage surface = Surface();
        EXPECT_TRUE(NoteheadDrawn(surface, note)) << note;
        EXPECT_TRUE(LabelDrawn(surface)) << note;
    }
}

INSTANTIATE_TEST_SUITE_P(Output, NoSound,
                         ::testing::Values(SoundFontCase{"NoSoundServer", ""},
                                           SoundFontCase{"SoundFontMissing",
                                                         "/nonexistent/none.sf2"},
                                           SoundFontCase{"SoundFontIsADirectory", "/tmp"},
                                           SoundFontCase{"SoundFontNotASoundFont", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
