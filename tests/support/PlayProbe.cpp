// Preloaded into the program or the reference by the benchmark (LD_PRELOAD): notes the moment of
// every KBGMOpen ("open"), KBGMPlay, KBGMClose ("close") and fluid_synth_noteon call, of every
// buffer handed to PulseAudio with the index of its first sounding sample (-60 dB of full scale
// or louder), and of every cork and uncork of a stream, in the file named by BENCH_PROBE_LOG, one
// line per event: "<event> <CLOCK_MONOTONIC ns> [<first sounding frame>]". BENCH_PROBE_WRITES=0
// leaves out the buffers.
#include <dlfcn.h>
#include <fcntl.h>
#include <pulse/simple.h>
#include <pulse/stream.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int LogFd() {
    static const int fd = [] {
        const char* path = std::getenv("BENCH_PROBE_LOG");
        return path != nullptr ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

std::int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Note(const char* event, std::int64_t at, long frame = -2) {
    char line[96];
    const int n = frame == -2 ? std::snprintf(line, sizeof line, "%s %lld\n", event, (long long)at)
                              : std::snprintf(line, sizeof line, "%s %lld %ld\n", event,
                                              (long long)at, frame);
    if (LogFd() >= 0 && n > 0)
        (void)!::write(LogFd(), line, std::size_t(n));
}

template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The sample format of the one playback stream, from pa_simple_new or pa_stream_new.
pa_sample_format_t g_format = PA_SAMPLE_S16LE;
int g_channels = 2;

long FirstSoundingFrame(const void* data, std::size_t bytes) {
    if (g_format == PA_SAMPLE_FLOAT32LE) {
        const float* s = static_cast<const float*>(data);
        for (std::size_t i = 0; i < bytes / sizeof(float); ++i)
            if (std::fabs(s[i]) >= 0.001f)
                return long(i) / g_channels;
    } else if (g_format == PA_SAMPLE_S16LE) {
        const std::int16_t* s = static_cast<const std::int16_t*>(data);
        for (std::size_t i = 0; i < bytes / sizeof(std::int16_t); ++i)
            if (std::abs(int(s[i])) >= 33)
                return long(i) / g_channels;
    }
    return -1;
}

} // namespace

extern "C" {

int KBGMOpen(int periodMs, int device) {
    static const auto next = Next<int (*)(int, int)>("KBGMOpen");
    Note("open", Now());
    return next(periodMs, device);
}

int KBGMPlay(std::uint32_t sound, int mode) {
    static const auto next = Next<int (*)(std::uint32_t, int)>("KBGMPlay");
    Note("play", Now());
    return next(sound, mode);
}

int KBGMClose(void) {
    static const auto next = Next<int (*)()>("KBGMClose");
    Note("close", Now());
    return next();
}

int fluid_synth_noteon(void* synth, int channel, int key, int velocity) {
    static const auto next = Next<int (*)(void*, int, int, int)>("fluid_synth_noteon");
    Note("noteon", Now());
    return next(synth, channel, key, velocity);
}

pa_simple* pa_simple_new(const char* server, const char* name, pa_stream_direction_t dir,
                         const char* dev, const char* stream_name, const pa_sample_spec* ss,
                         const pa_channel_map* map, const pa_buffer_attr* attr, int* error) {
    static const auto next = Next<decltype(&pa_simple_new)>("pa_simple_new");
    if (ss != nullptr && dir == PA_STREAM_PLAYBACK) {
        g_format = ss->format;
        g_channels = ss->channels > 0 ? ss->channels : 1;
    }
    return next(server, name, dir, dev, stream_name, ss, map, attr, error);
}

pa_stream* pa_stream_new(pa_context* c, const char* name, const pa_sample_spec* ss,
                         const pa_channel_map* map) {
    static const auto next = Next<decltype(&pa_stream_new)>("pa_stream_new");
    if (ss != nullptr) {
        g_format = ss->format;
        g_channels = ss->channels > 0 ? ss->channels : 1;
    }
    return next(c, name, ss, map);
}

} // extern "C"

namespace {
bool LogWrites() {
    static const bool log = [] {
        const char* v = std::getenv("BENCH_PROBE_WRITES");
        return v == nullptr || std::strcmp(v, "0") != 0;
    }();
    return log;
}

// Runs one hand-over of a buffer to the server and notes it.
template <class Write> auto Handed(const void* data, std::size_t bytes, Write write) {
    const long frame = LogWrites() ? FirstSoundingFrame(data, bytes) : -1;
    const auto result = write();
    if (LogWrites())
        Note("write", Now(), frame);
    return result;
}
} // namespace

extern "C" {

// FluidSynth's own PulseAudio driver (the reference) writes through the simple API ...
int pa_simple_write(pa_simple* s, const void* data, std::size_t bytes, int* error) {
    static const auto next = Next<decltype(&pa_simple_write)>("pa_simple_write");
    return Handed(data, bytes, [&] { return next(s, data, bytes, error); });
}

// The sound library corks its stream while nothing sounds: "cork <ns> 1", and "cork <ns> 0" when
// it resumes.
pa_operation* pa_stream_cork(pa_stream* p, int b, pa_stream_success_cb_t cb, void* userdata) {
    static const auto next = Next<decltype(&pa_stream_cork)>("pa_stream_cork");
    Note("cork", Now(), b);
    return next(p, b, cb, userdata);
}

// ... the sound library through the asynchronous one.
int pa_stream_write(pa_stream* p, const void* data, std::size_t nbytes, pa_free_cb_t free_cb,
                    int64_t offset, pa_seek_mode_t seek) {
    static const auto next = Next<decltype(&pa_stream_write)>("pa_stream_write");
    return Handed(data, nbytes, [&] { return next(p, data, nbytes, free_cb, offset, seek); });
}

} // extern "C"
