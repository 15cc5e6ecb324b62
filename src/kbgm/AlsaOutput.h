// Playback through FluidSynth's ALSA driver on ALSA's default device: the output when there is
// no sound server.
//
// ALSA's configuration and its devices may wait without end (the plugin of a sound server that
// does not answer, a hook that reads a file nobody writes), so the device is looked at and
// opened on a thread of its own, and start() waits for that thread a bounded time only. A
// device that plays through a sound server's plugin is not opened: the sound server is the
// PulseAudio output's, and when that output failed, the plugin would only wait for the same
// server again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kbgm {

class AlsaOutput {
public:
    // Fills `frames` frames of each of the `nout` channels in out (zeroed beforehand).
    using Render = std::function<void(int frames, int nout, float* out[])>;

    AlsaOutput() = default;
    ~AlsaOutput() { stop(); }
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    // Opens the device, waiting at most `bound` for it. False when the device plays through a
    // sound server, fails to open, or takes longer: such an open goes on in the background,
    // and a driver that comes after the bound is closed at once, without ever rendering. While
    // such an open still waits, a new one is not tried (false at once).
    bool start(int sampleRate, int periodFrames, int periods, std::chrono::milliseconds bound,
               Render render);
    // Closes the driver; render is not called any more.
    void stop();
    bool running() const { return open_ != nullptr; }

private:
    struct Opening;
    std::shared_ptr<Opening> open_;    // the driver that plays
    std::shared_ptr<Opening> waiting_; // an open given up on that has not ended yet
};

} // namespace kbgm
