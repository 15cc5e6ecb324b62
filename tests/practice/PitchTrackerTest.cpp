// The pitch tracker over tones made here: the right key at every natural note of the drill, at
// two levels and in noise; the onset's time; nothing from noise alone; muting.
#include "PitchTrackerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace listen_test {
namespace {

struct Case {
    const char* name;
    Wave wave;
    double vibrato;
    double rmsDb;
    bool noisy; // white noise 20 dB below the tone throughout
};

class ToneTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToneTest, EveryNaturalNoteGivesItsKeyOnceAtItsOnset) {
    const Case& c = GetParam();
    std::vector<std::string> failures;
    for (int key : NaturalKeys()) {
        std::vector<float> sound = Silence(0.5);
        Append(sound, Tone({.wave = c.wave,
                            .midi = double(key),
                            .seconds = 0.8,
                            .rmsDb = c.rmsDb,
                            .vibrato = c.vibrato}));
        Append(sound, Silence(0.7));
        if (c.noisy)
            Mix(sound, Noise(2.0, c.rmsDb - 20.0, unsigned(key)));
        const auto answers = Track(sound);
        const std::int64_t onset = kRate / 2;
        if (answers.size() != 1) {
            failures.push_back(KeyName(key) + ": " + std::to_string(answers.size()) + " answers");
            continue;
        }
        if (answers[0].midiKey != key)
            failures.push_back(KeyName(key) + ": heard " + KeyName(answers[0].midiKey));
        const double error = PitchTracker::FramesToMs(answers[0].onsetFrame - onset);
        if (std::abs(error) > 20.0)
            failures.push_back(KeyName(key) + ": onset off by " + std::to_string(error) + " ms");
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneTest,
                         ::testing::Values(Case{"SineLoud", Wave::Sine, 0.0, -12.0, false},
                                           Case{"SineQuiet", Wave::Sine, 0.0, -45.0, false},
                                           Case{"SineInNoise", Wave::Sine, 0.0, -20.0, true},
                                           Case{"VoiceLoud", Wave::Sawtooth, 0.3, -12.0, false},
                                           Case{"VoiceQuiet", Wave::Sawtooth, 0.3, -45.0, false},
                                           Case{"VoiceInNoise", Wave::Sawtooth, 0.3, -20.0, true},
                                           Case{"QuietVoiceInNoise", Wave::Sawtooth, 0.3, -45.0,
                                                true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tone of `midi` after half a second of silence, and the answers to it.
std::vector<PitchTracker::Answer> AnswersTo(double midi, Wave wave = Wave::Sine) {
    std::vector<float> sound = Silence(0.5);
    Append(sound, Tone({.wave = wave, .midi = midi, .vibrato = wave == Wave::Sine ? 0.0 : 0.3}));
    Append(sound, Silence(0.5));
    return Track(sound);
}

TEST(PitchTrackerTest, ASemitoneOffIsAnotherKey) {
    for (int key : {36, 47, 60, 69, 83}) {
        for (Wave wave : {Wave::Sine, Wave::Sawtooth}) {
            for (int off : {-1, 1}) {
                const auto answers = AnswersTo(key + off, wave);
                ASSERT_EQ(answers.size(), 1u) << KeyName(key + off);
                EXPECT_EQ(answers[0].midiKey, key + off) << KeyName(key + off);
            }
        }
    }
}

TEST(PitchTrackerTest, ATuningOffByLessThanHalfASemitoneIsStillTheKey) {
    for (double off : {-0.35, 0.35}) {
        const auto answers = AnswersTo(60 + off);
        ASSERT_EQ(answers.size(), 1u) << off;
        EXPECT_EQ(answers[0].midiKey, 60) << off;
    }
}

TEST(PitchTrackerTest, HowTheSoundIsCutIntoPiecesChangesNothing) {
    std::vector<float> sound = Silence(0.3);
    for (int key : {40, 64, 79}) {
        Append(sound, Tone({.wave = Wave::Sawtooth, .midi = double(key), .vibrato = 0.3}));
        Append(sound, Silence(0.6));
    }
    const auto whole = Track(sound, sound.size());
    ASSERT_EQ(whole.size(), 3u);
    for (std::size_t piece : {1, 255, 256, 257, 4800}) {
        const auto cut = Track(sound, piece);
        ASSERT_EQ(cut.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            EXPECT_EQ(cut[i].midiKey, whole[i].midiKey) << piece;
            EXPECT_EQ(cut[i].onsetFrame, whole[i].onsetFrame) << piece;
        }
    }
}

// A steady tone, asked or not: the key asked is heard within 32 ms of steady pitch (53 ms where
// a speaking voice lies), any other only after the long run; asked a semitone or an octave off,
// the tone is still heard as itself, after the long run.
TEST(PitchTrackerTest, TheKeyAskedIsHeardSoonerAndNoOtherIs) {
    struct Case {
        int key;
        double withinMs; // heard this soon after the onset when asked
    };
    for (const Case& c : {Case{36, 80.0}, Case{60, 95.0}, Case{72, 70.0}, Case{84, 70.0}}) {
        for (Wave wave : {Wave::Sine, Wave::Sawtooth}) {
            std::vector<float> sound = Silence(0.5);
            Append(sound, Tone({.wave = wave, .midi = double(c.key)}));
            Append(sound, Silence(0.5));
            const std::string what = KeyName(c.key) + (wave == Wave::Sine ? " sine" : " saw");
            const auto afterOnsetMs = [](const PitchTracker::Answer& a) {
                return PitchTracker::FramesToMs(a.heardFrame - kRate / 2);
            };
            const auto asked = Track(sound, 480, 0, {{0, c.key}});
            ASSERT_EQ(asked.size(), 1u) << what;
            EXPECT_EQ(asked[0].midiKey, c.key) << what;
            EXPECT_LE(afterOnsetMs(asked[0]), c.withinMs) << what;
            // The microphone input tells the key with every piece it feeds.
            Asked everyPiece;
            for (std::size_t at = 0; at < sound.size(); at += 480)
                everyPiece.push_back({std::int64_t(at), c.key});
            const auto told = Track(sound, 480, 0, everyPiece);
            ASSERT_EQ(told.size(), 1u) << what;
            EXPECT_EQ(told[0].heardFrame, asked[0].heardFrame) << what;
            for (int other : {0, c.key - 12, c.key - 1, c.key + 1, c.key + 12}) {
                const auto answers = Track(sound, 480, 0, {{0, other}});
                ASSERT_EQ(answers.size(), 1u) << what << " asked " << other;
                EXPECT_EQ(answers[0].midiKey, c.key) << what << " asked " << other;
                EXPECT_GE(afterOnsetMs(answers[0]), 100.0) << what << " asked " << other;
            }
        }
    }
}

// The key asked is heard on its own period, over a window of three of its periods (at least
// 384 frames) and the period before it, then five hops (up to twelve where a speaking voice lies):
// soon after the window fills, where YIN's window needs 1024 frames of the new sound first.
// The made sawtooth aliases above 5G (its harmonics fold back, out of tune): there only sines.
TEST(PitchTrackerTest, TheKeyAskedIsHeardOnItsOwnPeriodAcrossTheRange) {
    std::vector<std::string> failures;
    for (int key : NaturalKeys()) {
        const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        const double period = kRate / hz;
        const double fill = std::max(3.0 * period, 384.0) + period;
        const int hops = hz >= 80.0 && hz <= 300.0 ? 12 : 5;
        // The hop the window fills in, the run, and one hop of the tone's attack.
        const double withinMs =
            PitchTracker::FramesToMs(std::int64_t(fill) + (hops + 2) * PitchTracker::kHop);
        for (Wave wave : {Wave::Sine, Wave::Sawtooth}) {
            if (wave == Wave::Sawtooth && key > 79)
                continue;
            std::vector<float> sound = Silence(0.5);
            Append(sound, Tone({.wave = wave, .midi = double(key), .seconds = 0.5}));
            Append(sound, Silence(0.5));
            const std::string what = KeyName(key) + (wave == Wave::Sine ? " sine" : " saw");
            const auto answers = Track(sound, 480, 0, {{0, key}});
            if (answers.size() != 1 || answers[0].midiKey != key) {
                failures.push_back(what + ": not heard as itself");
                continue;
            }
            const double ms = PitchTracker::FramesToMs(answers[0].heardFrame - kRate / 2);
            if (ms > withinMs)
                failures.push_back(what + ": " + std::to_string(ms) + " ms, not within " +
                                   std::to_string(withinMs));
        }
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// A note whose period divides the key's (an octave, a twelfth, two octaves above it, two
// octaves and a third) or is twice it repeats with the key's period too: none is heard as the
// key asked, only as itself after the long run. Nor a semitone either way.
TEST(PitchTrackerTest, NotesThatRepeatWithTheKeysPeriodAreNotHeardAsIt) {
    std::vector<std::string> failures;
    for (int key : {40, 48, 55, 60, 64}) {
        for (int played : {key - 12, key - 1, key + 1, key + 12, key + 19, key + 24, key + 28}) {
            if (played < 36)
                continue; // below the drill's notes
            for (Wave wave : {Wave::Sine, Wave::Sawtooth}) {
                std::vector<float> sound = Silence(0.5);
                Append(sound, Tone({.wave = wave, .midi = double(played)}));
                Append(sound, Silence(0.5));
                const std::string what = KeyName(played) + (wave == Wave::Sine ? " sine" : " saw") +
                                         " asked " + KeyName(key);
                const auto answers = Track(sound, 480, 0, {{0, key}});
                if (answers.size() != 1 || answers[0].midiKey != played)
                    failures.push_back(what + ": not heard as itself");
                else if (PitchTracker::FramesToMs(answers[0].heardFrame - kRate / 2) < 100.0)
                    failures.push_back(what + ": heard before the long run");
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// A voice sliding through the key asked (a semitone in 80 ms, as speech and a singer's scoop
// do) passes it within 5 cents for less than 1 ms of each hop's window: it is not the key asked.
TEST(PitchTrackerTest, AGlideThroughTheKeyAskedIsNotIt) {
    std::vector<std::string> failures;
    for (int key : {43, 57, 67, 79}) {
        for (double glide : {-12.5, 12.5}) {
            std::vector<float> sound = Silence(0.5);
            Append(sound, Tone({.wave = Wave::Sawtooth,
                                .midi = key - glide * 0.2,
                                .seconds = 0.4,
                                .glide = glide}));
            Append(sound, Silence(0.5));
            for (const auto& a : Track(sound, 480, 0, {{0, key}}))
                if (a.midiKey == key)
                    failures.push_back(KeyName(key) + (glide > 0 ? " up" : " down"));
        }
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// Where only a man's voice lies (2E–3D) the key asked answers on the short run only when it
// holds as a note does: from the window's filling on, its level moving smoothly from hop to hop.
// A held tone does, within the hop the window fills in, its run and two hops. A made vowel on the
// very key where its period is longer than a hop (a pulse a period, dying away within it: its
// level jumps from hop to hop) and a tone that reaches the key after a glide, as a syllable's
// vowel does, wait for the long run: after the key holds, they are heard more than two hops
// later than a held sine of the same key. Where a woman's voice lies too (3E–4D), whose level
// steps as smoothly as a note's, even a held tone waits for the long run: more than 10 hops after
// its window filled.
TEST(PitchTrackerTest, WhereSpeechLiesOnlyANoteHeldFromItsStartAnswersOnTheShortRun) {
    enum Run { kShort, kAfterTheSine, kLong };
    struct Case {
        int key;
        Wave wave;
        double glideMs; // up from a semitone below, before the key holds
        Run run;
    };
    const Case cases[] = {
        {40, Wave::Sine, 0.0, kShort},
        {45, Wave::Sine, 0.0, kShort},
        {50, Wave::Sine, 0.0, kShort},
        {50, Wave::Sawtooth, 0.0, kShort},
        {40, Wave::Voice, 0.0, kAfterTheSine},
        {45, Wave::Voice, 0.0, kAfterTheSine},
        {45, Wave::Sawtooth, 100.0, kAfterTheSine},
        {50, Wave::Sawtooth, 100.0, kAfterTheSine},
        {55, Wave::Sine, 0.0, kLong},
        {62, Wave::Sine, 0.0, kLong},
        {55, Wave::Sawtooth, 0.0, kLong},
        {62, Wave::Sawtooth, 0.0, kLong},
    };
    const char* kWaves[] = {"sine", "saw", "made vowel"};
    // From where the key holds to the answer, in ms; none when it is not heard as the key.
    const auto heardAfter = [](int key, Wave wave, double glideMs) -> std::optional<double> {
        std::vector<float> sound = Silence(0.5);
        if (glideMs > 0.0)
            Append(sound, Tone({.wave = wave,
                                .midi = key - 1.0,
                                .seconds = glideMs / 1000.0,
                                .glide = 1000.0 / glideMs}));
        const auto held = std::int64_t(sound.size());
        Append(sound, Tone({.wave = wave,
                            .midi = double(key),
                            .seconds = 0.5,
                            .attackMs = glideMs > 0.0 ? 0.0 : 10.0}));
        Append(sound, Silence(0.5));
        const auto answers = Track(sound, 480, 0, {{0, key}});
        if (answers.size() != 1 || answers[0].midiKey != key)
            return std::nullopt;
        return PitchTracker::FramesToMs(answers[0].heardFrame - held);
    };
    const double hopMs = PitchTracker::FramesToMs(PitchTracker::kHop);
    std::vector<std::string> failures;
    for (const Case& c : cases) {
        const std::string what =
            KeyName(c.key) + " " + kWaves[int(c.wave)] + (c.glideMs > 0.0 ? " after a glide" : "");
        const std::optional<double> ms = heardAfter(c.key, c.wave, c.glideMs);
        const std::optional<double> sine = heardAfter(c.key, Wave::Sine, 0.0);
        if (!ms || !sine) {
            failures.push_back(what + ": not heard as itself");
            continue;
        }
        const double period = kRate / (440.0 * std::pow(2.0, (c.key - 69) / 12.0));
        const auto filled = std::int64_t(std::max(3.0 * period, 384.0) + period);
        const double shortMs = PitchTracker::FramesToMs(filled + 7 * PitchTracker::kHop);
        const double longMs = PitchTracker::FramesToMs(filled + 10 * PitchTracker::kHop);
        if (c.run == kShort && *ms > shortMs)
            failures.push_back(what + ": " + std::to_string(*ms) + " ms, not within " +
                               std::to_string(shortMs));
        if (c.run == kAfterTheSine && *ms <= *sine + 2 * hopMs)
            failures.push_back(what + ": " + std::to_string(*ms) + " ms, the held sine " +
                               std::to_string(*sine));
        if (c.run == kLong && *ms <= longMs)
            failures.push_back(what + ": " + std::to_string(*ms) + " ms, not after " +
                               std::to_string(longMs));
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// Resting under the gate, the detectors miss what they do not need; after a long rest an attack
// over a sounding note still has its time (the onset detector counts only the frames it saw).
TEST(PitchTrackerTest, ANewNoteOverTheLastAfterALongRestHasItsOnset) {
    std::vector<float> sound = Noise(3.0, -50.0, 3);
    std::vector<float> notes = Silence(3.0);
    Append(notes, Tone({.midi = 60.0, .seconds = 1.2, .rmsDb = -24.0}));
    std::vector<float> over = Silence(3.6);
    Append(over, Tone({.wave = Wave::Sawtooth, .midi = 67.0, .seconds = 0.6, .rmsDb = -8.0}));
    Mix(over, notes);
    Append(sound, std::vector<float>(over.begin() + std::ptrdiff_t(sound.size()), over.end()));
    Mix(sound, Noise(double(sound.size()) / kRate, -50.0, 4));
    const auto answers = Track(sound);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].midiKey, 60);
    EXPECT_EQ(answers[1].midiKey, 67);
    EXPECT_NEAR(PitchTracker::FramesToMs(answers[1].onsetFrame), 3600.0, 20.0);
}

// Digital silence too long for a dropout ends the note from where its zeros began: the same
// key played again after it (a sound file's end, a noise gate closed between two notes) is a new
// note, answered again at its own onset.
TEST(PitchTrackerTest, TheSameNoteAfterDigitalSilenceIsANewNote) {
    for (const double silence : {0.2, 0.5}) {
        std::vector<float> sound = Silence(0.5);
        Append(sound, Tone({.midi = 52.0, .seconds = 0.8, .rmsDb = -20.0}));
        Append(sound, Silence(silence));
        const double againMs = double(sound.size()) * 1000.0 / kRate;
        Append(sound, Tone({.midi = 52.0, .seconds = 0.8, .rmsDb = -20.0}));
        Append(sound, Silence(0.5));
        const auto answers = Track(sound);
        ASSERT_EQ(answers.size(), 2u) << silence << " s of silence";
        EXPECT_EQ(answers[1].midiKey, 52);
        EXPECT_NEAR(PitchTracker::FramesToMs(answers[1].onsetFrame), againMs, 20.0);
    }
}

std::filesystem::path SpeechDir() {
    return std::filesystem::temp_directory_path() / "solvaret-listen-speech";
}

// Room sounds: noise, clicks (a knock, a key), speech in two languages and a woman speaking as
// recorded. None is a note.
TEST(PitchTrackerTest, NoiseClicksAndSpeechGiveNoAnswer) {
    std::vector<float> sound = Noise(3.0, -50.0, 7);
    const std::vector<float> room = RoomSound(40.0, SpeechDir());
    ASSERT_FALSE(room.empty()) << "no room: espeak-ng did not speak, or alsa-utils is missing";
    Append(sound, room);
    const auto answers = Track(sound);
    std::vector<std::string> heard;
    for (const auto& a : answers)
        heard.push_back(KeyName(a.midiKey) + " at " +
                        std::to_string(PitchTracker::FramesToMs(a.onsetFrame)) + " ms");
    EXPECT_TRUE(answers.empty()) << ::testing::PrintToString(heard);
}

// Speech that holds a pitch for a moment must hit the very key asked and hold it: whichever
// of the drill's keys is asked, the room gives no answer.
TEST(PitchTrackerTest, NoiseClicksAndSpeechGiveNoAnswerWhicheverKeyIsAsked) {
    std::vector<float> sound = Noise(3.0, -50.0, 7);
    const std::vector<float> room = RoomSound(40.0, SpeechDir());
    ASSERT_FALSE(room.empty()) << "no room: espeak-ng did not speak, or alsa-utils is missing";
    Append(sound, room);
    std::vector<std::string> heard;
    for (int key : NaturalKeys()) {
        for (const auto& a : Track(sound, 480, 0, {{0, key}}))
            heard.push_back(KeyName(a.midiKey) + " at " +
                            std::to_string(PitchTracker::FramesToMs(a.onsetFrame)) + " ms");
    }
    EXPECT_TRUE(heard.empty()) << ::testing::PrintToString(heard);
}

TEST(PitchTrackerTest, TheGateFollowsTheRoomsNoise) {
    PitchTracker tracker(nullptr);
    const std::vector<float> quiet = Noise(3.0, -60.0, 5);
    tracker.Feed(quiet.data(), quiet.size());
    EXPECT_NEAR(tracker.NoiseFloorDb(), -60.0, 2.5);
    const std::vector<float> loud = Noise(3.0, -35.0, 6);
    tracker.Feed(loud.data(), loud.size());
    EXPECT_NEAR(tracker.NoiseFloorDb(), -35.0, 2.5);
    EXPECT_NEAR(tracker.GateDb(), tracker.NoiseFloorDb() + 10.0, 0.01);
    // A tone standing only 6 dB out of that noise is under the gate.
    std::vector<float> sound = Noise(2.0, -35.0, 8);
    Mix(sound, [] {
        std::vector<float> tone = Silence(0.5);
        Append(tone, Tone({.midi = 60.0, .rmsDb = -29.0}));
        return tone;
    }());
    int answers = 0;
    PitchTracker counting([&](const PitchTracker::Answer&) { ++answers; });
    counting.Feed(loud.data(), loud.size());
    counting.Feed(sound.data(), sound.size());
    EXPECT_EQ(answers, 0);
}

// The program's own note sounds from 0.5 s to 1.3 s and is muted with its tail up to 2 s; the
// learner's answer comes after.
TEST(PitchTrackerTest, MutedSoundGivesNoAnswerAndWhatFollowsDoes) {
    std::vector<float> sound = Silence(0.5);
    Append(sound, Tone({.wave = Wave::Sawtooth, .midi = 67.0, .seconds = 0.8, .rmsDb = -15.0}));
    // Its tail, dying away over the mute's end.
    std::vector<float> tail = Tone(
        {.wave = Wave::Sawtooth, .midi = 67.0, .seconds = 1.2, .rmsDb = -15.0, .attackMs = 0.0});
    for (std::size_t i = 0; i < tail.size(); ++i)
        tail[i] *= float(std::exp(-double(i) / (0.25 * kRate)));
    Append(sound, tail);
    const std::int64_t muteEnd = 2 * kRate;
    // The answer starts while the tail still sounds, 0.5 s after the mute.
    std::vector<float> answer = Silence(2.5);
    Append(answer, Tone({.wave = Wave::Sawtooth, .midi = 72.0, .rmsDb = -12.0}));
    Mix(sound, answer);
    Append(sound, std::vector<float>(answer.begin() + std::ptrdiff_t(sound.size()), answer.end()));

    const auto unmuted = Track(sound);
    ASSERT_GE(unmuted.size(), 1u);
    EXPECT_EQ(unmuted[0].midiKey, 67) << "the program's note is heard when nothing mutes it";

    const auto muted = Track(sound, 480, muteEnd);
    ASSERT_EQ(muted.size(), 1u);
    EXPECT_EQ(muted[0].midiKey, 72);
    EXPECT_NEAR(PitchTracker::FramesToMs(muted[0].onsetFrame), 2500.0, 20.0);
}

TEST(PitchTrackerTest, MutingDropsAnAnswerThatWaitsForItsPitch) {
    std::vector<PitchTracker::Answer> answers;
    PitchTracker tracker([&](const PitchTracker::Answer& a) { answers.push_back(a); });
    std::vector<float> sound = Silence(0.5);
    Append(sound, Tone({.midi = 60.0}));
    // Up to 20 ms after the onset: the pitch is not stable yet.
    tracker.Feed(sound.data(), std::size_t(kRate / 2 + kRate / 50));
    tracker.MuteUntil(tracker.FramesFed());
    tracker.Feed(sound.data() + tracker.FramesFed(),
                 sound.size() - std::size_t(tracker.FramesFed()));
    EXPECT_TRUE(answers.empty());
}

} // namespace
} // namespace listen_test
