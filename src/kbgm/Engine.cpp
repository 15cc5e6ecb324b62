#include "Engine.h"

#include "KBGM.h"
#include "SoundFont.h"

#include <alsa/asoundlib.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace kbgm {
namespace {

constexpr int kPeriods = 2;
constexpr int kMaxOutputs = 8;
// Channels 0..15 play the files; the others keep the presets the files select.
constexpr int kPlayChannels = 16;
constexpr int kChannels = 256;
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
// Events sent in one period at most: a file with a flood of simultaneous events plays them
// over several periods instead of holding up one.
constexpr int kEventsPerPeriod = 512;
// The longest the program waits for ALSA's device to open.
constexpr auto kAlsaOpenBound = std::chrono::seconds(1);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// FluidSynth logs through its own functions, ALSA (tried when there is no sound server)
// through a handler of its own; neither may write on the terminal.
void silenceLibraries() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    snd_lib_error_set_handler(ignoreAlsaError);
}

void ignoreGlibMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// FluidSynth reads SoundFonts it does not know itself through libinstpatch, whose GLib messages
// (a broken file makes it complain, without a log domain of its own) are kept off the terminal
// while a SoundFont is looked for and loaded.
class QuietInstPatch {
public:
    QuietInstPatch()
        : id_(g_log_set_handler(nullptr,
                                static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL |
                                                            G_LOG_FLAG_RECURSION),
                                ignoreGlibMessage, nullptr)) {}
    ~QuietInstPatch() { g_log_remove_handler(nullptr, id_); }
    QuietInstPatch(const QuietInstPatch&) = delete;
    QuietInstPatch& operator=(const QuietInstPatch&) = delete;

private:
    guint id_;
};

// A period holds something a 16-bit output would show: voices that FluidSynth keeps in their
// long inaudible tails do not count.
bool audible(int len, int nout, float* out[]) {
    constexpr float kSmallestStep = 1.0f / 32768;
    for (int i = 0; i < nout; ++i) {
        for (int f = 0; f < len; ++f) {
            if (std::fabs(out[i][f]) >= kSmallestStep)
                return true;
        }
    }
    return false;
}

std::uint64_t frameAt(std::uint64_t us) {
    return us * kSampleRate / 1000000u;
}

void send(fluid_synth_t* synth, const MidiEvent& e) {
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, ch, e.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, ch, e.data1, e.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, ch, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, ch, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, ch, e.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, ch, e.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, ch, e.data1 | (e.data2 << 7));
        break;
    }
}

// The audio period's length in milliseconds, 2..100.
int clampedPeriodMs(int periodMs) {
    return std::clamp(periodMs, 2, 100);
}

fluid_settings_t* synthSettings() {
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.8);
    fluid_settings_setint(settings, "synth.midi-channels", kChannels);
    // The program's calls and the audio callback drive the synthesizer at the same time; its
    // own lock keeps each call whole (on by default, relied on here).
    fluid_settings_setint(settings, "synth.threadsafe-api", 1);
    // Only the samples of the selected presets stay in memory; the presets the loaded files
    // select stay selected on channels of their own (keepPresetsOf).
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // No reverb or chorus: a stopped sound leaves no tail.
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    return settings;
}

// A synthesizer with the SoundFont loaded, or nothing when there is no usable SoundFont.
fluid_synth_t* loadSynth(fluid_settings_t* settings) {
    QuietInstPatch quiet;
    const std::optional<std::string> soundFont = findSoundFont(settings);
    fluid_synth_t* synth = soundFont ? new_fluid_synth(settings) : nullptr;
    if (synth && fluid_synth_sfload(synth, soundFont->c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        synth = nullptr;
    }
    return synth;
}

} // namespace

int periodFrames(int periodMs) {
    return clampedPeriodMs(periodMs) * kSampleRate / 1000;
}

int Engine::open(int periodMs) {
    return start(true, periodMs);
}

int Engine::openOffline() {
    return start(false, 0);
}

void Engine::chooseOfflineOutput(bool offline) {
    std::lock_guard lifecycle(lifecycle_);
    offlineChosen_ = offline;
}

int Engine::start(bool withAudio, int periodMs) {
    std::lock_guard lifecycle(lifecycle_);
    if (settings_)
        return canSound() ? 0 : KBGM_ERR_AUDIO;
    silenceLibraries();
    if (const int result = openSynth(!withAudio); result != 0)
        return result;
    keepStandardPresets();
    return withAudio ? startOutput(periodMs) : 0;
}

