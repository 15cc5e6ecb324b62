// The C entry points: a table of loaded sounds in front of the engine.
#include "KBGM.h"

#include "Engine.h"
#include "SampleFile.h"
#include "kbgm_testing.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#ifndef KBGM_DATA_DIR
#define KBGM_DATA_DIR ""
#endif
#ifndef KBGM_DATA_DIR_FROM_LIB
#define KBGM_DATA_DIR_FROM_LIB ""
#endif

namespace {

// The installed data folder: beside this library as installed (so an
// installation moved to another prefix still finds its samples), else the
// folder configured at build time.
const std::string& dataDir() {
    static const std::string dir = [] {
        Dl_info info{};
        if (*KBGM_DATA_DIR_FROM_LIB && dladdr(reinterpret_cast<void*>(&KBGMLoadFile), &info) &&
            info.dli_fname != nullptr) {
            std::string lib = info.dli_fname;
            const auto slash = lib.rfind('/');
            if (slash != std::string::npos) {
                std::string candidate = lib.substr(0, slash) + "/" + KBGM_DATA_DIR_FROM_LIB;
                struct stat st {};
                if (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    return candidate;
            }
        }
        return std::string(KBGM_DATA_DIR);
    }();
    return dir;
}

// Loaded sounds by handle. Handles count up from 1 and skip 0 and handles in use.
class SoundTable {
public:
    std::uint32_t add(std::shared_ptr<const kbgm::Song> song) {
        std::lock_guard lock(mutex_);
        if (sounds_.size() >= kMaxSounds)
            return 0;
        do {
            ++last_;
        } while (last_ == 0 || sounds_.count(last_));
        sounds_.emplace(last_, std::move(song));
        return last_;
    }
    std::shared_ptr<const kbgm::Song> find(std::uint32_t handle) {
        std::lock_guard lock(mutex_);
        const auto it = sounds_.find(handle);
        return it == sounds_.end() ? nullptr : it->second;
    }
    void remove(std::uint32_t handle) {
        std::lock_guard lock(mutex_);
        sounds_.erase(handle);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        sounds_.clear();
    }
    std::vector<std::shared_ptr<const kbgm::Song>> all() {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<const kbgm::Song>> songs;
        for (const auto& [handle, song] : sounds_)
            songs.push_back(song);
        return songs;
    }

private:
    static constexpr std::size_t kMaxSounds = 1u << 20;
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const kbgm::Song>> sounds_;
    std::uint32_t last_ = 0;
};

// The engine outlives the table: at exit the table goes first, then the engine closes the
// output if the program did not.
kbgm::Engine& engine() {
    static kbgm::Engine instance;
    return instance;
}

SoundTable& sounds() {
    engine();
    static SoundTable instance;
    return instance;
}

// Sounds loaded before the synthesizer opened keep their presets from the open on.
void keepPresetsOfLoadedSounds() {
    for (const auto& song : sounds().all())
        engine().keepPresetsOf(*song);
}

} // namespace

extern "C" {

int KBGMOpen(int periodMs, int device) {
    if (device != -1)
        return KBGM_ERR_ARGUMENT;
    const int result = engine().open(periodMs);
    keepPresetsOfLoadedSounds();
    return result;
}

int KBGMLoadFile(uint32_t* sound, const char* path) {
    if (!sound)
        return KBGM_ERR_ARGUMENT;
    auto song = std::make_shared<kbgm::Song>();
    if (const int result = kbgm::loadSample(path, dataDir(), *song); result != 0)
        return result;
    if (const int result = engine().keepPresetsOf(*song); result != 0)
        return result;
    const std::uint32_t handle = sounds().add(std::move(song));
    if (handle == 0)
        return KBGM_ERR_MEMORY;
    *sound = handle;
    return 0;
}

int KBGMFree(uint32_t sound) {
    sounds().remove(sound);
    return 0;
}

int KBGMClose(void) {
    engine().close();
    sounds().clear();
    return 0;
}

int KBGMStop(void) {
    engine().stop();
    return 0;
}

int KBGMPlay(uint32_t sound, int mode) {
    if (mode != 0)
        return KBGM_ERR_ARGUMENT;
    std::shared_ptr<const kbgm::Song> song = sounds().find(sound);
    if (!song)
        return KBGM_ERR_HANDLE;
    return engine().play(std::move(song));
}

int KBGMPeriodFrames(int periodMs) {
    return kbgm::periodFrames(periodMs);
}

int KBGMOpenOffline(void) {
    const int result = engine().openOffline();
    keepPresetsOfLoadedSounds();
    return result;
}

int KBGMUseOfflineOutput(int offline) {
    if (offline != 0 && offline != 1)
        return KBGM_ERR_ARGUMENT;
    engine().chooseOfflineOutput(offline == 1);
    return 0;
}

int KBGMRender(float* left, float* right, int frames) {
    return engine().render(left, right, frames);
}

} // extern "C"
