// Playback through the PulseAudio server (or PipeWire's PulseAudio service)
// on a thread of its own, one period at a time. Unlike FluidSynth's own
// PulseAudio driver it asks the server for one request per period, so the
// output wakes up once a period instead of many times.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace kbgm {

class PulseOutput {
public:
    // Fills `frames` frames of the left and right channels (zeroed beforehand).
    using Render = std::function<void(int frames, float* left, float* right)>;

    ~PulseOutput() { stop(); }
    // Connects to the server; false when there is none. The server's buffer
    // holds two periods.
    bool start(int sampleRate, int periodFrames, Render render);
    // Ends the thread; the render function is not called any more.
    void stop();

private:
    void run(void* stream, int periodFrames);

    Render render_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace kbgm
