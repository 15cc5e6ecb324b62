#include "OnsetWatch.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr std::size_t kReadFrames = kRate / 1000;
constexpr float kFloor = 0.001f;          // −60 dB of full scale
constexpr long kQuietFrames = kRate / 10; // 100 ms below the floor before an onset

} // namespace

OnsetWatch::OnsetWatch(const std::string& source) {
    const pa_sample_spec spec{.format = PA_SAMPLE_FLOAT32LE, .rate = kRate, .channels = 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(kRate / 100 * sizeof(float));
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "practice-bench", PA_STREAM_RECORD, source.c_str(),
                                      "onset watch", &spec, nullptr, &attr, &error);
    if (stream == nullptr) {
        throw std::runtime_error(std::string("cannot record the microphone: ") +
                                 pa_strerror(error));
    }
    m_thread = std::thread([this, stream] { Record(stream); });
}

OnsetWatch::~OnsetWatch() {
    m_stop = true;
    m_thread.join();
}

void OnsetWatch::Record(pa_simple* stream) {
    std::vector<float> chunk(kReadFrames);
    long quiet = 0;
    int error = 0;
    // The piece being read: when it came, its frames so far, and an onset in it (its frame).
    Clock::time_point came;
    std::size_t frames = 0;
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t onset = kNone;
    const auto ended = [&] {
        std::lock_guard lock(m_mutex);
        m_pieces.push_back(double(frames) * 1000.0 / kRate);
        if (onset != kNone) {
            const std::chrono::duration<double> before(double(frames - onset) / kRate);
            m_onsets.push_back(came - std::chrono::duration_cast<Clock::duration>(before));
        }
        onset = kNone;
        frames = 0;
    };
    while (!m_stop) {
        const auto asked = Clock::now();
        if (pa_simple_read(stream, chunk.data(), chunk.size() * sizeof(float), &error) != 0) {
            break;
        }
        const auto read = Clock::now();
        // A read that waited for the server got the start of a new piece; the reads after it
        // that did not wait got the same piece.
        if (read - asked > 200us || frames == 0) {
            if (frames > 0) {
                ended();
            }
            came = read;
        }
        for (std::size_t i = 0; i < chunk.size(); ++i, ++frames) {
            if (std::abs(chunk[i]) < kFloor) {
                ++quiet;
                continue;
            }
            if (quiet >= kQuietFrames) {
                onset = frames;
            }
            quiet = 0;
        }
    }
    pa_simple_free(stream);
}

std::vector<double> OnsetWatch::PiecesMs() {
    std::lock_guard lock(m_mutex);
    return m_pieces;
}

std::optional<Clock::time_point> OnsetWatch::OnsetAfter(Clock::time_point from,
                                                        Clock::duration timeout) {
    const auto end = Clock::now() + timeout;
    do {
        {
            std::lock_guard lock(m_mutex);
            for (const Clock::time_point onset : m_onsets) {
                if (onset >= from) {
                    return onset;
                }
            }
        }
        std::this_thread::sleep_for(5ms);
    } while (Clock::now() < end);
    return std::nullopt;
}

} // namespace bench
