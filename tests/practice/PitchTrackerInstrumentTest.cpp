// The pitch tracker over instruments rendered by FluidSynth from Debian's General MIDI
// SoundFont: piano, guitar, flute, violin and a choir's "aah", each over its range within
// C2–C6, at two levels and with noise 20 dB below.
#include "PitchTrackerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

namespace listen_test {
namespace {

struct Case {
    const char* instrument;
    double gainDb;
    bool noisy;
};

std::filesystem::path RenderDir() {
    return std::filesystem::temp_directory_path() / "solvaret-listen-renders";
}

// The instrument of that name; nullptr if there is none.
const Instrument* Named(const std::string& name) {
    for (const Instrument& i : Instruments())
        if (name == i.name)
            return &i;
    return nullptr;
}

// Every natural note the instrument plays within C2–C6, one after another.
Sequence Range(const Instrument& instrument) {
    return Sequence{.keys = NaturalKeys(instrument.lowest, instrument.highest)};
}

class InstrumentTest : public ::testing::TestWithParam<Case> {};

TEST_P(InstrumentTest, EveryNoteIsHeardAtItsOnset) {
    const Case& c = GetParam();
    const Instrument* instrument = Named(c.instrument);
    ASSERT_NE(instrument, nullptr);
    Sequence sequence = Range(*instrument);
    std::vector<float> sound = Render(*instrument, sequence, RenderDir());
    ASSERT_FALSE(sound.empty()) << "fluidsynth did not render " << c.instrument;
    const auto onsets = SoundingOnsets(sound, sequence);
    Scale(sound, c.gainDb);
    if (c.noisy)
        Mix(sound, Noise(double(sound.size()) / kRate,
                         RmsDb(sound, std::size_t(onsets[0]), kRate / 2) - 20.0));
    const Score score = Judge(sequence.keys, onsets, Track(sound));
    const std::string failures = ::testing::PrintToString(score.failures);
    // A note heard as another, in any octave, is a wrong answer: none. A note not heard at all
    // the learner plays again: one in ten at most. A second answer to one note would answer the
    // next question: one at most.
    EXPECT_EQ(score.wrong, 0) << failures;
    EXPECT_EQ(score.octaveOff, 0) << failures;
    EXPECT_LE(score.missed * 10, score.notes) << failures;
    EXPECT_LE(score.extra, 1) << failures;
    EXPECT_GE(score.right, score.notes - score.notes / 10) << failures;
    // Struck and plucked notes begin at once: their onset is where the sound begins. A bowed,
    // blown or sung note swells from nothing, and its onset is where it stands out.
    if (instrument->struck) {
        for (std::size_t i = 0; i < score.onsetErrorMs.size(); ++i)
            EXPECT_NEAR(score.onsetErrorMs[i], 0.0, 20.0) << "answer " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rendered, InstrumentTest,
                         ::testing::Values(Case{"piano", 0.0, false}, Case{"piano", -24.0, false},
                                           Case{"piano", 0.0, true}, Case{"guitar", 0.0, false},
                                           Case{"guitar", -24.0, false}, Case{"guitar", 0.0, true},
                                           Case{"flute", 0.0, false}, Case{"flute", -24.0, false},
                                           Case{"flute", 0.0, true}, Case{"violin", 0.0, false},
                                           Case{"violin", -24.0, false}, Case{"violin", 0.0, true},
                                           Case{"choir", 0.0, false}, Case{"choir", -24.0, false},
                                           Case{"choir", 0.0, true}),
                         [](const auto& info) {
                             return std::string(info.param.instrument) +
                                    (info.param.gainDb < 0 ? "Quiet" : "Loud") +
                                    (info.param.noisy ? "InNoise" : "");
                         });

} // namespace
} // namespace listen_test

namespace listen_test {
namespace {

// With the note asked known: asked as played, each note is heard as itself; asked a semitone or
// an octave off the note played (the learner plays a wrong note), no note is heard as the one
// asked, and each is still heard as itself.
// The instrument, and how far from the note played the key asked lies.
class AskedInstrumentTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(AskedInstrumentTest, EachNoteIsHeardAsPlayedWhateverIsAsked) {
    const auto [name, shift] = GetParam();
    const Instrument* instrument = Named(name);
    ASSERT_NE(instrument, nullptr);
    Sequence sequence = Range(*instrument);
    const std::vector<float> sound = Render(*instrument, sequence, RenderDir());
    ASSERT_FALSE(sound.empty()) << "fluidsynth did not render " << name;
    const auto onsets = SoundingOnsets(sound, sequence);
    const auto answers = Track(sound, 480, 0, AskedKeys(sequence, shift));
    const Score score = Judge(sequence.keys, onsets, answers);
    const std::string failures = ::testing::PrintToString(score.failures);
    EXPECT_EQ(score.wrong, 0) << failures;
    EXPECT_EQ(score.octaveOff, 0) << failures;
    EXPECT_LE(score.extra, 1) << failures;
    EXPECT_GE(score.right, score.notes - score.notes / 10) << failures;
}

INSTANTIATE_TEST_SUITE_P(Rendered, AskedInstrumentTest,
                         ::testing::Combine(::testing::Values("piano", "guitar", "flute", "violin",
                                                              "choir"),
                                            ::testing::Values(0, 1, -1, 12, -12)),
                         [](const auto& info) {
                             const int shift = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param)) +
                                    (shift == 0
                                         ? "AskedAsPlayed"
                                         : std::string("Asked") + (shift > 0 ? "Up" : "Down") +
                                               std::to_string(std::abs(shift)));
                         });

} // namespace
} // namespace listen_test

