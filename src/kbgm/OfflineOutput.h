// An output without a device: a thread of its own renders one period every period, as an audio
// driver would ask for it, and drops what it rendered. Chosen with KBGMUseOfflineOutput.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kbgm {

class OfflineOutput {
public:
    // Fills `frames` frames of the left and right channels (zeroed beforehand).
    using Render = std::function<void(int frames, float* left, float* right)>;

    ~OfflineOutput() { stop(); }
    // Starts the thread: one period of periodFrames frames every periodMs milliseconds.
    void start(int periodFrames, int periodMs, Render render);
    // Ends the thread; render is not called any more.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace kbgm
