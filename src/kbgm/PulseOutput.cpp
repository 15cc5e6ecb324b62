#include "PulseOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kbgm {

void PulseOutput::onContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::onStreamState(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

// The server wants `bytes` more: render that much and hand it over.
void PulseOutput::onWrite(pa_stream* stream, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const int frames = static_cast<int>(bytes / (2 * sizeof(float)));
    if (frames <= 0)
        return;
    std::vector<float>& left = out->left_;
    std::vector<float>& right = out->right_;
    left.assign(static_cast<std::size_t>(frames), 0.0f);
    right.assign(static_cast<std::size_t>(frames), 0.0f);
    out->render_(frames, left.data(), right.data());
    void* data = nullptr;
    std::size_t size = static_cast<std::size_t>(frames) * 2 * sizeof(float);
    if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr)
        return;
    auto* interleaved = static_cast<float*>(data);
    const int writable = static_cast<int>(size / (2 * sizeof(float)));
    for (int i = 0; i < writable && i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    pa_stream_write(stream, data,
                    static_cast<std::size_t>(std::min(writable, frames)) * 2 * sizeof(float),
                    nullptr, 0, PA_SEEK_RELATIVE);
}

bool PulseOutput::waitReady() {
    for (;;) {
        const pa_context_state_t cs = pa_context_get_state(context_);
        if (!PA_CONTEXT_IS_GOOD(cs))
            return false;
        if (stream_ != nullptr) {
            const pa_stream_state_t ss = pa_stream_get_state(stream_);
            if (!PA_STREAM_IS_GOOD(ss))
                return false;
            if (ss == PA_STREAM_READY)
                return true;
        }
        if (stream_ == nullptr && cs == PA_CONTEXT_READY)
            return true;
        pa_threaded_mainloop_wait(loop_);
    }
}

bool PulseOutput::start(int sampleRate, int periodFrames, Render render) {
    stop();
    render_ = std::move(render);
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr)
        return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Solvaret");
    bool ok = context_ != nullptr;
    if (ok) {
        pa_context_set_state_callback(context_, onContextState, this);
        // No autospawn: without a running server there is no sound, as with ALSA.
        ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
             pa_threaded_mainloop_start(loop_) >= 0;
    }
    if (ok) {
        pa_threaded_mainloop_lock(loop_);
        ok = waitReady();
        if (ok) {
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate),
                                      2};
            stream_ = pa_stream_new(context_, "Drill", &spec, nullptr);
            ok = stream_ != nullptr;
        }
        if (ok) {
            const auto period = static_cast<std::uint32_t>(periodFrames * 2 * sizeof(float));
            pa_buffer_attr attr{};
            attr.maxlength = static_cast<std::uint32_t>(-1);
            attr.tlength = 2 * period; // what the server holds ahead: two periods
            attr.prebuf = static_cast<std::uint32_t>(-1);
            attr.minreq = period; // one request per period
            attr.fragsize = static_cast<std::uint32_t>(-1);
            pa_stream_set_state_callback(stream_, onStreamState, this);
            pa_stream_set_write_callback(stream_, onWrite, this);
            ok = pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY,
                                            nullptr, nullptr) >= 0 &&
                 waitReady();
        }
        pa_threaded_mainloop_unlock(loop_);
    }
    if (!ok)
        stop();
    return ok;
}

void PulseOutput::stop() {
    if (loop_ == nullptr)
        return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_ != nullptr) {
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    render_ = nullptr;
}

} // namespace kbgm
