#include "practice/listen/PitchTracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace practice::listen {
namespace {

// Hops of the same key that make a pitch stable, counted once the window holds more of the new
// sound than of what came before: 20 hops (107 ms) within 0.35 semitone. A spoken vowel holds
// its pitch that closely for 50 to 80 ms (synthetic speech too); an attack's noise is shorter.
// The answer thus comes about 130 ms after a sharp onset; its time is still the onset's.
constexpr int kStableHops = 20;
// Over them the pitch stays within kSteadySpread semitones. A voice's vibrato (5 to 7 Hz, up to
// a third of a semitone either way) counts once the last kSwingHops (213 ms) of the same key
// swing within kSwingSpread and turn back both ways, down and up: a full cycle. Speech glides
// or turns once within a syllable (synthetic speech too).
constexpr float kSteadySpread = 0.2f;
constexpr std::size_t kSwingHops = 40;
constexpr float kSwingSpread = 0.7f;
constexpr float kSwingTurn = 0.2f; // how far the pitch comes back from a turn on both sides
// The key asked of the learner is heard sooner: kAskedHops (32 ms) in a row whose pitch lies
// within kAskedOff of it and within kAskedSpread of each other, with YIN's confidence at least
// kAskedConfidence (it grows as the window fills with the new sound), and the sound repeating
// with the key's period, not an octave off. Any other key still needs the long run: speech or
// an attack's noise that strays onto some key for a moment has to hit the very key asked, and
// hold it within 5 cents, where a played or sung note's start lies within 1 to 3.
constexpr int kAskedHops = 6;
constexpr float kAskedOff = 0.4f;
constexpr float kAskedSpread = 0.05f;
constexpr float kAskedConfidence = 0.5f;
// A speaking voice's pitch lies within 80 to 300 Hz, and synthetic speech holds it that closely
// for 30 ms and more: a key asked there needs kSpeechHops (53 ms), unless it lies where only a
// man's voice does and the run holds as a note does (HeldLikeANote).
constexpr double kSpeechLowHz = 80.0, kSpeechHighHz = 300.0;
constexpr int kSpeechHops = 10;
// A note's pitch is there from its start: its run begins within kNoteRunStartMs of the window
// filling with it. A syllable's vowel reaches the key mid-way, after a consonant or a glide. And a
// note's level moves smoothly, by kNoteLevelStepDb at most from hop to hop on average over the run,
// where a man's voice's level jumps: its pulses, one a period and dying away within it, fall
// unevenly into hops shorter than the period, and its syllables swell and fall. Played notes there
// step by 0.3 to 2.7 dB, most by under 2; where the room's speech held the key asked, its runs
// begun within 30 ms of the filling stepped by 3.5 dB and more, and those that stepped by under
// 2 dB began 59 ms after it or later. A choir's note a semitone off the key asked held it for 5
// hops, stepping by 2.6 dB. A woman's voice (from about 165 Hz, 3E), whose period is about a hop,
// steps as smoothly as a note: up to kManOnlyHighHz (3D) only. Above it, espeak-ng's women's
// voices were heard as the key asked 31 times in three minutes where the long runs alone heard
// them 13 times.
constexpr double kManOnlyHighHz = 150.0;
constexpr double kNoteRunStartMs = 30.0;
constexpr double kNoteLevelStepDb = 2.0;
// The period check: the last kLikeFrames alike to those a period before (normalised
// correlation) by kOwnLikeness at least; those half a period before less alike by kHalfBelow
// (else the note is an octave higher); those two periods before not more alike by kTwiceAbove
// (else it is an octave lower).
constexpr std::int64_t kLikeFrames = 1024;
constexpr double kOwnLikeness = 0.6, kHalfBelow = 0.2, kTwiceAbove = 0.05;
// The key asked is also heard on its own period over a window sized to it (KeyPitch): kKeyPeriods
// of its periods, at least kKeyMinFrames, at most a window, which with the period before it fills
// in 9 to 15 ms from 4C up, where YIN's window takes 21 ms. There kKeyHops in a row (27 ms;
// kKeySpeechHops, 64 ms, where a speaking voice lies, unless they hold as a note does) within
// kKeySpread of each other answer, their frames alike to those a period before by kKeyLikeness at
// least; the period is sought within kKeySearch semitones of the key's.
constexpr double kKeyPeriods = 3.0;
constexpr std::int64_t kKeyMinFrames = 384;
constexpr double kKeySearch = 0.5;
constexpr int kKeyHops = 5, kKeySpeechHops = 12;
constexpr float kKeySpread = 0.12f;
constexpr double kKeyLikeness = 0.93;
// Not an octave off there: at a half, a third or a fifth of the period the frames are less alike
// by what they miss at the period, and by kKeyHigherBy at least (else the note is higher); at
// twice the period they gain no more than half of what they miss, or kKeyLowerBy where that is
// more: a bright sound whose period falls between frames loses about that much (else the note
// is an octave lower).
constexpr double kKeyHigherBy = 0.1, kKeyLowerBy = 0.02;

double KeyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}
bool Speech(int key) {
    const double hz = KeyHz(key);
    return hz >= kSpeechLowHz && hz <= kSpeechHighHz;
}
// Where only a man's voice lies, whose period is longer than a hop (see kNoteLevelStepDb).
bool ManOnly(int key) {
    return KeyHz(key) <= kManOnlyHighHz;
}
int AskedHops(int key) {
    return Speech(key) ? kSpeechHops : kAskedHops;
}
int KeyHops(int key) {
    return Speech(key) ? kKeySpeechHops : kKeyHops;
}
// The frames of the key's own window (see kKeyPeriods).
std::int64_t KeyWindowFrames(double period) {
    return std::clamp<std::int64_t>(std::lround(kKeyPeriods * period), kKeyMinFrames,
                                    PitchTracker::kWindow);
}
// YIN's threshold: the first dip of its difference function below it is the period. Lower
// than aubio's 0.15, which took a period twice too long for some flute and violin notes.
constexpr float kTolerance = 0.1f;
// YIN's confidence (1 − the dip of its difference function) below which a hop has no pitch.
constexpr float kMinConfidence = 0.8f;
// The gate: this far above the noise floor, and never below kLowestGateDb.
constexpr double kGateAboveFloorDb = 10.0;
constexpr double kLowestGateDb = -70.0;
// Digital silence counts as this level.
constexpr double kSilenceDb = -120.0;
// The noise floor is the lowest level of this many unpitched hops (two seconds).
constexpr std::size_t kFloorHops = 2 * PitchTracker::kSampleRate / PitchTracker::kHop;
// An onset's time is where the sound stands kOnsetAboveFloorDb out of the noise floor and no
// more than kOnsetBelowRiseDb under the hop that crossed the gate, found in blocks of kOnsetBlock
// frames back from that hop, at most one window back.
constexpr double kOnsetAboveFloorDb = 6.0;
constexpr double kOnsetBelowRiseDb = 20.0;
constexpr int kOnsetBlock = 32;
// Frames kept for that look back, and for the detectors to catch up on.
constexpr std::int64_t kHistory = 2 * PitchTracker::kWindow;
// Hops the detectors catch up on when they start again: the pitch detector's window, and time
// for the onset detector's peak picking to settle on the level before.
constexpr std::int64_t kCatchUpHops = kHistory / PitchTracker::kHop - 1;
// An onset aubio reports this soon after the one being followed is the same attack.
constexpr double kSameAttackMs = 60.0;
// The detectors rest while the level stays within this much of the noise floor: the room's
// noise, which never reaches the gate. Above it they run, so that what is pitched (the tail of
// a note) stays out of the noise floor.
constexpr double kRestAboveFloorDb = 6.0;
// How far below the gate a sound has to fall to end.
constexpr double kReleaseDb = 6.0;
// A new attack over a sounding note stands this far above the level before it.
constexpr double kAttackRiseDb = 10.0;
// Hop levels kept for that comparison.
constexpr std::size_t kLevelHops = 16;
// A sound that falls under the gate for less than this and comes back with the same key is the
// same note (a swell, a tremolo).
constexpr double kNoteEndedMs = 150.0;
// A sound whose pitch is not stable by then gives no answer.
constexpr double kGiveUpMs = 1000.0;
// Digital silence within a sound from kDropoutMinMs up to kDropoutMs long is a dropout. A sound
// over the gate crosses zero now and then, in 16 bits for a few frames at most; no microphone
// gives a millisecond of exact zeros while a note sounds. A note that ends into digital silence (a
// noise gate, a sound file's end) is heard ending kDropoutMs later.
constexpr double kDropoutMinMs = 1.0;
constexpr double kDropoutMs = 100.0;
bool DropoutLength(std::int64_t zeros) {
    return zeros >= PitchTracker::MsToFrames(kDropoutMinMs) &&
           zeros <= PitchTracker::MsToFrames(kDropoutMs);
}

