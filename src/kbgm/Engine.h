// The synthesizer, its audio output, and the one sound that plays.
#pragma once

#include "PulseOutput.h"
#include "Smf.h"

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace kbgm {

inline constexpr int kSampleRate = 48000;

// Frames in one audio period of periodMs milliseconds (clamped to 2..100 ms).
int periodFrames(int periodMs);

class Engine {
public:
    ~Engine() { close(); }

    // Synthesizer and audio output. Returns 0 or a KBGM_ERR_... code.
    int open(int periodMs);
    // Synthesizer only; render() then stands in for the audio driver.
    int openOffline();
    void close();

    int play(std::shared_ptr<const Song> song);
    void stop();
    int render(float* left, float* right, int frames);

private:
    int start(bool withAudio, int periodMs);
    void publish(fluid_synth_t* synth, bool offline);
    static int renderCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
    void renderLocked(int len, int nout, float* out[]);
    void dispatchDue();

    // Serialises open and close; never held by the audio thread.
    std::mutex lifecycle_;
    fluid_settings_t* settings_ = nullptr;
    PulseOutput pulse_;                      // the audio server, when there is one
    fluid_audio_driver_t* driver_ = nullptr; // else FluidSynth's ALSA driver

    // Everything the audio callback touches.
    std::mutex state_;
    fluid_synth_t* synth_ = nullptr;
    bool offline_ = false;
    std::shared_ptr<const Song> song_; // the sound that plays, if any
    std::size_t next_ = 0;             // its next event
    std::uint64_t frame_ = 0;          // frames rendered since it started
};

} // namespace kbgm
