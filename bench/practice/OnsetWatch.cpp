#include "OnsetWatch.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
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
    std::vector<float> piece(kReadFrames);
    long quiet = 0;
    int error = 0;
    while (!m_stop &&
           pa_simple_read(stream, piece.data(), piece.size() * sizeof(float), &error) == 0) {
        const auto read = Clock::now();
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (std::abs(piece[i]) < kFloor) {
                ++quiet;
                continue;
            }
            if (quiet >= kQuietFrames) {
                const auto after = std::chrono::duration<double>(double(piece.size() - i) / kRate);
                std::lock_guard lock(m_mutex);
                m_onsets.push_back(read - std::chrono::duration_cast<Clock::duration>(after));
            }
            quiet = 0;
        }
    }
    pa_simple_free(stream);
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
