#include "AlsaOutput.h"

#include "AlsaDevice.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kbgm {
namespace {

constexpr const char* kDevice = "default";

} // namespace

// One open of the driver, shared by the caller and the thread that opens it.
struct AlsaOutput::Opening {
    enum class State { Opening, Open, Failed, GivenUp };

    ~Opening() {
        // The driver first: its thread calls back into this object.
        if (driver != nullptr)
            delete_fluid_audio_driver(driver);
        if (settings != nullptr)
            delete_fluid_settings(settings);
    }

    static int callback(void* data, int len, int, float*[], int nout, float* out[]) {
        auto* opening = static_cast<Opening*>(data);
        if (opening->playing)
            opening->render(len, nout, out);
        else
            for (int i = 0; i < nout; ++i)
                std::fill(out[i], out[i] + len, 0.0f);
        return FLUID_OK;
    }

    // On the opening thread.
    void open() {
        fluid_audio_driver_t* opened = nullptr;
        if (!playsThroughSoundServer(kDevice))
            opened = new_fluid_audio_driver2(settings, callback, this);
        std::unique_lock lock(mutex);
        if (state == State::Opening) {
            driver = opened;
            state = opened != nullptr ? State::Open : State::Failed;
            ended = true;
            lock.unlock();
            done.notify_all();
            return;
        }
        // Given up on: nobody plays through this driver.
        lock.unlock();
        if (opened != nullptr)
            delete_fluid_audio_driver(opened);
        ended = true;
    }

    fluid_settings_t* settings = nullptr;
    Render render;
    fluid_audio_driver_t* driver = nullptr; // once open, and not given up on
    std::atomic<bool> playing{false};       // the callback renders; else it plays silence
    std::atomic<bool> ended{false};         // the opening thread is done
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Opening;
};

bool AlsaOutput::start(int sampleRate, int periodFrames, int periods,
                       std::chrono::milliseconds bound, Render render) {
    stop();
    if (waiting_ && !waiting_->ended)
        return false; // it would wait where the last one waits
    waiting_.reset();
    auto opening = std::make_shared<Opening>();
    opening->settings = new_fluid_settings();
    if (opening->settings == nullptr)
        return false;
    fluid_settings_setstr(opening->settings, "audio.driver", "alsa");
    fluid_settings_setstr(opening->settings, "audio.alsa.device", kDevice);
    fluid_settings_setnum(opening->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(opening->settings, "audio.period-size", periodFrames);
    fluid_settings_setint(opening->settings, "audio.periods", periods);
    opening->render = std::move(render);
    std::thread([opening] { opening->open(); }).detach();

    std::unique_lock lock(opening->mutex);
    opening->done.wait_for(lock, bound, [&] { return opening->state != Opening::State::Opening; });
    switch (opening->state) {
    case Opening::State::Open:
        opening->playing = true;
        open_ = std::move(opening);
        return true;
    case Opening::State::Opening:
        opening->state = Opening::State::GivenUp;
        waiting_ = std::move(opening);
        return false;
    default:
        return false;
    }
}

void AlsaOutput::stop() {
    if (!open_)
        return;
    std::shared_ptr<Opening> open = std::move(open_);
    open->playing = false;
    fluid_audio_driver_t* driver = nullptr;
    {
        std::lock_guard lock(open->mutex);
        std::swap(driver, open->driver);
    }
    delete_fluid_audio_driver(driver);
}

} // namespace kbgm
