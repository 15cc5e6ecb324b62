#include "Recording.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::optional<std::size_t> FirstLoud(const std::vector<std::int16_t>& samples, int level,
                                     std::size_t from) {
    for (std::size_t i = from; i < samples.size(); ++i)
        if (std::abs(static_cast<int>(samples[i])) >= level)
            return i;
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> OnsetAfter(const DesktopSession& desktop, std::size_t from,
                                                    Clock::time_point until) {
    do {
        std::this_thread::sleep_for(50ms);
        if (const auto onset = FirstLoud(desktop.RecordedSamples(from), 1000))
            return std::chrono::milliseconds(*onset * 1000 / DesktopSession::kSampleRate);
    } while (Clock::now() < until);
    return std::nullopt;
}

bool WaitForQuiet(const DesktopSession& desktop, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    constexpr std::size_t kSpan = DesktopSession::kSampleRate / 2;
    do {
        std::this_thread::sleep_for(100ms);
        const std::size_t count = desktop.RecordedCount();
        if (count < kSpan)
            continue;
        const std::vector<std::int16_t> samples = desktop.RecordedSamples(count - kSpan);
        if (samples.size() < kSpan) // the recording started afresh meanwhile
            continue;
        int peak = 0;
        for (std::size_t i = samples.size() - kSpan; i < samples.size(); ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        if (peak < 300)
            return true;
    } while (Clock::now() < until);
    return false;
}

} // namespace e2e