// Many microphones give a DC offset, some of -40 dB of full scale: it is taken off before
// anything else, by a high-pass far below C2 (65 Hz: 0.03 dB less there).
constexpr double kOffsetCutHz = 5.0;
constexpr double kOffsetPole =
    1.0 - 2.0 * 3.14159265358979323846 * kOffsetCutHz / PitchTracker::kSampleRate;

double LevelDb(const float* frames, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double(frames[i]) * frames[i];
    const double mean = count == 0 ? 0.0 : sum / double(count);
    return mean <= 0.0 ? kSilenceDb : std::max(kSilenceDb, 10.0 * std::log10(mean));
}

} // namespace

struct PitchTracker::Aubio {
    Aubio() {
        pitch = new_aubio_pitch("yinfast", kWindow, kHop, kSampleRate);
        aubio_pitch_set_unit(pitch, "midi");
        // The gate is the tracker's own; aubio's fixed silence level would cut quiet notes.
        aubio_pitch_set_silence(pitch, float(kSilenceDb));
        aubio_pitch_set_tolerance(pitch, kTolerance);
        onset = new_aubio_onset("hfc", kWindow / 2, kHop, kSampleRate);
        aubio_onset_set_minioi_ms(onset, float(kSameAttackMs));
    }
    ~Aubio() {
        del_aubio_onset(onset);
        del_aubio_pitch(pitch);
    }
    Aubio(const Aubio&) = delete;
    Aubio& operator=(const Aubio&) = delete;

