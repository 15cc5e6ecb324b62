// Playback through the PulseAudio server (or PipeWire's PulseAudio service).
// The server asks for one period at a time and the period is rendered right
// in that request, on the client's own event thread: one wake-up per period,
// where FluidSynth's PulseAudio driver wakes several threads many times.
#pragma once

#include <functional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace kbgm {

class PulseOutput {
public:
    // Fills `frames` frames of the left and right channels (zeroed beforehand).
    using Render = std::function<void(int frames, float* left, float* right)>;

    ~PulseOutput() { stop(); }
    // Connects to the server and starts playing; false when there is no
    // server. The server's buffer holds two periods.
    bool start(int sampleRate, int periodFrames, Render render);
    // Stops playing; the render function is not called any more.
    void stop();

private:
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    bool waitReady(); // with the loop locked

    Render render_;
    std::vector<float> left_, right_; // one request's channels, kept between requests
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
};

} // namespace kbgm
