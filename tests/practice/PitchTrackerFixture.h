// Sounds for the pitch tracker: tones made here, noise, and instruments rendered by FluidSynth
// from Debian's General MIDI SoundFont; and a run of the tracker over a sound.
#pragma once

#include "practice/listen/PitchTracker.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace listen_test {

using practice::listen::PitchTracker;
constexpr int kRate = PitchTracker::kSampleRate;

// MIDI keys of the natural notes from C2 (36) to C6 (84), the drill's 29 notes.
std::vector<int> NaturalKeys(int lowest = 36, int highest = 84);
// "4C", "2B" ... for messages.
std::string KeyName(int key);

// Voice: a made vowel, one pulse a period (the glottis) ringing a formant at 700 Hz that dies
// away within 2 ms, as a speaking voice's source does.
enum class Wave { Sine, Sawtooth, Voice };
struct ToneSpec {
    Wave wave = Wave::Sine;
    double midi = 69.0; // may be fractional
    double seconds = 0.8;
    double rmsDb = -20.0;   // level of the tone, dB of full scale
    double vibrato = 0.0;   // depth in semitones either way, at 5.5 Hz
    double glide = 0.0;     // semitones a second, from `midi` at the first frame
    double attackMs = 10.0; // linear rise
};
// A tone from its first frame on (no leading silence).
std::vector<float> Tone(const ToneSpec& spec);
std::vector<float> Silence(double seconds);
// White noise at rmsDb, from a fixed seed.
std::vector<float> Noise(double seconds, double rmsDb, unsigned seed = 1);
void Append(std::vector<float>& sound, const std::vector<float>& more);
// Adds `noise` sample by sample (the shorter length counts).
void Mix(std::vector<float>& sound, const std::vector<float>& noise);
double RmsDb(const std::vector<float>& sound, std::size_t from = 0, std::size_t count = SIZE_MAX);
void Scale(std::vector<float>& sound, double gainDb);

// The keys asked of the learner: from each frame on, the key (0: none).
using Asked = std::vector<std::pair<std::int64_t, int>>;
// The tracker run over a whole sound, fed in pieces of `piece` frames, muted until muteUntil,
// told the keys asked as the sound reaches their frames.
std::vector<PitchTracker::Answer> Track(const std::vector<float>& sound, std::size_t piece = 480,
                                        std::int64_t muteUntil = 0, const Asked& asked = {});

// An instrument of the General MIDI set and the keys it plays within C2–C6.
struct Instrument {
    const char* name;
    int program;
    int lowest, highest;
    bool struck; // struck or plucked: the sound begins at once
};
const std::vector<Instrument>& Instruments();

// One note after another, each `noteMs` long and starting `spacingMs` after the one before, the
// first at `leadMs`.
struct Sequence {
    std::vector<int> keys;
    int leadMs = 500;
    int noteMs = 1000;
    int spacingMs = 2000;
    std::int64_t OnsetFrame(std::size_t i) const {
        return std::int64_t(leadMs + int(i) * spacingMs) * kRate / 1000;
    }
};
// Each note of the sequence asked half a second before its onset, `shift` semitones off the note
// played (0: the note played is the one asked).
Asked AskedKeys(const Sequence& sequence, int shift = 0);
// The sequence played by the instrument, rendered by `fluidsynth` at 48000 Hz into a WAV file
// in `dir` (made once per instrument and kept), read back as mono.
std::vector<float> Render(const Instrument& instrument, const Sequence& sequence,
                          const std::filesystem::path& dir);
// The same into a file only, for playing it elsewhere; the file's path.
std::filesystem::path RenderFile(const Instrument& instrument, const Sequence& sequence,
                                 const std::filesystem::path& dir);
// A 16-bit WAV file, its channels mixed to mono; empty when it cannot be read.
std::vector<float> ReadWav(const std::filesystem::path& path);
// Writes mono float samples as a 16-bit mono WAV file at 48000 Hz.
bool WriteWav(const std::filesystem::path& path, const std::vector<float>& sound);
// Speech from espeak-ng, at 48000 Hz (resampled from its own rate), empty without espeak-ng.
std::vector<float> Speech(const std::string& text, const std::filesystem::path& dir,
                          const std::string& voice = "en");

// A woman speaking, as recorded: the words of ALSA's speaker test (alsa-utils), 14 s in all,
// whose pitch lies about 150 to 260 Hz (3D to 4C); empty without them.
std::vector<float> RecordedVoice();

// A room with no note in it: speech at −20 dB (the recorded voice, then espeak-ng's in English
// and Japanese), clicks, and noise at −50 dB throughout, `seconds` long; empty without espeak-ng
// or the recorded voice. espeak-ng's voices are its own (men's), or its variant `variant` of them
// ("+f3": a woman's).
std::vector<float> RoomSound(double seconds, const std::filesystem::path& dir,
                             const std::string& variant = {});

// How the answers of a rendered or made sequence compare with its notes.
struct Score {
    int notes = 0;
    int right = 0;                    // the first answer after the onset was the note
    int octaveOff = 0;                // ... was the note in another octave
    int wrong = 0;                    // ... was another note
    int missed = 0;                   // no answer for the note
    int extra = 0;                    // answers beyond the first of a note
    std::vector<double> onsetErrorMs; // answer's onset − true onset, for right answers
    std::vector<double> latencyMs;    // true onset → hop that made it stable
    std::vector<int> latencyKeys;     // ... the note of each
    std::vector<std::string> failures;
};
// `trueOnsets[i]`: the frame where note i's sound begins.
Score Judge(const std::vector<int>& keys, const std::vector<std::int64_t>& trueOnsets,
            const std::vector<PitchTracker::Answer>& answers);
// Where the sound of note i begins in a rendered sequence: its first frame at −60 dB of full
// scale or louder at or after the note-on.
std::vector<std::int64_t> SoundingOnsets(const std::vector<float>& sound, const Sequence& sequence);

} // namespace listen_test
