#include "practice/listen/MicInput.h"

#include "practice/listen/PitchTracker.h"
#include "practice/listen/StreamClock.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pthread.h>

namespace practice::listen {
namespace {

// How often a lost source or server is looked for again.
constexpr pa_usec_t kRetryUsec = 1000 * 1000;
// The fragment asked of the server (10 ms). A source hands over pieces of about its own block:
// this, or less where another stream on the device asks a lower latency (2.5 ms and less).
constexpr std::uint32_t kFragmentFrames = 480;
// What the program's sound takes from its play call to the loudspeaker at most (the output
// stream's latency after a new sound drops what the server held), added to a mute.
constexpr qint64 kOutputLatencyMs = 100;

// While the tracker rests (the room's noise, under its gate), the server's pieces are left to
// pile up in the socket and read together this long after the last read: a monitor or a
// PipeWire source hands over a piece every 2 to 10 ms, and each wake-up costs more than the
// tracker. Shorter than the shortest answer (the key's own window filled and its run, about
// 36 ms), so that a note out of quiet is answered as soon as when every piece is read
// at once: its first pieces are read at most this late, the rest as they come.
constexpr auto kRestingBatch = std::chrono::milliseconds(30);

double SteadyMsNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

const char* Describe(MicInput::Status status) {
    switch (status) {
    case MicInput::Status::Stopped:
        return "stopped";
    case MicInput::Status::Listening:
        return "listening";
    case MicInput::Status::NoSource:
        return "no source";
    case MicInput::Status::ServerRefused:
        return "server refused";
    case MicInput::Status::SourceLost:
        return "source lost";
    }
    return "?";
}

// Everything on the event thread, which holds `lock` but while it waits; the owner's calls
// take it.
struct MicInput::Link {
    MicInput* owner = nullptr;
    unsigned generation = 0; // which Start() this link belongs to
    std::string wanted;      // the source asked for; empty: the default
    std::string name;        // the source listened to, once known
    mutable std::mutex nameLock;
    pa_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    std::thread thread;
    std::mutex lock;
    std::unique_lock<std::mutex>* held = nullptr; // the event thread's hold of `lock`
    std::condition_variable wake;                 // ends a wait for the next batch
    bool woken = false;
    std::chrono::steady_clock::time_point lastRead{};
    std::atomic<std::int64_t> pieces{0};
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* retry = nullptr;
    bool listened = false; // a stream has recorded since Start()
    std::string finding;   // the source being looked up
    bool found = false;    // ... and the server knows it
    std::unique_ptr<PitchTracker> tracker;
    StreamClock clock; // where the stream's frames lie on the steady clock
    std::atomic<qint64> muteUntilMs{0};
    std::atomic<int> expected{0};

    void Run() {
        pthread_setname_np(pthread_self(), "solvaret-mic");
        std::unique_lock hold(lock);
        held = &hold;
        while (pa_mainloop_iterate(loop, 1, nullptr) >= 0) {
        }
        held = nullptr;
    }

    // Ends the event thread (the owner holds `lock`).
    void Quit() {
        pa_mainloop_quit(loop, 0);
        woken = true;
        wake.notify_one();
    }

    static int OnPoll(pollfd* fds, unsigned long count, int timeoutMs, void* self) {
        return static_cast<Link*>(self)->Poll(fds, count, timeoutMs);
    }

    // The loop's wait, `lock` released meanwhile. While the tracker rests, what is ready is the
    // batch being read; once it is read, the next waits until kRestingBatch after the last read
    // (the owner's calls and the loop's own wake-ups end the wait at once).
    int Poll(pollfd* fds, unsigned long count, int timeoutMs) {
        using Clock = std::chrono::steady_clock;
        if (tracker && tracker->Resting()) {
            const int ready = poll(fds, count, 0);
            if (ready != 0)
                return ready;
            const Clock::time_point start = Clock::now();
            Clock::time_point until = lastRead + kRestingBatch;
            if (timeoutMs >= 0)
                until = std::min(until, start + std::chrono::milliseconds(timeoutMs));
            wake.wait_until(*held, until, [this] { return woken; });
            if (timeoutMs >= 0) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                timeoutMs = std::max(0, timeoutMs - int(waited.count()));
            }
        }
        woken = false;
        held->unlock();
        const int ready = poll(fds, count, timeoutMs);
        held->lock();
        lastRead = Clock::now();
        return ready;
    }