namespace listen_test {
namespace {

// The onset of a note does not hang on where the tracker's hops fall: the same three notes (an
// instrument's lowest, middle and highest, as the live test plays them) fed from 16 places
// within a hop are dated alike, and near where each sound begins, so that notes played 2 s
// apart are heard 2 s apart.
class OnsetPlaceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(OnsetPlaceTest, OnsetsDoNotHangOnWhereTheHopsFall) {
    const Instrument* instrument = nullptr;
    for (const Instrument& i : Instruments())
        if (std::string(i.name) == GetParam())
            instrument = &i;
    ASSERT_NE(instrument, nullptr);
    const auto all = NaturalKeys(instrument->lowest, instrument->highest);
    const Sequence sequence{.keys = {all.front(), all[all.size() / 2], all.back()}};
    const std::vector<float> sound = Render(*instrument, sequence, RenderDir());
    ASSERT_FALSE(sound.empty()) << "fluidsynth did not render " << GetParam();
    const auto onsets = SoundingOnsets(sound, sequence);
    std::vector<double> lowest(sequence.keys.size(), 1e9), highest(sequence.keys.size(), -1e9);
    for (int place = 0; place < PitchTracker::kHop; place += 16) {
        std::vector<float> shifted(std::size_t(place), 0.0f);
        shifted.insert(shifted.end(), sound.begin(), sound.end());
        Asked asked = AskedKeys(sequence);
        std::vector<std::int64_t> truth = onsets;
        for (auto& [frame, key] : asked)
            frame += place;
        for (std::int64_t& frame : truth)
            frame += place;
        const Score score = Judge(sequence.keys, truth, Track(shifted, 480, 0, asked));
        ASSERT_EQ(score.right, score.notes)
            << "place " << place << ": " << ::testing::PrintToString(score.failures);
        for (std::size_t i = 0; i < score.onsetErrorMs.size(); ++i) {
            // A bowed note's soft start lies a little before its sound reaches -60 dB.
            EXPECT_GE(score.onsetErrorMs[i], -12.0) << "place " << place << " note " << i;
            EXPECT_LE(score.onsetErrorMs[i], 5.0) << "place " << place << " note " << i;
            lowest[i] = std::min(lowest[i], score.onsetErrorMs[i]);
            highest[i] = std::max(highest[i], score.onsetErrorMs[i]);
        }
    }
    for (std::size_t i = 0; i < lowest.size(); ++i)
        EXPECT_LE(highest[i] - lowest[i], 6.0) << "note " << i << " dated over a spread";
}

INSTANTIATE_TEST_SUITE_P(Rendered, OnsetPlaceTest, ::testing::Values("piano", "guitar", "violin"));

} // namespace
} // namespace listen_test

