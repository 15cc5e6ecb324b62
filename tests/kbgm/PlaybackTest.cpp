// What the library plays, rendered offline through its output callback by real FluidSynth.
#include "Offline.h"
#include "Pitch.h"
#include "SmfWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kRate = KBGM_SAMPLE_RATE;
constexpr float kAudible = 1e-3f; // -60 dB of full scale
constexpr float kSilent = 1e-5f;

// Sample stems and their MIDI keys, C6 down to C2, as the drill plays them.
struct SampleKey {
    const char* stem;
    int key;
};
const SampleKey kSamples[] = {
    {"6C", 84}, {"5B", 83}, {"5A", 81}, {"5G", 79}, {"5F", 77}, {"5E", 76}, {"5D", 74}, {"5C", 72},
    {"4B", 71}, {"4A", 69}, {"4G", 67}, {"4F", 65}, {"4E", 64}, {"4D", 62}, {"4C", 60}, {"3B", 59},
    {"3A", 57}, {"3G", 55}, {"3F", 53}, {"3E", 52}, {"3D", 50}, {"3C", 48}, {"2B", 47}, {"2A", 45},
    {"2G", 43}, {"2F", 41}, {"2E", 40}, {"2D", 38}, {"2C", 36},
};

void PrintTo(const SampleKey& s, std::ostream* os) {
    *os << s.stem << " (key " << s.key << ")";
}

std::string samplePath(const char* stem) {
    return std::string("Data\\") + stem + ".mid";
}

class SamplePitch : public OfflineLibrary, public ::testing::WithParamInterface<SampleKey> {};

TEST_P(SamplePitch, SoundsAtItsKey) {
    const SampleKey& s = GetParam();
    ASSERT_EQ(KBGMPlay(load(samplePath(s.stem)), 0), 0);
    const std::vector<float> x = render(static_cast<int>(0.6 * kRate));
    // Past the attack, a quarter of a second of the held note.
    const std::size_t from = static_cast<std::size_t>(0.1 * kRate);
    const double f =
        estimatePitch(x.data() + from, static_cast<std::size_t>(0.35 * kRate), kRate, 50, 2000);
    const double want = keyFrequency(s.key);
    EXPECT_LT(std::fabs(f - want) / want, 0.01) << s.stem << ": " << f << " Hz, want " << want;
    // The neighbouring semitones are told apart from it.
    EXPECT_GT(std::fabs(f - keyFrequency(s.key + 1)) / want, 0.01) << s.stem;
    EXPECT_GT(std::fabs(f - keyFrequency(s.key - 1)) / want, 0.01) << s.stem;
}

INSTANTIATE_TEST_SUITE_P(AllSamples, SamplePitch, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string("n") + info.param.stem; });

using Playback = OfflineLibrary;

TEST_F(Playback, SoundStartsWithinTheFirstPeriod) {
    const int period = KBGMPeriodFrames(10);
    ASSERT_EQ(KBGMPlay(load(samplePath("4A")), 0), 0);
    const std::vector<float> x = render(period, period);
    const long first = firstAtLeast(x, kAudible);
    EXPECT_GE(first, 0) << "nothing audible in the first period";
    EXPECT_LT(first, period);
}

TEST_F(Playback, StopSilencesAtOnce) {
    ASSERT_EQ(KBGMPlay(load(samplePath("4A")), 0), 0);
    const std::vector<float> before = render(static_cast<int>(0.3 * kRate));
    ASSERT_GT(peak(before, before.size() - 480, before.size()), 0.01f) << "the note should ring";
    EXPECT_EQ(KBGMStop(), 0);
    const std::vector<float> after = render(static_cast<int>(0.2 * kRate));
    // At most FluidSynth's one block of 64 frames, rendered before the stop, may follow.
    EXPECT_LT(peak(after, 128, after.size()), kSilent);
}

