// The real sound library against what can go wrong under it while the program runs: the
// SoundFont cut on disk after the loads, and a sample with 100,000 simultaneous notes. Rendered
// offline, through the library's own output callback, by a thread of the test's own where the
// audio driver's thread would be.
#include "Offline.h"
#include "SmfWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Mean square of x.
double energy(const std::vector<float>& x) {
    return std::accumulate(x.begin(), x.end(), 0.0,
                           [](double sum, float v) { return sum + v * v; }) /
           double(x.size());
}

// Notes of one preset in four octaves, so that one is in its range: bank select (melodic
// channels), program change, note on, note off.
std::vector<std::uint8_t> presetNote(int channel, int bank, int program, int key) {
    smfw::TrackWriter track;
    if (bank != 0)
        track.channel(0, std::uint8_t(0xB0 | channel), 0, std::uint8_t(bank));
    track.channel(0, std::uint8_t(0xC0 | channel), std::uint8_t(program));
    for (int octave = 0; octave < 4; ++octave)
        track.channel(0, std::uint8_t(0x90 | channel), std::uint8_t(key + 12 * octave), 120);
    track.channel(96, std::uint8_t(0xB0 | channel), 123, 0); // all notes off after 250 ms
    track.endOfTrack(0);
    return smfw::smfFile(0, 192, {track});
}

struct Preset {
    int channel, bank, program, key;
};

// Every melodic program, a variation bank, and the drum kits.
std::vector<Preset> presetsOfTheFiles() {
    std::vector<Preset> presets;
    for (int program = 0; program < 128; ++program)
        presets.push_back({program % 9, 0, program, 36});
    presets.push_back({3, 8, 4, 60}); // a variation bank of FluidR3_GM
    for (int kit : {0, 8, 16, 24, 25, 32, 40, 48, 56})
        presets.push_back({9, 0, kit, 36});
    return presets;
}

std::string systemSoundFont() {
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (fs::exists(path))
            return fs::canonical(path).string();
    }
    return {};
}

struct CutCase {
    const char* name;
    bool loadBeforeOpen;
};

class CutSoundFont : public ::testing::TestWithParam<CutCase> {
protected:
    void TearDown() override {
        KBGMClose();
        unsetenv("SOLVARET_SOUNDFONT");
    }
    TempDir dir_;
};

// Whatever was loaded, and however, plays from memory once the SoundFont file is cut.
TEST_P(CutSoundFont, EveryPresetTheFilesUseStillSounds) {
    const std::string original = systemSoundFont();
    ASSERT_FALSE(original.empty()) << "no General MIDI SoundFont installed";
    const fs::path copy = fs::path(dir_.path()) / "gm.sf2";
    fs::copy_file(original, copy);
    setenv("SOLVARET_SOUNDFONT", copy.c_str(), 1);

    const std::vector<Preset> presets = presetsOfTheFiles();
    std::vector<std::uint32_t> sounds;
    if (!GetParam().loadBeforeOpen) {
        ASSERT_EQ(KBGMOpenOffline(), 0);
    }
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const Preset& p = presets[i];
        const std::string path = dir_.path() + "/p" + std::to_string(i) + ".mid";
        writeFile(path, presetNote(p.channel, p.bank, p.program, p.key));
        sounds.push_back(load(path));
    }
    if (GetParam().loadBeforeOpen) {
        ASSERT_EQ(KBGMOpenOffline(), 0);
    }
    constexpr int kFrames = KBGM_SAMPLE_RATE / 5;
    std::vector<double> before;
    for (std::uint32_t sound : sounds) {
        ASSERT_EQ(KBGMPlay(sound, 0), 0);
        before.push_back(energy(render(kFrames)));
    }

    fs::resize_file(copy, 4096); // the RIFF header and little more

    for (std::size_t i = 0; i < sounds.size(); ++i) {
        ASSERT_EQ(KBGMPlay(sounds[i], 0), 0);
        const double after = energy(render(kFrames));
        const Preset& p = presets[i];
        EXPECT_GT(before[i], 0.0) << "channel " << p.channel << " program " << p.program;
        EXPECT_GE(after, 0.5 * before[i]) << "channel " << p.channel << " bank " << p.bank
                                          << " program " << p.program << " sounds no more";
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, CutSoundFont,
                         ::testing::Values(CutCase{"AfterTheOpen", false},
                                           CutCase{"BeforeTheOpen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// 100,000 note-ons at the same moment over all 16 channels, released a second later.
std::vector<std::uint8_t> hundredThousandNotes() {
    smfw::TrackWriter track;
    constexpr int kNotes = 100000;
    for (int i = 0; i < kNotes; ++i)
        track.channel(0, std::uint8_t(0x90 | (i % 16)), std::uint8_t(i % 128), 100);
    track.channel(192 * 2, 0xB0, 123, 0); // all notes off, channel 1
    track.endOfTrack(0);
    return smfw::smfFile(0, 192, {track});
}

// The program's thread never waits for an audio thread busy with a flood of events.
TEST(Flood, StopAndPlayDoNotWaitForTheAudioThread) {
    ASSERT_EQ(KBGMOpenOffline(), 0);
    TempDir dir;
    const std::string path = dir.path() + "/flood.mid";
    writeFile(path, hundredThousandNotes());
    ASSERT_LE(fs::file_size(path), 1u << 20);
    const std::uint32_t flood = load(path);
    const std::uint32_t note = load("Data\\4C.mid");

    // The stand-in for the audio driver: one 10 ms period at a time, in real time.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(480), right(480);
        while (!done) {
            KBGMRender(left.data(), right.data(), 480);
            std::this_thread::sleep_for(10ms);
        }
    });
    std::chrono::steady_clock::duration longest{};
    const auto timed = [&](auto call) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(call(), 0);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    };
    for (int round = 0; round < 5; ++round) {
        timed([&] { return KBGMPlay(flood, 0); });
        std::this_thread::sleep_for(25ms); // the flood is being sent
        timed([] { return KBGMStop(); });
        timed([&] { return KBGMPlay(note, 0); });
        std::this_thread::sleep_for(30ms);
    }
    done = true;
    audio.join();
    KBGMClose();
    // An audio period is 10 ms; sending the flood at once took the audio thread 0.7 s.
    EXPECT_LT(longest, 100ms) << std::chrono::duration<double, std::milli>(longest).count()
                              << " ms";
}

} // namespace
