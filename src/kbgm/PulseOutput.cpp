#include "PulseOutput.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace kbgm {
namespace {

// How long a connection may take before the server counts as not answering, and how often a
// missing server is looked for again.
constexpr auto kConnectTimeout = std::chrono::seconds(2);
constexpr auto kRetryInterval = std::chrono::seconds(2);
// Periods the server holds ahead.
constexpr std::uint32_t kPeriodsAhead = 20;
// Silence after the last sound before the stream is corked.
constexpr int kQuietAfterMs = 200;

void drop(pa_operation* operation) {
    if (operation != nullptr)
        pa_operation_unref(operation);
}

// The wall-clock time `wait` from now, as the loop's time events take it.
timeval fromNow(std::chrono::steady_clock::duration wait) {
    timeval at{};
    pa_timeval_add(pa_gettimeofday(&at),
                   std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
    return at;
}

} // namespace

bool PulseOutput::start(int sampleRate, int periodFrames, Source source) {
    stop();
    source_ = std::move(source);
    sampleRate_ = sampleRate;
    periodFrames_ = periodFrames;
    loop_ = pa_threaded_mainloop_new();
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (loop_ == nullptr || wakeFd_ < 0) {
        stop();
        return false;
    }
    api_ = pa_threaded_mainloop_get_api(loop_);
    wakeEvent_ = api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, onWake, this);
    if (pa_threaded_mainloop_start(loop_) < 0) {
        stop();
        return false;
    }
    pa_threaded_mainloop_lock(loop_);
    connect();
    // The answer to this attempt only: once it has failed, the next one may already be under way.
    const auto attempt = lastAttempt_;
    while (link_ == Link::Connecting && lastAttempt_ == attempt)
        pa_threaded_mainloop_wait(loop_);
    const bool up = link_ == Link::Up;
    pa_threaded_mainloop_unlock(loop_);
    return up;
}

void PulseOutput::stop() {
    if (loop_ != nullptr) {
        pa_threaded_mainloop_lock(loop_);
        disconnect();
        dropTimer(retry_);
        if (wakeEvent_ != nullptr)
            api_->io_free(wakeEvent_);
        wakeEvent_ = nullptr;
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        api_ = nullptr;
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
    source_ = {};
}

void PulseOutput::wake() {
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void PulseOutput::connect() {
    lastAttempt_ = std::chrono::steady_clock::now();
    context_ = pa_context_new(api_, "Solvaret");
    if (context_ == nullptr) {
        retryLater();
        return;
    }
    link_ = Link::Connecting;
    pa_context_set_state_callback(context_, onContextState, this);
    // No autospawn: without a running server there is no sound, as with ALSA.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        lose();
        return;
    }
    const timeval at = fromNow(kConnectTimeout);
    timeout_ = api_->time_new(api_, &at, onTimeout, this);
}

// Drops the stream and the context, and wakes a start() that waits.
void PulseOutput::disconnect() {
    ready_ = false;
    dropTimer(timeout_);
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
    link_ = Link::Down;
    running_ = false;
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseOutput::dropTimer(pa_time_event*& event) {
    if (event != nullptr)
        api_->time_free(event);
    event = nullptr;
}

// The server is gone, or did not answer: the next attempt comes two seconds after the last one.
void PulseOutput::lose() {
    disconnect();
    retryLater();
}

void PulseOutput::retryLater() {
    const auto wait = std::max(lastAttempt_ + kRetryInterval - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration::zero());
    const timeval at = fromNow(wait);
    if (retry_ != nullptr)
        api_->time_restart(retry_, &at);
    else
        retry_ = api_->time_new(api_, &at, onRetry, this);
}

void PulseOutput::onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    out->dropTimer(out->retry_);
    if (out->link_ == Link::Down)
        out->connect();
}

void PulseOutput::onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    out->dropTimer(out->timeout_);
    if (out->link_ == Link::Connecting)
        out->lose();
}