// Each play of a sound sounds the same from its beginning, also while it still rings.
// (FluidSynth's very first note after start-up differs slightly, so that one is left out.)
TEST_F(Playback, PlayAgainRestartsFromTheBeginning) {
    const std::uint32_t sound = load(samplePath("4A"));
    // Whole blocks of FluidSynth's 64 frames, so that every play starts on a block.
    const int n = 188 * 64;
    const int gap = 375 * 64;
    ASSERT_EQ(KBGMPlay(sound, 0), 0);
    render(n + gap);
    ASSERT_EQ(KBGMPlay(sound, 0), 0);
    const std::vector<float> second = render(n);
    const std::vector<float> tail = render(gap);
    ASSERT_EQ(KBGMPlay(sound, 0), 0);
    const std::vector<float> third = render(n);
    const float level = peak(second, 0, second.size());
    ASSERT_GT(level, 0.05f);
    ASSERT_LT(peak(tail, tail.size() - 1024, tail.size()), 0.5f * level) << "it should fade";
    float diff = 0;
    for (std::size_t i = 0; i < second.size(); ++i)
        diff = std::max(diff, std::fabs(second[i] - third[i]));
    EXPECT_LT(diff, 1e-3f * level) << "the third play should repeat the second";
}

TEST_F(Playback, SoundEndsWhenItsFileEnds) {
    ASSERT_EQ(KBGMPlay(load(samplePath("4A")), 0), 0);
    const std::vector<float> x = render(static_cast<int>(4 * kRate));
    // Held for one second, then released; long before four seconds it has died away.
    EXPECT_GT(peak(x, static_cast<std::size_t>(0.9 * kRate), static_cast<std::size_t>(kRate)),
              0.01f);
    EXPECT_LT(peak(x, static_cast<std::size_t>(3.5 * kRate), x.size()), kAudible);
}

// A format 1 file: tempo in the first track, the note in the second, one beat in.
TEST_F(Playback, EventsSoundAtTheirTimeUnderTheFilesTempo) {
    smfw::TrackWriter conductor, notes;
    conductor.tempo(0, 250000); // a beat of 250 ms
    conductor.endOfTrack(0);
    notes.channel(0, 0xC0, 0);
    notes.channel(480, 0x90, 69, 100);
    notes.channel(480, 0x80, 69, 0);
    notes.endOfTrack(0);
    TempDir dir;
    const std::string path = dir.path() + "/beat.mid";
    writeFile(path, smfw::smfFile(1, 480, {conductor, notes}));
    ASSERT_EQ(KBGMPlay(load(path), 0), 0);
    const std::vector<float> x = render(static_cast<int>(0.5 * kRate));
    const long onset = firstAtLeast(x, kAudible);
    const long due = static_cast<long>(0.25 * kRate);
    EXPECT_GE(onset, due);
    EXPECT_LT(onset, due + 256) << "FluidSynth's block of 64 frames and the attack at most";
}

TEST_F(Playback, PlayingAnotherSoundCutsTheFirst) {
    smfw::TrackWriter nothing;
    nothing.endOfTrack(0);
    TempDir dir;
    const std::string path = dir.path() + "/nothing.mid";
    writeFile(path, smfw::smfFile(0, 480, {nothing}));
    const std::uint32_t quiet = load(path);
    ASSERT_EQ(KBGMPlay(load(samplePath("4A")), 0), 0);
    ASSERT_GT(peak(render(static_cast<int>(0.2 * kRate)), 0, 9600), 0.01f);
    ASSERT_EQ(KBGMPlay(quiet, 0), 0);
    const std::vector<float> x = render(static_cast<int>(0.2 * kRate));
    EXPECT_LT(peak(x, 128, x.size()), kSilent);
}

TEST_F(Playback, RenderFailsOnceClosed) {
    KBGMClose();
    float l[64], r[64];
    EXPECT_NE(KBGMRender(l, r, 64), 0);
}

} // namespace