    void Post(Status status) {
        QMetaObject::invokeMethod(
            owner, [o = owner, g = generation, status] { o->Report(status, g); },
            Qt::QueuedConnection);
    }

    void SetName(const std::string& source) {
        std::lock_guard lock(nameLock);
        name = source;
    }
    std::string Name() const {
        std::lock_guard lock(nameLock);
        return name;
    }

    void Connect() {
        context = pa_context_new(api, "Solvaret");
        if (context == nullptr) {
            Post(Status::ServerRefused);
            Retry();
            return;
        }
        pa_context_set_state_callback(context, OnContextState, this);
        // No autospawn: without a running server there is nothing to listen to.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            Lost(Status::ServerRefused);
    }

    // The server is gone or refused: drop everything and look again later.
    void Lost(Status status) {
        DropStream();
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        Post(status);
        Retry();
    }

    void DropStream() {
        if (stream == nullptr)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void Retry() {
        if (retry != nullptr)
            return;
        timeval at{};
        pa_timeval_add(pa_gettimeofday(&at), kRetryUsec);
        retry = api->time_new(api, &at, OnRetry, this);
    }

    static void OnRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* link = static_cast<Link*>(self);
        link->api->time_free(link->retry);
        link->retry = nullptr;
        if (link->context == nullptr)
            link->Connect();
        else if (pa_context_get_state(link->context) == PA_CONTEXT_READY && link->stream == nullptr)
            link->LookUp();
    }

    static void OnContextState(pa_context* context, void* self) {
        auto* link = static_cast<Link*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state))
            link->Lost(Status::ServerRefused);
        else if (state == PA_CONTEXT_READY)
            link->LookUp();
    }

    // Which source: the one asked for, the one listened to before, or the server's default.
    void LookUp() {
        const std::string known = Name();
        if (!wanted.empty() || !known.empty())
            Find(wanted.empty() ? known : wanted);
        else
            Drop(pa_context_get_server_info(context, OnServerInfo, this));
    }

    static void OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
        auto* link = static_cast<Link*>(self);
        if (info == nullptr || info->default_source_name == nullptr ||
            *info->default_source_name == '\0') {
            link->Post(Status::NoSource);
            link->Retry();
            return;
        }
        link->Find(info->default_source_name);
    }

    void Find(const std::string& source) {
        finding = source;
        found = false;
        pa_operation* op =
            pa_context_get_source_info_by_name(context, source.c_str(), OnSourceInfo, this);
        if (op == nullptr) {
            Lost(Status::ServerRefused);
            return;
        }
        pa_operation_unref(op);
    }

    static void OnSourceInfo(pa_context* c, const pa_source_info* info, int eol, void* self) {
        auto* link = static_cast<Link*>(self);
        if (eol == 0 && info != nullptr) {
            link->found = true;
            return;
        }
        if (link->context != c || link->stream != nullptr)
            return;
        const std::string source = link->finding;
        if (!link->found) {
            link->Post(link->listened ? Status::SourceLost : Status::NoSource);
            link->Retry();
            return;
        }
        link->Open(source);
    }

    void Open(const std::string& source) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, PitchTracker::kSampleRate, 1};
        stream = pa_stream_new(context, "Microphone", &spec, nullptr);
        if (stream == nullptr) {
            Lost(Status::ServerRefused);
            return;
        }
        SetName(source);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = kFragmentFrames * sizeof(float);
        pa_stream_set_state_callback(stream, OnStreamState, this);
        pa_stream_set_read_callback(stream, OnRead, this);
        // Not moved to another source when this one goes: a microphone unplugged is lost, not
        // silently replaced by the monitor of a loudspeaker.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, source.c_str(), &attr, flags) < 0) {
            DropStream();
            Post(Status::ServerRefused);
            Retry();
        }
    }

    static void OnStreamState(pa_stream* s, void* self) {
        auto* link = static_cast<Link*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY) {
            // Listening once the first sound arrives (a source can take a while to deliver).
            link->tracker = std::make_unique<PitchTracker>(
                [link](const PitchTracker::Answer& a) { link->Heard(a); });
            link->clock.Reset();
        } else if (!PA_STREAM_IS_GOOD(state)) {
            // The source went away (or the server dropped the stream); the context may still
            // be up, and reports on its own if it is not.
            link->DropStream();
            link->tracker.reset();
            if (pa_context_get_state(link->context) == PA_CONTEXT_READY) {
                link->Post(Status::SourceLost);
                link->Retry();
            }
        }
    }

    static void OnRead(pa_stream* s, std::size_t, void* self) {
        auto* link = static_cast<Link*>(self);
        const void* data = nullptr;
        std::size_t bytes = 0;
        ++link->pieces;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
            if (bytes == 0)
                break; // nothing after all
            link->Feed(data, bytes);
            pa_stream_drop(s);
        }
    }

    void Feed(const void* data, std::size_t bytes) {
        if (!tracker)
            return;
        if (!clock.Known()) {
            listened = true;
            Post(Status::Listening);
        }
        const std::size_t frames = bytes / sizeof(float);
        clock.Arrived(SteadyMsNow(),
                      PitchTracker::FramesToMs(tracker->FramesFed() + std::int64_t(frames)));
        const qint64 mute = muteUntilMs.load();
        if (mute > 0)
            tracker->MuteUntil(PitchTracker::MsToFrames(double(mute) - clock.StartMs()));
        tracker->Expect(expected.load());
        if (data == nullptr) {
            // A hole: what the server lost, as silence, so that frames keep their times (the
            // tracker takes it for a dropout, not the end of a note).
            std::vector<float> zeros(frames, 0.0f);
            tracker->Feed(zeros.data(), frames);
        } else {
            tracker->Feed(static_cast<const float*>(data), frames);
        }
    }

    void Heard(const PitchTracker::Answer& a) {
        const auto onset = static_cast<qint64>(
            std::llround(clock.StartMs() + PitchTracker::FramesToMs(a.onsetFrame)));
        QMetaObject::invokeMethod(
            owner,
            [o = owner, g = generation, key = a.midiKey, onset] { o->Answer(key, onset, g); },
            Qt::QueuedConnection);
    }

    static void Drop(pa_operation* op) {
        if (op != nullptr)
            pa_operation_unref(op);
    }
};

