// The synthesizer, its audio output, and the one sound that plays.
#pragma once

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
    // the synthesizer stays open (KBGM_ERR_AUDIO), and a later play looks for the sound server
    // again.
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
    int start(bool withAudio, int periodMs);
    bool canSound() const;
    int keepPreset(int channel, int bank, int program);
    void publish(fluid_synth_t* synth, bool offline);
    static int renderCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
    PulseOutput::Sound renderPeriod(int len, int nout, float* out[]);
    // renderPeriod's work, with render_ held.
    PulseOutput::Sound renderLocked(int len, int nout, float* out[]);
    bool takeRequest();
    PulseOutput::Asked requestWaiting();
    void dispatchDue(int& budget);

    // Serialises the calls of the program; never held by the audio thread.
    std::mutex lifecycle_;
    fluid_settings_t* settings_ = nullptr;
    // The audio server, when there is one; when it is not the output it is stopped, and then
    // never ready and its wake-ups do nothing.
    PulseOutput pulse_;
    fluid_audio_driver_t* driver_ = nullptr; // else FluidSynth's ALSA driver
    bool offlineChosen_ = false;             // open() starts offlineOutput_ instead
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

    // Held by the audio callback while it renders.
    std::mutex render_;
    fluid_synth_t* synth_ = nullptr;
    bool offline_ = false;
    // The audio thread's own.
    std::shared_ptr<const Song> song_; // the sound that plays, if any
    std::size_t next_ = 0;             // its next event
    std::uint64_t frame_ = 0;          // frames rendered since it started
};

} // namespace kbgm