    aubio_pitch_t* pitch = nullptr;
    aubio_onset_t* onset = nullptr;
    smpl_t pitchOut = 0, onsetOut = 0;
};

PitchTracker::PitchTracker(AnswerHandler onAnswer)
    : m_onAnswer(std::move(onAnswer)), m_aubio(std::make_unique<Aubio>()),
      m_history(static_cast<std::size_t>(kHistory), 0.0f) {
    m_hop.reserve(kHop);
}

PitchTracker::~PitchTracker() = default;

void PitchTracker::Feed(const float* frames, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (frames[i] != 0.0f) {
            if (m_zerosInSound && DropoutLength(m_zeros))
                m_dropoutEnd = m_fed;
            m_zeros = 0;
        } else if (m_zeros++ == 0) {
            m_zerosInSound = m_wasAboveGate;
        }
        const float sound = WithoutOffset(frames[i]);
        m_history[static_cast<std::size_t>(m_fed % kHistory)] = sound;
        ++m_fed;
        m_hop.push_back(sound);
        if (m_hop.size() == static_cast<std::size_t>(kHop)) {
            Hop();
            m_hop.clear();
            m_hopStart = m_fed;
        }
    }
}

// A first-order high-pass at kOffsetCutHz: a microphone's DC offset is no sound, and counted
// as one it raises the noise floor and the gate over a quiet note and makes every lag alike.
float PitchTracker::WithoutOffset(float frame) {
    // Digital silence stays silent, and the sound after it goes on from the sound before (a
    // dropout is no step); a stream that begins offset does not begin with a step either.
    if (frame == 0.0f)
        return 0.0f;
    if (!m_offsetStarted)
        m_offsetIn = frame;
    m_offsetStarted = true;
    m_offsetOut = frame - m_offsetIn + kOffsetPole * m_offsetOut;
    m_offsetIn = frame;
    return float(m_offsetOut);
}

void PitchTracker::Expect(int key) {
    if (key == m_expected)
        return;
    m_expected = key;
    m_askedPitch.clear();
    m_keyPitch.clear();
}

void PitchTracker::MuteUntil(std::int64_t frame) {
    m_muteUntil = frame;
    if (m_state == State::Waiting && m_onsetFrame < m_muteUntil)
        m_state = State::Quiet;
}