// The synthesizer with its SoundFont, published to the render path.
int Engine::openSynth(bool offline) {
    fluid_settings_t* settings = synthSettings();
    if (!settings)
        return KBGM_ERR_MEMORY;
    fluid_synth_t* synth = loadSynth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return KBGM_ERR_SOUNDFONT;
    }
    publish(synth, offline);
    settings_ = settings;
    return 0;
}

// What every play starts from: piano on the melodic channels, the standard kit on the drum
// channel.
void Engine::keepStandardPresets() {
    nextKeeper_ = kPlayChannels;
    keepPreset(0, 0, 0);
    keepPreset(kDrumChannel, kDrumBank, 0);
}

// The offline output when chosen, else the sound server, else ALSA.
int Engine::startOutput(int periodMs) {
    PulseOutput::Source source;
    source.render = [this](int frames, float* left, float* right) {
        float* out[2] = {left, right};
        return renderPeriod(frames, 2, out);
    };
    source.asked = [this] { return requestWaiting(); };
    if (offlineChosen_) {
        offlineOutput_.start(periodFrames(periodMs), clampedPeriodMs(periodMs), source.render);
        return 0;
    }
    if (pulse_.start(kSampleRate, periodFrames(periodMs), source))
        return 0;
    const auto render = [this](int frames, int nout, float* out[]) {
        renderPeriod(frames, nout, out);
    };
    if (alsa_.start(kSampleRate, periodFrames(periodMs), kPeriods, kAlsaOpenBound, render)) {
        pulse_.stop();
        return 0;
    }
    // No output for now: the synthesizer stays, and the output looks for the sound server.
    return KBGM_ERR_AUDIO;
}

bool Engine::canSound() const {
    return offline_ || alsa_.running() || offlineOutput_.running() || pulse_.ready();
}

void Engine::publish(fluid_synth_t* synth, bool offline) {
    std::lock_guard render(render_);
    synth_ = synth;
    offline_ = offline;
    song_.reset();
}

void Engine::close() {
    std::lock_guard lifecycle(lifecycle_);
    if (!settings_)
        return;
    // Output first: once it is gone the callback no longer runs.
    offlineOutput_.stop();
    pulse_.stop();
    alsa_.stop();
    fluid_synth_t* synth = synth_;
    publish(nullptr, false);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings_);
    settings_ = nullptr;
    kept_.clear();
    std::lock_guard request(requestLock_);
    request_ = {};
}

int Engine::keepPresetsOf(const Song& song) {
    std::lock_guard lifecycle(lifecycle_);
    if (!synth_)
        return 0;
    int bank[kPlayChannels] = {};
    for (const MidiEvent& e : song.events) {
        const int ch = e.status & 0x0F;
        if ((e.status & 0xF0) == 0xB0 && e.data1 == 0)
            bank[ch] = e.data2; // bank select, as FluidSynth's "gs" style reads it
        if ((e.status & 0xF0) != 0xC0)
            continue;
        const int result = keepPreset(ch, ch == kDrumChannel ? kDrumBank : bank[ch], e.data1);
        if (result != 0)
            return result;
    }
    return 0;
}

// Selects the preset on a channel of its own, as the playing channel would select it.
int Engine::keepPreset(int channel, int bank, int program) {
    const std::pair<int, int> asked{bank, program};
    if (kept_.count(asked))
        return 0;
    if (nextKeeper_ >= kChannels)
        return KBGM_ERR_MEMORY;
    const int keeper = nextKeeper_;
    fluid_synth_set_channel_type(
        synth_, keeper, channel == kDrumChannel ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth_, keeper, bank);
    fluid_synth_program_change(synth_, keeper, program);
    kept_.insert(asked);
    fluid_preset_t* preset = fluid_synth_get_channel_preset(synth_, keeper);
    if (!preset)
        return 0; // nothing in the SoundFont stands in for it: nothing to read
    // A preset that stands in for a missing one may be kept already: the channel stays free.
    const std::pair<int, int> selected{fluid_preset_get_banknum(preset),
                                       fluid_preset_get_num(preset)};
    if (selected == asked || kept_.insert(selected).second)
        ++nextKeeper_;
    return 0;
}

