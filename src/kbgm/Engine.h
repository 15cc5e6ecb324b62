// The synthesizer, its audio output, and the one sound that plays.
#pragma once

#include "AlsaOutput.h"
#include "OfflineOutput.h"
#include "PulseOutput.h"
#include "Smf.h"

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace kbgm {

inline constexpr int kSampleRate = 48000;

// Frames in one audio period of periodMs milliseconds (clamped to 2..100 ms).
int periodFrames(int periodMs);

class Engine {
public:
    ~Engine() { close(); }

    // Synthesizer and audio output. Returns 0 or a KBGM_ERR_... code. Without an audio output
    // the synthesizer stays open (KBGM_ERR_AUDIO), and the output goes on looking for the sound
    // server.
    int open(int periodMs);
    // Synthesizer only; render() then stands in for the audio driver.
    int openOffline();
    // From the next open() on: the offline output instead of the audio device.
    void chooseOfflineOutput(bool offline);
    void close();

    // Neither waits for the audio thread: the request is taken at the start of its next period.
    int play(std::shared_ptr<const Song> song);
    void stop();
    int render(float* left, float* right, int frames);
    // Brings the samples of every preset the song selects into memory and keeps them there, so
    // that playing it never reads the SoundFont file again.
    int keepPresetsOf(const Song& song);

private:
    // open() and openOffline(): the synthesizer, its standard presets, then the output.
    int start(bool withAudio, int periodMs);
    int openSynth(bool offline);
    void keepStandardPresets();
    int startOutput(int periodMs);
    bool canSound() const;
    int keepPreset(int channel, int bank, int program);
    void publish(fluid_synth_t* synth, bool offline);
    PulseOutput::Sound renderPeriod(int len, int nout, float* out[]);
    // renderPeriod's work, with render_ held.
    PulseOutput::Sound renderLocked(int len, int nout, float* out[]);
    bool takeRequest();
    PulseOutput::Asked requestWaiting();
    void dispatchDue(int& budget);

    // Serialises the calls of the program; never held by the audio thread. Always taken before
    // render_ where both are held.
    std::mutex lifecycle_;
    fluid_settings_t* settings_ = nullptr;
    // The audio server, when there is one; when it is not the output it is stopped, and then
    // never ready and its wake-ups do nothing.
    PulseOutput pulse_;
    AlsaOutput alsa_;            // else ALSA
    bool offlineChosen_ = false; // open() starts offlineOutput_ instead
    OfflineOutput offlineOutput_;
    std::set<std::pair<int, int>> kept_; // bank and program of the presets kept
    int nextKeeper_ = 0;                 // the next free channel that keeps a preset

    // What the program asked for last, taken by the audio thread.
    struct Request {
        enum Kind { None, Play, Stop } kind = None;
        std::shared_ptr<const Song> song;
    };
    std::mutex requestLock_;
    Request request_;

    // Held by the audio callback while it renders, and by render().
    std::mutex render_;
    // The synthesizer. The pointer changes only in publish(), with lifecycle_ and render_ both
    // held, so the program's calls read it under lifecycle_ and the audio callback under
    // render_, and a program call never waits for a period to be rendered. Through it both
    // drive the synthesizer at once: FluidSynth's own lock keeps each call whole
    // (synth.threadsafe-api), and they keep apart: the program's calls only select presets on
    // the keeping channels (keepPreset), where nothing sounds; the callback plays on channels
    // 0..15.
    fluid_synth_t* synth_ = nullptr;
    bool offline_ = false; // with synth_
    // The audio thread's own.
    std::shared_ptr<const Song> song_; // the sound that plays, if any
    std::size_t next_ = 0;             // its next event
    std::uint64_t frame_ = 0;          // frames rendered since it started
};

} // namespace kbgm