namespace listen_test {
namespace {

// A held note that drops out for a moment (a hole the sound server reported, a graph that played
// nothing for a starved client, a wireless microphone's lost packet) goes on as the same note:
// no second answer, which would answer the next question. A guitar's low notes came back heard
// an octave up, their second harmonic.
struct Dropout {
    int intoNoteMs; // where the digital silence begins, after the note's onset
    int ms;         // how long it lasts
};

class DropoutTest : public ::testing::TestWithParam<Dropout> {};

TEST_P(DropoutTest, ANoteThatDropsOutForAMomentIsHeardOnce) {
    const Dropout d = GetParam();
    for (const Instrument& instrument : Instruments()) {
        Sequence sequence = Range(instrument);
        std::vector<float> sound = Render(instrument, sequence, RenderDir());
        ASSERT_FALSE(sound.empty()) << "fluidsynth did not render " << instrument.name;
        const auto onsets = SoundingOnsets(sound, sequence);
        // The right answers without the dropout, tracked once for all the cases.
        static std::map<std::string, int> rightWhole;
        if (!rightWhole.contains(instrument.name))
            rightWhole[instrument.name] =
                Judge(sequence.keys, onsets, Track(sound, 480, 0, AskedKeys(sequence))).right;
        for (const std::int64_t onset : onsets) {
            const auto from = sound.begin() + onset + std::int64_t(d.intoNoteMs) * kRate / 1000;
            std::fill(from, from + std::int64_t(d.ms) * kRate / 1000, 0.0f);
        }
        const Score score = Judge(sequence.keys, onsets, Track(sound, 480, 0, AskedKeys(sequence)));
        const std::string failures =
            instrument.name + (": " + ::testing::PrintToString(score.failures));
        EXPECT_EQ(score.extra, 0) << failures;
        EXPECT_EQ(score.wrong + score.octaveOff, 0) << failures;
        EXPECT_EQ(score.right, rightWhole[instrument.name]) << failures;
    }
}

INSTANTIATE_TEST_SUITE_P(Rendered, DropoutTest,
                         ::testing::Values(Dropout{400, 2}, Dropout{400, 10}, Dropout{400, 40},
                                           Dropout{900, 90}),
                         [](const auto& info) {
                             return std::to_string(info.param.ms) + "msAt" +
                                    std::to_string(info.param.intoNoteMs) + "ms";
                         });

} // namespace
} // namespace listen_test

namespace listen_test {
namespace {

// Many microphones give a DC offset. It is no sound: counted as one it raised the noise floor
// and the gate over the quiet notes (an offset of -60 dB of full scale left 2 of the piano's 29
// notes peaking at -48 dB heard, and none of the flute's; one of -40 dB, none) and made the sound
// alike to itself at every lag.
class OffsetTest : public ::testing::TestWithParam<std::tuple<const char*, double>> {};

TEST_P(OffsetTest, AMicrophonesOffsetChangesNothingHeard) {
    const auto [name, offset] = GetParam();
    const Instrument* instrument = Named(name);
    ASSERT_NE(instrument, nullptr);
    Sequence sequence = Range(*instrument);
    std::vector<float> sound = Render(*instrument, sequence, RenderDir());
    ASSERT_FALSE(sound.empty()) << "fluidsynth did not render " << name;
    const auto onsets = SoundingOnsets(sound, sequence);
    Scale(sound, -24.0);
    for (float& frame : sound)
        frame += float(offset);
    const Score score = Judge(sequence.keys, onsets, Track(sound, 480, 0, AskedKeys(sequence)));
    const std::string failures = ::testing::PrintToString(score.failures);
    EXPECT_EQ(score.wrong + score.octaveOff, 0) << failures;
    EXPECT_LE(score.extra, 1) << failures;
    EXPECT_GE(score.right, score.notes - score.notes / 10) << failures;
}

INSTANTIATE_TEST_SUITE_P(Rendered, OffsetTest,
                         ::testing::Combine(::testing::Values("piano", "flute"),
                                            ::testing::Values(0.001, 0.01, -0.03)),
                         [](const auto& info) {
                             const double offset = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param)) +
                                    (offset < 0 ? "Minus" : "Plus") +
                                    std::to_string(int(std::lround(std::abs(offset) * 1000))) +
                                    "Thousandths";
                         });

} // namespace
} // namespace listen_test
