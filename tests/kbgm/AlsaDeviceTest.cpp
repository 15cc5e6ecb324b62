// Which ALSA devices play through a sound server's plugin, read from ALSA configurations of the
// test's own (each case in a file of its own, which ALSA_CONFIG_PATH names).
#include "AlsaDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct DeviceCase {
    const char* name;
    const char* config;
    bool throughServer;
};

const DeviceCase kCases[] = {
    {"PulseAudio", "pcm.!default { type pulse }", true},
    {"PipeWire", "pcm.!default { type pipewire }", true},
    {"PlugOverANamedServerDevice",
     "pcm.!default { type plug slave.pcm \"srv\" } pcm.srv { type pulse }", true},
    {"PlugOverAnInlineServerDevice", "pcm.!default { type plug slave { pcm { type pipewire } } }",
     true},
    {"ServerDeviceWithArguments",
     "pcm.!default \"srv:x\" pcm.srv { @args [ NAME ] @args.NAME { type string } type pulse "
     "device $NAME }",
     true},
    {"NameOfAServerDevice", "pcm.!default \"srv\" pcm.srv { type pulse }", true},
    {"Card", "pcm.!default { type hw card 0 }", false},
    {"PlugOverACard", "pcm.!default { type plug slave.pcm { type hw card 0 } }", false},
    {"Null", "pcm.!default { type null }", false},
    {"NoDefault", "pcm.other { type pulse }", false},
    {"SlavesInACircle", "pcm.!default { type plug slave.pcm \"default\" }", false},
};

class AlsaDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(AlsaDevice, PlaysThroughASoundServerByItsDefinition) {
    const fs::path file =
        fs::path(::testing::TempDir()) / (std::string("alsa-device-") + GetParam().name + ".conf");
    std::ofstream(file) << GetParam().config << "\n";
    ASSERT_EQ(setenv("ALSA_CONFIG_PATH", file.c_str(), 1), 0);
    EXPECT_EQ(kbgm::playsThroughSoundServer("default"), GetParam().throughServer);
    fs::remove(file);
}

// Debian's configuration as installed (libasound2-plugins) names PulseAudio's device "pulse",
// whether or not a server runs.
TEST(AlsaDeviceAsInstalled, PulseIsASoundServerDevice) {
    ASSERT_EQ(unsetenv("ALSA_CONFIG_PATH"), 0);
    EXPECT_TRUE(kbgm::playsThroughSoundServer("pulse"));
    EXPECT_FALSE(kbgm::playsThroughSoundServer("null"));
}

INSTANTIATE_TEST_SUITE_P(Configs, AlsaDevice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