double PitchTracker::NoiseFloorDb() const {
    if (m_unpitchedDb.empty())
        return kSilenceDb;
    return *std::min_element(m_unpitchedDb.begin(), m_unpitchedDb.end());
}

double PitchTracker::GateDb() const {
    return std::max(kLowestGateDb, NoiseFloorDb() + kGateAboveFloorDb);
}

void PitchTracker::Hop() {
    if ((m_zerosInSound && DropoutLength(m_zeros)) || m_dropoutEnd > m_hopStart) {
        Dropped();
        return;
    }
    const double level = LevelDb(m_hop.data(), kHop);
    const double gate = GateDb();
    Aubio& a = *m_aubio;
    // Once a sound is on, it ends only kReleaseDb below the gate, so that a sound that wavers
    // about the gate does not start again and again.
    const bool above = level >= gate - (m_wasAboveGate ? kReleaseDb : 0.0);
    // Under the gate nothing can answer: the detectors rest, and the hop only counts for the
    // noise floor. They catch up on the hops they missed once the level is back over it.
    bool pitched = false, attackFound = false;
    float midi = 0.0f;
    if (level >= NoiseFloorDb() + kRestAboveFloorDb) {
        aubio_onset_set_silence(a.onset, float(gate));
        CatchUp();
        const fvec_t in{static_cast<uint_t>(kHop), m_hop.data()};
        fvec_t pitchOut{1, &a.pitchOut}, onsetOut{1, &a.onsetOut};
        aubio_pitch_do(a.pitch, &in, &pitchOut);
        aubio_onset_do(a.onset, &in, &onsetOut);
        m_analysedTo = m_fed;
        midi = a.pitchOut;
        pitched = midi > 0.0f && aubio_pitch_get_confidence(a.pitch) >= kMinConfidence;
        attackFound = a.onsetOut > 0.0f;
    }

    if (!pitched) {
        m_unpitchedDb.push_back(float(level));
        if (m_unpitchedDb.size() > kFloorHops)
            m_unpitchedDb.pop_front();
    }

    m_levels.push_back({m_hopStart, float(level)});
    if (m_levels.size() > kLevelHops)
        m_levels.pop_front();

    // The level rising out of quiet, or an attack aubio found (its own delay taken off) that
    // stands kAttackRiseDb above the level just before it: a new note over the tail of the last.
    const bool rise = above && !m_wasAboveGate;
    m_wasAboveGate = above;
    const auto attackFrame =
        static_cast<std::int64_t>(aubio_onset_get_last(a.onset)) + m_onsetSkipped;
    const bool attack = attackFound && !rise &&
                        attackFrame >= m_onsetFrame + MsToFrames(kSameAttackMs) &&
                        level >= LowestLevelBefore(attackFrame) + kAttackRiseDb;
    // The key answered stays the sounding note's until the sound has ended for a while.
    // (Digital silence too long for a dropout began where its zeros did.)
    if (above)
        m_quietSince = -1;
    else if (m_quietSince < 0)
        m_quietSince = std::min(m_hopStart, m_fed - m_zeros);
    else if (m_hopStart - m_quietSince >= MsToFrames(kNoteEndedMs))
        m_lastKey = 0;
    // A sound that rose just over the gate out of a tail just under it and, soon after, an
    // attack far above it: the rise was that tail wavering about the gate, the attack is the
    // note. Its time is the attack's. A rise out of quiet keeps its own time: aubio's lies a hop
    // or two off.
    const bool attackAfterRise =
        attackFound && !rise && m_state == State::Waiting && attackFrame > m_onsetFrame &&
        attackFrame < m_onsetFrame + MsToFrames(kSameAttackMs) && m_riseDb < gate + kAttackRiseDb &&
        m_beforeRiseDb >= gate - 2 * kReleaseDb && level >= m_riseDb + kAttackRiseDb;
    if (rise) {
        Begin(OnsetBefore(m_hopStart, level));
        m_riseDb = level;
        m_beforeRiseDb = LowestLevelBefore(m_hopStart - 1);
    } else if (attack) {
        Begin(attackFrame);
    } else if (attackAfterRise) {
        m_onsetFrame = attackFrame;
    } else if (m_state == State::Answered && !above)
        m_state = State::Quiet;
    if (m_state != State::Waiting)
        return;
    if (m_fed - m_onsetFrame > MsToFrames(kGiveUpMs)) {
        m_state = State::Quiet;
        return;
    }
    // The window must hold more of the new sound than of what came before (a tail, however
    // quiet: YIN does not weigh by level) before its pitch counts.
    const bool filled = m_fed - m_onsetFrame >= kWindow / 2;
    const float confidence = midi > 0.0f ? aubio_pitch_get_confidence(a.pitch) : 0.0f;
    // The short run of the key asked: YIN's confidence grows as the window fills with the new
    // sound, and a pitch that holds within kAskedSpread counts before it is high.
    if (above && filled && m_expected != 0 && std::abs(midi - float(m_expected)) <= kAskedOff &&
        confidence >= kAskedConfidence && NotAnOctaveOff(m_expected)) {
        m_askedPitch.push_back(midi);
        if (std::ssize(m_askedPitch) > AskedHops(m_expected))
            m_askedPitch.pop_front();
    } else {
        m_askedPitch.clear();
    }
    const std::optional<float> own =
        above && m_expected != 0 ? KeyPitch(m_expected) : std::optional<float>{};
    if (own) {
        m_keyPitch.push_back(*own);
        if (std::ssize(m_keyPitch) > KeyHops(m_expected))
            m_keyPitch.pop_front();
    } else {
        m_keyPitch.clear();
    }
    // Where only a man's voice lies, the short runs answer too when they hold as a note does.
    const double keyPeriod = m_expected != 0 ? kSampleRate / KeyHz(m_expected) : 0.0;
    const std::int64_t keyFilled =
        m_onsetFrame + KeyWindowFrames(keyPeriod) + std::lround(keyPeriod);
    const bool asked = Close(m_askedPitch, AskedHops(m_expected), kAskedSpread) ||
                       Close(m_keyPitch, KeyHops(m_expected), kKeySpread) ||
                       (ManOnly(m_expected) && Close(m_askedPitch, kAskedHops, kAskedSpread) &&
                        HeldLikeANote(kAskedHops, m_onsetFrame + kWindow / 2)) ||
                       (ManOnly(m_expected) && Close(m_keyPitch, kKeyHops, kKeySpread) &&
                        HeldLikeANote(kKeyHops, keyFilled));
    const int key = asked ? m_expected : static_cast<int>(std::lround(midi));
    if (!asked && (!above || !pitched || !filled)) {
        m_run = 0;
        return;
    }
    if (m_run > 0 && key == m_key) {
        ++m_run;
    } else {
        m_run = 1;
        m_runPitch.clear();
    }
    m_key = key;
    m_runPitch.push_back(midi);
    if (m_runPitch.size() > kSwingHops)
        m_runPitch.pop_front();
    // The key already answered is that note going on (a bow, a breath, a swell, its tail): a
    // new note is another, or comes after the sound has ended.
    if ((asked || (m_run >= kStableHops && Steady(m_runPitch))) && m_key != m_lastKey) {
        m_state = State::Answered;
        m_lastKey = m_key;
        m_askedPitch.clear();
        m_keyPitch.clear();
        if (m_onAnswer)
            m_onAnswer(Answer{m_key, m_onsetFrame, m_fed});
    }
}

