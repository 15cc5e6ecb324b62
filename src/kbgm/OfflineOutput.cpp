/*
 * A worker thread renders into zeroed buffers, discards the result and waits one period, until
 * stop() sets a flag under the mutex and joins it.
 */
#include "OfflineOutput.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace kbgm {

void OfflineOutput::start(int periodFrames, int periodMs, Render render) {
    // Assigning over a thread that is still joinable would terminate the program.
    stop();
    stopping_ = false;
    thread_ = std::thread([this, periodFrames, periodMs, render = std::move(render)] {
        std::vector<float> left(static_cast<std::size_t>(periodFrames)), right(left);
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Lets stop() set the flag during a render; the wait below then returns at once.
            lock.unlock();
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            render(periodFrames, left.data(), right.data());
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return stopping_; });
        }
    });
}

void OfflineOutput::stop() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits out a render in progress, so render must not call stop().
    thread_.join();
}

} // namespace kbgm
