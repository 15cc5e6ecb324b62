// Preloaded into a MIDI probe: shows whether a JACK thread is cancelled in the
// middle of its report of an error. JACK's threads report through strerror,
// which holds the C library's locale lock; a thread cancelled there leaves the
// lock taken and the process hangs in its exit.
//
// Every thread JACK's library starts but its first two (its message thread,
// and in the probe the port list's client's) takes 300 ms over each strerror,
// so the inputs' clients are still reporting their server's end when the port
// list has told of it. At the end of the process one line goes to standard
// error:
//   reports-delayed=N cancelled-mid-report=M
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr useconds_t kReportUs = 300000;
constexpr int kSlots = 256;

std::atomic<int> g_jackThreads{0};
std::atomic<int> g_delayed{0};
std::atomic<int> g_cancelledMidReport{0};
std::atomic<pthread_t> g_reporting[kSlots];
thread_local int t_jackOrdinal = 0; // 1 for the first thread JACK's library started, ...

struct Start {
    void* (*routine)(void*);
    void* arg;
    int ordinal;
};

void* Begin(void* box) {
    const Start start = *static_cast<Start*>(box);
    delete static_cast<Start*>(box);
    t_jackOrdinal = start.ordinal;
    return start.routine(start.arg);
}

bool CalledFromJack(void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libjack") != nullptr;
}

template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Summary {
    ~Summary() {
        std::fprintf(stderr, "reports-delayed=%d cancelled-mid-report=%d\n", g_delayed.load(),
                     g_cancelledMidReport.load());
    }
} g_summary;

} // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*),
                   void* arg) {
    static auto* const next =
        Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    if (!CalledFromJack(__builtin_return_address(0))) {
        return next(thread, attr, routine, arg);
    }
    auto* box = new Start{routine, arg, ++g_jackThreads};
    const int result = next(thread, attr, &Begin, box);
    if (result != 0) {
        delete box;
    }
    return result;
}

char* strerror(int error) {
    static auto* const next = Next<char* (*)(int)>("strerror");
    if (t_jackOrdinal <= 2) {
        return next(error);
    }
    int slot = 0;
    pthread_t none{};
    while (slot < kSlots && !g_reporting[slot].compare_exchange_strong(none, pthread_self())) {
        none = pthread_t{};
        ++slot;
    }
    ++g_delayed;
    usleep(kReportUs);
    char* text = next(error);
    if (slot < kSlots) {
        g_reporting[slot] = pthread_t{};
    }
    return text;
}

int pthread_cancel(pthread_t thread) {
    static auto* const next = Next<int (*)(pthread_t)>("pthread_cancel");
    for (const auto& reporting : g_reporting) {
        if (reporting.load() == thread) {
            ++g_cancelledMidReport;
        }
    }
    return next(thread);
}

} // extern "C"