// A hop in a dropout, or the one it ended in, is not heard: it changes neither the level nor
// the state, and the detectors never see it, so that for them the sound goes on where it broke
// off (they count it as a frame they never saw). A note waiting for its pitch keeps its onset.
void PitchTracker::Dropped() {
    CatchUp();
    m_onsetSkipped += m_fed - m_hopStart;
    m_analysedTo = m_fed;
}

// Feeds the detectors the hops they missed under the gate, as far back as their windows reach,
// so that they see the same sound as if they had never rested. The onset detector counts its
// own frames: those it never saw are added to the times it gives.
void PitchTracker::CatchUp() {
    if (m_analysedTo >= m_hopStart)
        return;
    Aubio& a = *m_aubio;
    std::vector<float> hop(static_cast<std::size_t>(kHop));
    const fvec_t in{static_cast<uint_t>(kHop), hop.data()};
    smpl_t pitchOut = 0, onsetOut = 0;
    fvec_t pitchVec{1, &pitchOut}, onsetVec{1, &onsetOut};
    const std::int64_t from = std::max(m_analysedTo, m_hopStart - kCatchUpHops * kHop);
    m_onsetSkipped += from - m_analysedTo;
    for (std::int64_t start = from; start < m_hopStart; start += kHop) {
        for (int i = 0; i < kHop; ++i)
            hop[static_cast<std::size_t>(i)] =
                m_history[static_cast<std::size_t>((start + i) % kHistory)];
        aubio_pitch_do(a.pitch, &in, &pitchVec);
        aubio_onset_do(a.onset, &in, &onsetVec);
    }
    m_analysedTo = m_hopStart;
}

