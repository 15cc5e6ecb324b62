#include "PulseOutput.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kbgm {

bool PulseOutput::start(int sampleRate, int periodFrames, Render render) {
    stop();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate), 2};
    const auto period = static_cast<std::uint32_t>(periodFrames * 2 * sizeof(float));
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = 2 * period; // what the server holds ahead: two periods
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = period; // one request per period
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Solvaret", PA_STREAM_PLAYBACK, nullptr, "Drill",
                                      &spec, nullptr, &attr, &error);
    if (stream == nullptr)
        return false;
    render_ = std::move(render);
    running_ = true;
    thread_ = std::thread([this, stream, periodFrames] { run(stream, periodFrames); });
    return true;
}

void PulseOutput::stop() {
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    render_ = nullptr;
}

void PulseOutput::run(void* handle, int periodFrames) {
    auto* stream = static_cast<pa_simple*>(handle);
    std::vector<float> left(periodFrames), right(periodFrames), interleaved(2 * periodFrames);
    while (running_) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        render_(periodFrames, left.data(), right.data());
        for (int i = 0; i < periodFrames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        // Blocks until the server has room for the period.
        int error = 0;
        if (pa_simple_write(stream, interleaved.data(), interleaved.size() * sizeof(float),
                            &error) < 0)
            break;
    }
    pa_simple_free(stream);
}

} // namespace kbgm
