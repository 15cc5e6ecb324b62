// The microphone's source recorded by the benchmark itself, to date the onsets of the sounds
// played into it independently of the program: a PulseAudio record stream with the program's
// own attributes (10 ms fragments), read a millisecond at a time on a thread of its own. The
// source hands over the sound in pieces, each covering the time just before it comes; a sample
// is dated by its piece's coming less the frames after it in the piece, so the date is that of
// the sample in the sink's clock, within the timing of the pieces.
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
    // The pieces the source has handed over so far (reads that waited for the server begin
    // one), in ms: the error of a date is within its piece.
    std::vector<double> PiecesMs();

private:
    void Record(pa_simple* stream);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_onsets;
    std::vector<double> m_pieces;
};

} // namespace bench
