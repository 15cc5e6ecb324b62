#include "practice/listen/PitchTracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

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
// An onset's time is where the sound stands this far out of the noise floor, found in blocks of
// kOnsetBlock frames back from the hop that crossed the gate, at most one window back.
constexpr double kOnsetAboveFloorDb = 6.0;
constexpr int kOnsetBlock = 32;
// Frames kept for that look back.
constexpr std::int64_t kHistory = 2 * PitchTracker::kWindow;
// An onset aubio reports this soon after the one being followed is the same attack.
constexpr double kSameAttackMs = 60.0;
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
        m_history[static_cast<std::size_t>(m_fed % kHistory)] = frames[i];
        ++m_fed;
        m_hop.push_back(frames[i]);
        if (m_hop.size() == static_cast<std::size_t>(kHop)) {
            Hop();
            m_hop.clear();
            m_hopStart = m_fed;
        }
    }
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
    const double level = LevelDb(m_hop.data(), kHop);
    const double gate = GateDb();
    Aubio& a = *m_aubio;
    const fvec_t in{static_cast<uint_t>(kHop), m_hop.data()};
    fvec_t pitchOut{1, &a.pitchOut}, onsetOut{1, &a.onsetOut};
    aubio_onset_set_silence(a.onset, float(gate));
    aubio_pitch_do(a.pitch, &in, &pitchOut);
    aubio_onset_do(a.onset, &in, &onsetOut);
    const float midi = a.pitchOut;
    const bool pitched = midi > 0.0f && aubio_pitch_get_confidence(a.pitch) >= kMinConfidence;
    // Once a sound is on, it ends only kReleaseDb below the gate, so that a sound that wavers
    // about the gate does not start again and again.
    const bool above = level >= gate - (m_wasAboveGate ? kReleaseDb : 0.0);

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
    const auto attackFrame = static_cast<std::int64_t>(aubio_onset_get_last(a.onset));
    const bool attack = a.onsetOut > 0.0f && above && !rise &&
                        attackFrame >= m_onsetFrame + MsToFrames(kSameAttackMs) &&
                        level >= LowestLevelBefore(attackFrame) + kAttackRiseDb;
    // The key answered stays the sounding note's until the sound has ended for a while.
    if (above)
        m_quietSince = -1;
    else if (m_quietSince < 0)
        m_quietSince = m_hopStart;
    else if (m_hopStart - m_quietSince >= MsToFrames(kNoteEndedMs))
        m_lastKey = 0;
    if (rise)
        Begin(OnsetBefore(m_hopStart));
    else if (attack)
        Begin(attackFrame);
    else if (m_state == State::Answered && !above)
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
    if (!above || !pitched || !filled) {
        m_run = 0;
        return;
    }
    const int key = static_cast<int>(std::lround(midi));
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
    if (m_run >= kStableHops && Steady(m_runPitch) && m_key != m_lastKey) {
        m_state = State::Answered;
        m_lastKey = m_key;
        if (m_onAnswer)
            m_onAnswer(Answer{m_key, m_onsetFrame, m_fed});
    }
}

void PitchTracker::Begin(std::int64_t onsetFrame) {
    if (onsetFrame < m_muteUntil)
        return;
    m_state = State::Waiting;
    m_onsetFrame = onsetFrame;
    m_run = 0;
    m_key = 0;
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

// The lowest hop level in the four hops up to `frame`.
double PitchTracker::LowestLevelBefore(std::int64_t frame) const {
    double lowest = 0.0;
    bool any = false;
    for (const auto& [start, db] : m_levels) {
        if (start <= frame && start + 4 * kHop > frame) {
            lowest = any ? std::min(lowest, double(db)) : double(db);
            any = true;
        }
    }
    return any ? lowest : kSilenceDb;
}

// Where the sound that crossed the gate in the hop from `hopStart` began: the start of the
// earliest block, going back without a gap from the hop's end, that stands out of the noise.
std::int64_t PitchTracker::OnsetBefore(std::int64_t hopStart) const {
    // Out of the noise, and out of whatever sounded just before (the tail of a note).
    const double before = LowestLevelBefore(hopStart - 1);
    const double threshold = std::max(NoiseFloorDb(), before) + kOnsetAboveFloorDb;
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