void PulseOutput::onContextState(pa_context* context, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state)) {
        out->lose();
        return;
    }
    if (state != PA_CONTEXT_READY || out->stream_ != nullptr)
        return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(out->sampleRate_), 2};
    out->stream_ = pa_stream_new(context, "Drill", &spec, nullptr);
    if (out->stream_ == nullptr) {
        out->lose();
        return;
    }
    const auto period = static_cast<std::uint32_t>(out->periodFrames_ * 2 * sizeof(float));
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // What the server holds ahead, and the least it asks for: few wake-ups while a note
    // sounds; a new sound does not wait behind it (onWake drops it).
    attr.tlength = kPeriodsAhead * period;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = kPeriodsAhead / 2 * period;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_stream_set_state_callback(out->stream_, onStreamState, out);
    pa_stream_set_write_callback(out->stream_, onWrite, out);
    // Corked until the first sound: with nothing to play the server asks for nothing.
    if (pa_stream_connect_playback(
            out->stream_, nullptr, &attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED),
            nullptr, nullptr) < 0)
        out->lose();
}

void PulseOutput::onStreamState(pa_stream* stream, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state)) {
        out->lose();
        return;
    }
    if (state != PA_STREAM_READY || out->link_ == Link::Up)
        return;
    out->dropTimer(out->timeout_);
    out->link_ = Link::Up;
    out->running_ = false;
    out->ready_ = true;
    pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseOutput::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    std::uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
    if (out->link_ != Link::Up)
        return;
    const Asked asked = out->source_.asked();
    if (asked == Asked::Sound && !out->running_)
        out->resume();
    else if (asked != Asked::Nothing && out->running_)
        drop(pa_stream_flush(out->stream_, nullptr, nullptr)); // the server asks again at once
}

// Nothing sounds: the server stops asking, and what it holds (silence) is dropped, so that
// the next sound is the first thing it plays.
void PulseOutput::quieten() {
    running_ = false;
    drop(pa_stream_cork(stream_, 1, nullptr, nullptr));
    drop(pa_stream_flush(stream_, nullptr, nullptr));
}

// The first period of the new sound goes out at once, then the stream runs again.
void PulseOutput::resume() {
    running_ = true;
    quietFrames_ = 0;
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable != static_cast<std::size_t>(-1) && writable > 0)
        writeRequested(writable);
    if (running_)
        drop(pa_stream_cork(stream_, 0, nullptr, nullptr));
}

// The server wants `bytes` more.
void PulseOutput::onWrite(pa_stream*, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    // A corked stream is asked to fill what a flush emptied; that waits for the next sound.
    if (out->running_)
        out->writeRequested(bytes);
}

// Renders that much and hands it over; corks when it has been quiet long enough.
void PulseOutput::writeRequested(std::size_t bytes) {
    void* data = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr)
        return;
    const int frames = static_cast<int>(std::min(bytes, size) / (2 * sizeof(float)));
    if (frames <= 0) {
        pa_stream_cancel_write(stream_);
        return;
    }
    left_.assign(static_cast<std::size_t>(frames), 0.0f);
    right_.assign(static_cast<std::size_t>(frames), 0.0f);
    const Sound sound = source_.render(frames, left_.data(), right_.data());
    auto* interleaved = static_cast<float*>(data);
    for (int i = 0; i < frames; ++i) {
        interleaved[2 * i] = left_[i];
        interleaved[2 * i + 1] = right_[i];
    }
    pa_stream_write(stream_, data, static_cast<std::size_t>(frames) * 2 * sizeof(float), nullptr, 0,
                    PA_SEEK_RELATIVE);
    quietFrames_ = sound == Sound::Playing ? 0 : quietFrames_ + frames;
    if (sound == Sound::Stopped ||
        quietFrames_ >= static_cast<long>(sampleRate_) * kQuietAfterMs / 1000) {
        // A sound asked for meanwhile keeps the stream running.
        if (source_.asked() != Asked::Sound)
            quieten();
    }
}

} // namespace kbgm