MicInput::MicInput(KeyHandler onPitch, StatusHandler onStatus)
    : m_onPitch(std::move(onPitch)), m_onStatus(std::move(onStatus)) {}

MicInput::~MicInput() {
    Close();
}

void MicInput::Start(const std::string& source) {
    Stop();
    auto link = std::make_unique<Link>();
    link->owner = this;
    link->generation = ++m_generation;
    link->wanted = source;
    link->expected = m_expected;
    link->loop = pa_mainloop_new();
    if (link->loop == nullptr) {
        Report(Status::ServerRefused, 0);
        return;
    }
    link->api = pa_mainloop_get_api(link->loop);
    pa_mainloop_set_poll_func(link->loop, Link::OnPoll, link.get());
    link->Connect(); // before the event thread runs: nothing else touches the link yet
    link->thread = std::thread([l = link.get()] { l->Run(); });
    m_link = std::move(link);
}

void MicInput::Stop() {
    if (!m_link)
        return;
    Close();
    Report(Status::Stopped, 0);
}

void MicInput::Close() {
    if (!m_link)
        return;
    Link& link = *m_link;
    {
        std::lock_guard hold(link.lock);
        if (link.retry != nullptr)
            link.api->time_free(link.retry);
        link.retry = nullptr;
        link.DropStream();
        if (link.context != nullptr) {
            pa_context_set_state_callback(link.context, nullptr, nullptr);
            pa_context_disconnect(link.context);
            pa_context_unref(link.context);
            link.context = nullptr;
        }
        link.Quit();
    }
    link.thread.join();
    link.tracker.reset();
    pa_mainloop_free(link.loop);
    m_link.reset();
}

void MicInput::MuteUntil(qint64 steadyMs) {
    if (m_link)
        m_link->muteUntilMs = steadyMs + kOutputLatencyMs;
}

void MicInput::Expect(int key) {
    m_expected = key;
    if (m_link)
        m_link->expected = key;
}

std::int64_t MicInput::PiecesRead() const {
    return m_link ? m_link->pieces.load() : 0;
}

std::string MicInput::SourceName() const {
    return m_link ? m_link->Name() : std::string();
}

void MicInput::Report(Status status, unsigned generation) {
    // What the event thread of a link stopped since posted is no news (0: from here).
    if (generation != 0 && (!m_link || generation != m_link->generation))
        return;
    if (status == m_status)
        return;
    m_status = status;
    if (m_onStatus)
        m_onStatus(status);
}

void MicInput::Answer(int key, qint64 onsetMs, unsigned generation) {
    if (m_link && generation == m_link->generation && m_onPitch)
        m_onPitch(key, onsetMs);
}

} // namespace practice::listen