int Engine::play(std::shared_ptr<const Song> song) {
    std::lock_guard lifecycle(lifecycle_);
    if (!synth_)
        return KBGM_ERR_NOT_OPEN;
    if (!canSound())
        return KBGM_ERR_AUDIO;
    {
        std::lock_guard request(requestLock_);
        request_ = {Request::Play, std::move(song)};
    }
    pulse_.wake();
    return 0;
}

void Engine::stop() {
    std::lock_guard lifecycle(lifecycle_);
    std::lock_guard request(requestLock_);
    if (synth_)
        request_ = {Request::Stop, nullptr};
    pulse_.wakeIfRunning();
}

PulseOutput::Asked Engine::requestWaiting() {
    std::lock_guard request(requestLock_);
    switch (request_.kind) {
    case Request::Play:
        return PulseOutput::Asked::Sound;
    case Request::Stop:
        return PulseOutput::Asked::Silence;
    default:
        return PulseOutput::Asked::Nothing;
    }
}

// Takes what the program asked for last; true when that was a stop.
bool Engine::takeRequest() {
    Request taken;
    {
        std::lock_guard request(requestLock_);
        std::swap(taken, request_);
    }
    if (taken.kind == Request::None)
        return false;
    fluid_synth_all_sounds_off(synth_, -1);
    song_ = std::move(taken.song);
    next_ = 0;
    frame_ = 0;
    if (taken.kind == Request::Stop)
        return true;
    // Every sound starts from the same state, whatever played before.
    for (int ch = 0; ch < kPlayChannels; ++ch) {
        fluid_synth_cc(synth_, ch, 121, 0); // reset all controllers
        fluid_synth_bank_select(synth_, ch, ch == kDrumChannel ? kDrumBank : 0);
        fluid_synth_program_change(synth_, ch, 0);
    }
    return false;
}

int Engine::render(float* left, float* right, int frames) {
    if (!left || !right || frames < 0)
        return KBGM_ERR_ARGUMENT;
    std::lock_guard render(render_);
    if (!synth_ || !offline_)
        return KBGM_ERR_NOT_OPEN;
    // Zeroed buffers, as the audio drivers hand them over.
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    float* out[2] = {left, right};
    renderLocked(frames, 2, out);
    return 0;
}

PulseOutput::Sound Engine::renderPeriod(int len, int nout, float* out[]) {
    std::lock_guard render(render_);
    return renderLocked(len, nout, out);
}

// Renders len frames, cut where the playing sound has its next event so that every event
// sounds at its own time (to FluidSynth's block of 64 frames).
PulseOutput::Sound Engine::renderLocked(int len, int nout, float* out[]) {
    if (!synth_ || nout < 2)
        return PulseOutput::Sound::Silent;
    const bool stopped = takeRequest();
    nout = std::min(nout, kMaxOutputs) & ~1;
    int budget = kEventsPerPeriod;
    int done = 0;
    while (done < len) {
        std::uint64_t chunk = static_cast<std::uint64_t>(len - done);
        dispatchDue(budget);
        if (song_ && budget > 0)
            chunk = std::min(chunk, frameAt(song_->events[next_].timeUs) - frame_);
        float* dry[kMaxOutputs];
        for (int i = 0; i < nout; ++i)
            dry[i] = out[i] + done;
        // The drivers have no separate effect buffers: effects go into the dry ones.
        float* fx[4] = {dry[0], dry[1], dry[0], dry[1]};
        fluid_synth_process(synth_, static_cast<int>(chunk), 4, fx, nout, dry);
        done += static_cast<int>(chunk);
        frame_ += chunk;
    }
    if (song_ || audible(len, nout, out))
        return PulseOutput::Sound::Playing;
    return stopped ? PulseOutput::Sound::Stopped : PulseOutput::Sound::Silent;
}

// Sends the events of the playing sound that are due by frame_, as many as budget allows;
// forgets the sound after its last event.
void Engine::dispatchDue(int& budget) {
    if (!song_)
        return;
    const std::vector<MidiEvent>& events = song_->events;
    while (budget > 0 && next_ < events.size() && frameAt(events[next_].timeUs) <= frame_) {
        send(synth_, events[next_++]);
        --budget;
    }
    if (next_ == events.size())
        song_.reset();
}

} // namespace kbgm
