#include "Engine.h"

#include "KBGM.h"
#include "SoundFont.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <optional>
#include <string>

namespace kbgm {
namespace {

constexpr int kPeriods = 2;
constexpr int kMaxOutputs = 8;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// FluidSynth logs through its own functions, ALSA (tried when there is no sound server)
// through a handler of its own; neither may write on the terminal.
void silenceLibraries() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    snd_lib_error_set_handler(ignoreAlsaError);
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

} // namespace

int periodFrames(int periodMs) {
    return std::clamp(periodMs, 2, 100) * kSampleRate / 1000;
}

int Engine::open(int periodMs) {
    return start(true, periodMs);
}

int Engine::openOffline() {
    return start(false, 0);
}

int Engine::start(bool withAudio, int periodMs) {
    std::lock_guard lifecycle(lifecycle_);
    if (settings_)
        return 0;
    silenceLibraries();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return KBGM_ERR_MEMORY;
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.8);
    // Only the samples of the selected presets stay in memory.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // No reverb or chorus: a stopped sound leaves no tail.
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "audio.period-size", periodFrames(periodMs));
    fluid_settings_setint(settings, "audio.periods", kPeriods);

    const std::optional<std::string> soundFont = findSoundFont(settings);
    fluid_synth_t* synth = soundFont ? new_fluid_synth(settings) : nullptr;
    if (!synth || fluid_synth_sfload(synth, soundFont->c_str(), 1) == FLUID_FAILED) {
        if (synth)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return KBGM_ERR_SOUNDFONT;
    }
    publish(synth, !withAudio);
    settings_ = settings;
    if (!withAudio)
        return 0;
    const auto renderPeriod = [this](int frames, float* left, float* right) {
        float* out[2] = {left, right};
        renderCallback(this, frames, 0, nullptr, 2, out);
    };
    if (pulse_.start(kSampleRate, periodFrames(periodMs), renderPeriod))
        return 0;
    fluid_settings_setstr(settings, "audio.driver", "alsa");
    driver_ = new_fluid_audio_driver2(settings, renderCallback, this);
    if (driver_)
        return 0;
    publish(nullptr, false);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    settings_ = nullptr;
    return KBGM_ERR_AUDIO;
}

void Engine::publish(fluid_synth_t* synth, bool offline) {
    std::lock_guard state(state_);
    synth_ = synth;
    offline_ = offline;
    song_.reset();
}

void Engine::close() {
    std::lock_guard lifecycle(lifecycle_);
    if (!settings_)
        return;
    // Output first: once it is gone the callback no longer runs.
    pulse_.stop();
    if (driver_)
        delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    fluid_synth_t* synth = synth_;
    publish(nullptr, false);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings_);
    settings_ = nullptr;
}

int Engine::play(std::shared_ptr<const Song> song) {
    std::lock_guard state(state_);
    if (!synth_)
        return KBGM_ERR_NOT_OPEN;
    fluid_synth_all_sounds_off(synth_, -1);
    for (int ch = 0; ch < 16; ++ch)
        fluid_synth_cc(synth_, ch, 121, 0); // reset all controllers
    // The callback sends the events from the start of its next period on.
    song_ = std::move(song);
    next_ = 0;
    frame_ = 0;
    return 0;
}

void Engine::stop() {
    std::lock_guard state(state_);
    song_.reset();
    if (synth_)
        fluid_synth_all_sounds_off(synth_, -1);
}

int Engine::render(float* left, float* right, int frames) {
    if (!left || !right || frames < 0)
        return KBGM_ERR_ARGUMENT;
    {
        std::lock_guard state(state_);
        if (!synth_ || !offline_)
            return KBGM_ERR_NOT_OPEN;
    }
    // Zeroed buffers, as the audio drivers hand them over.
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    float* out[2] = {left, right};
    return renderCallback(this, frames, 0, nullptr, 2, out) == FLUID_OK ? 0 : KBGM_ERR_NOT_OPEN;
}

int Engine::renderCallback(void* data, int len, int, float*[], int nout, float* out[]) {
    auto* self = static_cast<Engine*>(data);
    std::lock_guard state(self->state_);
    self->renderLocked(len, nout, out);
    return FLUID_OK;
}

// Renders len frames, cut where the playing sound has its next event so that every event
// sounds at its own time (to FluidSynth's block of 64 frames).
void Engine::renderLocked(int len, int nout, float* out[]) {
    if (!synth_ || nout < 2)
        return;
    nout = std::min(nout, kMaxOutputs) & ~1;
    int done = 0;
    while (done < len) {
        std::uint64_t chunk = static_cast<std::uint64_t>(len - done);
        dispatchDue();
        if (song_)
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
}

// Sends the events of the playing sound that are due by frame_; forgets the sound after its
// last event.
void Engine::dispatchDue() {
    if (!song_)
        return;
    const std::vector<MidiEvent>& events = song_->events;
    while (next_ < events.size() && frameAt(events[next_].timeUs) <= frame_)
        send(synth_, events[next_++]);
    if (next_ == events.size())
        song_.reset();
}

} // namespace kbgm
