// The answer heard in a microphone's sound: the first stable pitch after an onset.
//
// Fed mono frames at 48000 Hz, in pieces of any size, a microphone's DC offset taken off first
// (a high-pass at 5 Hz). Each hop of 256 frames (5.3 ms) goes through aubio's pitch detector
// and its onset detector (high-frequency content). The pitch is YIN ("yinfast", the same
// difference function computed through the FFT) over a window of 2048 frames (42.7 ms): about
// three periods of C2 (65 Hz), the drill's lowest note, where YIN needs two; the hop keeps onset
// times and the stable run fine-grained. yinfft was not taken: its spectral weighting heard a
// pure C2 as D2, and aubio reports no confidence for it. While the level stays within 6 dB of
// the noise floor (the room's own noise, under the gate) the detectors rest, and catch up on the
// hops they missed when it rises.
//
// An onset is either the level rising through the gate (a note out of quiet; its time is found
// back in the samples, where the sound began to stand out of what came before) or, while
// something sounds already, an attack aubio reports that stands 10 dB above the level before
// it (a new note over the tail of the last). The answer is the MIDI key that the pitch rounds to
// over 20 hops in a row (107 ms) above the gate with a confident pitch, steady or swinging as a
// vibrato does. The key asked of the learner (Expect) is heard sooner, in either of two ways:
// YIN's pitch over 6 hops (32 ms) held within 5 cents, once the window holds 1024 frames of the
// new sound, with the sound repeating at that key's period and not an octave off; or the key's
// own period over a window sized to it: three periods, at least 384 frames, at most 2048, after
// the onset with the period before them. There the lag within half a semitone of the period
// where the sound is most alike to itself (normalised correlation), refined by a parabola, gives
// the pitch; the sound must be as alike at it as 0.93 and less alike at a half, a third and a
// fifth of it, and not more at twice it; 5 hops of it (27 ms) within 0.12 semitone answer. A
// high note (4C and up) fills that window in 9 to 15 ms. Where a speaking voice lies (80–300 Hz,
// 2E–4D) a run needs 10 hops of YIN's pitch or 12 of the key's own period (64 ms); where only a
// man's voice lies (up to 150 Hz, 3D) the short runs answer too when they hold as a note does:
// begun within 30 ms of the window filling, the level stepping by 2 dB at most from hop to hop
// on average (a man's voice's pulses make it jump).
// Reported once per note, with the onset's frame.
// The gate follows the room: it lies 10 dB above the noise floor, the lowest level of the last two
// seconds' unpitched hops.
//
// Digital silence within a sound, up to 100 ms of it, is a dropout (a hole the server reported,
// a graph that played nothing for a starved client, a wireless microphone's lost packet), not the
// note's end: its hops are not heard, and the sound that comes back is the same note going on.
//
// MuteUntil(frame) keeps onsets before that frame from counting: the program's own note and its
// tail. The tracker gives the pitch as heard; whether another octave counts is the judge's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace practice::listen {

class PitchTracker {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kWindow = 2048;
    static constexpr int kHop = 256;

    struct Answer {
        int midiKey = 0;
        std::int64_t onsetFrame = 0; // of the whole stream fed so far
        std::int64_t heardFrame = 0; // the end of the hop that made the pitch stable
    };
    using AnswerHandler = std::function<void(const Answer&)>;

    explicit PitchTracker(AnswerHandler onAnswer);
    ~PitchTracker();
    PitchTracker(const PitchTracker&) = delete;
    PitchTracker& operator=(const PitchTracker&) = delete;

    // Feeds `count` frames; answers found in them go to the handler at once.
    void Feed(const float* frames, std::size_t count);
    // Frames before `frame` start no answer, and one that waits for its pitch is dropped. A
    // later call moves that frame, also back (a sound cut short).
    void MuteUntil(std::int64_t frame);

    // The key the learner is asked for now (0: none): a short steady run of it answers.
    void Expect(int key);

    std::int64_t FramesFed() const { return m_fed; }
    // The noise floor and the gate now, in dB of full scale (RMS over one hop).
    double NoiseFloorDb() const;
    double GateDb() const;
    // The detectors rest: the last hop lay within 6 dB of the noise floor (the room's own
    // noise) and no sound waits for its pitch, so nothing can answer before the level rises.
    bool Resting() const { return m_state != State::Waiting && m_analysedTo < m_hopStart; }

    static double FramesToMs(std::int64_t frames) { return frames * 1000.0 / kSampleRate; }
    static std::int64_t MsToFrames(double ms) {
        return static_cast<std::int64_t>(ms * kSampleRate / 1000.0);
    }

private:
    enum class State { Quiet, Waiting, Answered };

    float WithoutOffset(float frame);
    void Hop();
    void Dropped();
    std::int64_t OnsetBefore(std::int64_t crossingHopStart, double riseDb) const;
    double LowestLevelBefore(std::int64_t frame) const;
    static bool Steady(const std::deque<float>& pitch);
    static bool Close(const std::deque<float>& pitch, int hops, float spread);
    bool HeldLikeANote(int hops, std::int64_t filledAt) const;
    double Alike(std::int64_t lag, std::int64_t frames) const;
    double AlikeAbout(double lag, std::int64_t frames) const;
    bool NotAnOctaveOff(int key) const;
    std::optional<float> KeyPitch(int key) const;
    void Begin(std::int64_t onsetFrame);
    void CatchUp();

    struct Aubio; // aubio's detectors and their vectors
    AnswerHandler m_onAnswer;
    std::unique_ptr<Aubio> m_aubio;
    std::vector<float> m_hop; // the hop being filled

    bool m_offsetStarted = false;               // the high-pass has had a frame of sound
    double m_offsetIn = 0.0, m_offsetOut = 0.0; // ... its last frame in and out
    std::int64_t m_fed = 0;                     // frames fed
    std::int64_t m_hopStart = 0;                // first frame of the hop in m_in
    std::int64_t m_muteUntil = 0;               // no onset before this frame
    std::vector<float> m_history;               // the last kHistory frames, a ring by frame number
    std::deque<float> m_unpitchedDb;            // levels of unpitched hops
    std::deque<std::pair<std::int64_t, float>> m_levels; // recent hops: start, level
    bool m_wasAboveGate = false;
    std::int64_t m_analysedTo = 0;   // the detectors have seen the frames up to this one
    std::int64_t m_onsetSkipped = 0; // frames the onset detector never saw

    State m_state = State::Quiet;
    std::int64_t m_onsetFrame = 0;
    double m_riseDb = 0.0;       // the level of the hop that rose over the gate
    double m_beforeRiseDb = 0.0; // ... and the lowest level just before it
    int m_key = 0;
    int m_run = 0;                  // hops of m_key in a row
    std::deque<float> m_runPitch;   // the pitch over the last of them
    std::deque<float> m_askedPitch; // the pitch of the key asked over the last hops
    std::deque<float> m_keyPitch;   // ... on its own period
    int m_expected = 0;             // the key asked
    int m_lastKey = 0;              // the key answered while the sound lasts
    std::int64_t m_quietSince = -1; // the first frame under the gate, while it stays so
    std::int64_t m_zeros = 0;       // frames of digital silence up to the last fed
    bool m_zerosInSound = false;    // ... begun while a sound was on
    std::int64_t m_dropoutEnd = -1; // the frame where the last dropout ended
};

} // namespace practice::listen