void PitchTracker::Begin(std::int64_t onsetFrame) {
    if (onsetFrame < m_muteUntil)
        return;
    m_state = State::Waiting;
    m_onsetFrame = onsetFrame;
    m_run = 0;
    m_key = 0;
    m_askedPitch.clear();
    m_keyPitch.clear();
}

// How alike the last `frames` frames are to those `lag` frames before them: their normalised
// correlation, 1 at most; 0 where either holds nothing.
double PitchTracker::Alike(std::int64_t lag, std::int64_t frames) const {
    const auto at = [&](std::int64_t frame) {
        return frame < 0 ? 0.0 : double(m_history[static_cast<std::size_t>(frame % kHistory)]);
    };
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (std::int64_t n = m_fed - frames; n < m_fed; ++n) {
        const double x = at(n), y = at(n - lag);
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The same at the best of the whole lags about `lag`, for a period that falls between frames.
double PitchTracker::AlikeAbout(double lag, std::int64_t frames) const {
    double best = -1.0;
    for (auto whole = std::lround(lag) - 1; whole <= std::lround(lag) + 1; ++whole)
        best = std::max(best, Alike(whole, frames));
    return best;
}

// Whether the sound repeats with the period of `key`, not with half of it or twice it better:
// YIN takes another octave for some hops of an attack.
bool PitchTracker::NotAnOctaveOff(int key) const {
    const double period = kSampleRate / KeyHz(key);
    const double own = AlikeAbout(period, kLikeFrames);
    return own >= kOwnLikeness && AlikeAbout(period / 2, kLikeFrames) < own - kHalfBelow &&
           AlikeAbout(2 * period, kLikeFrames) < own + kTwiceAbove;
}

// The pitch of `key` in the last frames, in MIDI keys, when they repeat with about its period
// (see kKeyPeriods): the lag next to its period where they are most alike, refined between
// frames by a parabola. None when that lag lies beyond kKeySearch (another key), when they are
// not alike enough, or when they are an octave off (see kKeyHigherBy). The window and the
// period before it must lie after the onset: YIN does not weigh by level, nor does this.
std::optional<float> PitchTracker::KeyPitch(int key) const {
    const double period = kSampleRate / KeyHz(key);
    const auto frames = KeyWindowFrames(period);
    if (m_fed - m_onsetFrame < frames + std::lround(period))
        return std::nullopt;
    const auto lowest = std::int64_t(std::ceil(period * std::pow(2.0, -kKeySearch / 12.0)));
    const auto highest = std::int64_t(std::floor(period * std::pow(2.0, kKeySearch / 12.0)));
    std::int64_t lag = std::lround(period);
    double here = Alike(lag, frames), below = Alike(lag - 1, frames),
           above = Alike(lag + 1, frames);
    // Up the slope to the peak, within the search.
    while (below > here || above > here) {
        const int step = below > above ? -1 : 1;
        lag += step;
        if (lag < lowest || lag > highest)
            return std::nullopt;
        (step < 0 ? above : below) = here;
        here = step < 0 ? below : above;
        (step < 0 ? below : above) = Alike(lag + step, frames);
    }
    if (here < kKeyLikeness)
        return std::nullopt;
    const double curve = below - 2.0 * here + above;
    const double exact = double(lag) + (curve < 0.0 ? 0.5 * (below - above) / curve : 0.0);
    const double missed = 1.0 - here;
    for (int part : {2, 3, 5})
        if (here - AlikeAbout(exact / part, frames) < std::max(kKeyHigherBy, missed))
            return std::nullopt;
    if (AlikeAbout(2.0 * exact, frames) - here > std::max(kKeyLowerBy, missed / 2))
        return std::nullopt;
    const auto pitch = float(key + 12.0 * std::log2(period / exact));
    return std::abs(pitch - float(key)) <= kAskedOff ? std::optional<float>(pitch) : std::nullopt;
}

// Whether the last `hops` of the pitch lie within `spread`.
bool PitchTracker::Close(const std::deque<float>& pitch, int hops, float spread) {
    if (std::ssize(pitch) < hops)
        return false;
    const auto [low, high] = std::minmax_element(pitch.end() - hops, pitch.end());
    return *high - *low <= spread;
}

// Whether the run of the last `hops` holds as a note does (see kNoteRunStartMs): it began soon
// after `filledAt`, where the window first held the new sound, and its level moved smoothly.
bool PitchTracker::HeldLikeANote(int hops, std::int64_t filledAt) const {
    if (m_fed - std::int64_t(hops) * kHop - filledAt > MsToFrames(kNoteRunStartMs) ||
        std::ssize(m_levels) < hops)
        return false;
    double steps = 0.0;
    for (auto at = m_levels.end() - hops + 1; at != m_levels.end(); ++at)
        steps += std::abs(at->second - (at - 1)->second);
    return steps <= kNoteLevelStepDb * (hops - 1);
}

// Whether the pitch of the run holds (see kSteadySpread).
bool PitchTracker::Steady(const std::deque<float>& pitch) {
    const auto last = pitch.end() - std::min<std::ptrdiff_t>(kStableHops, std::ssize(pitch));
    const auto [low, high] = std::minmax_element(last, pitch.end());
    if (*high - *low <= kSteadySpread)
        return true;
    if (pitch.size() < kSwingHops)
        return false;
    const auto [swingLow, swingHigh] = std::minmax_element(pitch.begin(), pitch.end());
    if (*swingHigh - *swingLow > kSwingSpread)
        return false;
    // A turn: a hop inside the run from which the pitch has moved kSwingTurn the same way on
    // both sides.
    const auto turns = [&](bool up) {
        for (auto at = pitch.begin() + 1; at + 1 != pitch.end(); ++at) {
            const float peak = *at;
            const auto beyond = [&](float p) {
                return up ? peak - p >= kSwingTurn : p - peak >= kSwingTurn;
            };
            const bool before = std::any_of(pitch.begin(), at, beyond);
            const bool after = std::any_of(at + 1, pitch.end(), beyond);
            if (before && after)
                return true;
        }
        return false;
    };
    return turns(true) && turns(false);
}

// The lowest hop level in the four hops heard up to `frame` (a dropout's are not).
double PitchTracker::LowestLevelBefore(std::int64_t frame) const {
    double lowest = kSilenceDb;
    int hops = 0;
    for (auto it = m_levels.rbegin(); it != m_levels.rend() && hops < 4; ++it) {
        if (it->first > frame)
            continue;
        lowest = hops++ == 0 ? double(it->second) : std::min(lowest, double(it->second));
    }
    return lowest;
}

// Where the sound that crossed the gate in the hop from `hopStart` began: the start of the
// earliest block, going back without a gap from the hop's end, that stands out of the noise.
std::int64_t PitchTracker::OnsetBefore(std::int64_t hopStart, double riseDb) const {
    // Out of the noise, and out of whatever sounded just before (the tail of a note).
    const double before = LowestLevelBefore(hopStart - 1);
    // And within kOnsetBelowRiseDb of the hop that crossed: a note's soft start counts, a tail
    // that stands out of the noise by chance and runs into it does not.
    const double threshold =
        std::max(std::max(NoiseFloorDb(), before) + kOnsetAboveFloorDb, riseDb - kOnsetBelowRiseDb);
    const std::int64_t oldest = std::max<std::int64_t>({0, m_fed - kHistory, hopStart - kWindow});
    std::int64_t onset = m_fed;
    float block[kOnsetBlock];
    for (std::int64_t start = m_fed - kOnsetBlock; start >= oldest; start -= kOnsetBlock) {
        for (int i = 0; i < kOnsetBlock; ++i)
            block[i] = m_history[static_cast<std::size_t>((start + i) % kHistory)];
        if (LevelDb(block, kOnsetBlock) < threshold)
            break;
        onset = start;
    }
    return std::min(onset, hopStart + kHop - kOnsetBlock);
}

} // namespace practice::listen
