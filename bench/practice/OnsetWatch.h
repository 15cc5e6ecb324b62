// The microphone's source recorded by the benchmark itself, to date the onsets of the sounds
// played into it independently of the program: a PulseAudio record stream with the program's
// own attributes (10 ms fragments), read a millisecond at a time on a thread of its own, each
// sample dated by the time its read returned less the samples after it in that read. The
// source hands over pieces of 2.5 ms and less, so a date is within one piece of the sample's.
#pragma once

#include "AnswerScreen.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct pa_simple pa_simple;

namespace bench {

class OnsetWatch {
public:
    // Records `source` of the sound server this process's environment names.
    explicit OnsetWatch(const std::string& source);
    ~OnsetWatch();
    OnsetWatch(const OnsetWatch&) = delete;
    OnsetWatch& operator=(const OnsetWatch&) = delete;

    // The date of the first sample at −60 dB of full scale or louder after at least 100 ms
    // below it, dated at or after `from`; none when none came within `timeout`.
    std::optional<Clock::time_point> OnsetAfter(Clock::time_point from, Clock::duration timeout);

private:
    void Record(pa_simple* stream);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_onsets;
};

} // namespace bench
