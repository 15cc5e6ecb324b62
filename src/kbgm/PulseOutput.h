// Playback through the PulseAudio server (or PipeWire's PulseAudio service).
//
// The server holds twenty periods ahead and asks for half of them at a time; the audio is rendered
// right in that request, on the client's own event thread. A new sound or a stop drops what the
// server holds, so that it sounds at once. While nothing sounds the stream is corked, so the
// server asks for nothing and the thread sleeps; wake() resumes it for the next sound. While
// there is no server (none at the start, or lost later) the event thread looks for it again on
// its own every two seconds, never waiting for it, so that the first sound after its return
// plays at once.
#pragma once

#include <pulse/mainloop-api.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace kbgm {

class PulseOutput {
public:
    // What a rendered period holds.
    enum class Sound {
        Playing, // something sounds, or will soon
        Silent,  // nothing sounds
        Stopped, // nothing sounds, and there is no tail to wait for: quiet at once
    };
    enum class Asked {
        Nothing,
        Sound,   // a sound waits to start: a quiet stream resumes for it
        Silence, // a stop: what the server holds is dropped
    };
    struct Source {
        // Fills `frames` frames of the left and right channels (zeroed beforehand).
        std::function<Sound(int frames, float* left, float* right)> render;
        // What the program asked for and the render function has not taken yet.
        std::function<Asked()> asked;
    };

    ~PulseOutput() { stop(); }
    // Connects to the server, waiting at most two seconds for it; false when there is no
    // server or it does not answer. Until stop() the output keeps looking for the server while
    // it has none.
    bool start(int sampleRate, int periodFrames, Source source);
    // Disconnects and stops looking for the server; the render function is not called any more.
    void stop();
    // A stream to the server is up.
    bool ready() const { return ready_.load(); }
    // Any thread, without waiting: resumes a quiet stream when a sound is asked for, or drops
    // what the server holds for a new sound or a stop.
    void wake();
    // The same, only while the stream runs: a stop has nothing to drop from a quiet stream, and
    // a quiet stream is not woken.
    void wakeIfRunning() {
        if (running_)
            wake();
    }

private:
    enum class Link { Down, Connecting, Up };

    // All of these run on the event thread (or with its loop locked).
    void connect();
    void disconnect();
    void lose();
    void retryLater();
    void dropTimer(pa_time_event*& event);
    void quieten();
    void resume();
    void writeRequested(std::size_t bytes);
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags, void* self);
    static void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    Source source_;
    int sampleRate_ = 0;
    int periodFrames_ = 0;
    std::vector<float> left_, right_; // one request's channels, kept between requests

    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    int wakeFd_ = -1;
    pa_io_event* wakeEvent_ = nullptr;
    pa_time_event* timeout_ = nullptr; // while connecting
    pa_time_event* retry_ = nullptr;   // while down: the next attempt
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    Link link_ = Link::Down;
    long quietFrames_ = 0; // frames rendered since the last sounding one
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::atomic<bool> ready_{false};
    std::atomic<bool> running_{false}; // up and not corked
};

} // namespace kbgm
