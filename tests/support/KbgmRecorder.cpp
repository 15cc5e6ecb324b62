#include "KbgmRecorder.h"

#include "kbgm/KBGM.h"

#include <map>
#include <mutex>
#include <set>

namespace kbgm_recorder {
namespace {
constexpr std::uint32_t kFirstHandle = 0x5100;

struct State {
    std::mutex mutex;
    std::vector<Call> calls;
    std::map<std::string, int> results;
    std::map<std::string, int> failingPaths;
    std::uint32_t loads = 0;
    std::function<void(const Call&)> hook;
};

State& TheState() {
    static State state;
    return state;
}

int ResultOf(State& state, const std::string& name) {
    auto it = state.results.find(name);
    return it == state.results.end() ? 0 : it->second;
}

// Records one call; the result is decided by decide() under the lock.
template <class Decide> int Record(Call call, Decide decide) {
    State& state = TheState();
    std::function<void(const Call&)> hook;
    {
        std::lock_guard lock(state.mutex);
        call.result = decide(state);
        call.at = std::chrono::steady_clock::now();
        state.calls.push_back(call);
        hook = state.hook;
    }
    if (hook) {
        hook(call);
    }
    return call.result;
}

int RecordSimple(const char* name, std::vector<std::int64_t> args) {
    Call call;
    call.name = name;
    call.args = std::move(args);
    return Record(std::move(call), [name](State& state) { return ResultOf(state, name); });
}
} // namespace

void Reset() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.calls.clear();
    state.results.clear();
    state.failingPaths.clear();
    state.loads = 0;
    state.hook = nullptr;
}

std::vector<Call> Calls() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.calls;
}

std::vector<Call> CallsOf(const std::string& name) {
    std::vector<Call> calls;
    for (Call& call : Calls()) {
        if (call.name == name) {
            calls.push_back(std::move(call));
        }
    }
    return calls;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Call& call : Calls()) {
        names.push_back(call.name);
    }
    return names;
}

void SetResult(const std::string& name, int result) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.results[name] = result;
}

void FailLoadOf(const std::string& path, int result) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.failingPaths[path] = result;
}

std::uint32_t HandleOfLoad(int n) {
    return kFirstHandle + std::uint32_t(n);
}

void SetHook(std::function<void(const Call&)> hook) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.hook = std::move(hook);
}

} // namespace kbgm_recorder

using kbgm_recorder::Call;
using kbgm_recorder::State;

extern "C" {

int KBGMOpen(int periodMs, int device) {
    return kbgm_recorder::RecordSimple("KBGMOpen", {periodMs, device});
}

int KBGMLoadFile(uint32_t* sound, const char* path) {
    Call call;
    call.name = "KBGMLoadFile";
    call.pointer = sound;
    call.path = path != nullptr ? path : "";
    const std::string p = call.path;
    return kbgm_recorder::Record(std::move(call), [&](State& state) {
        int result = kbgm_recorder::ResultOf(state, "KBGMLoadFile");
        if (auto it = state.failingPaths.find(p); it != state.failingPaths.end()) {
            result = it->second;
        }
        if (result == 0 && sound != nullptr) {
            *sound = kbgm_recorder::HandleOfLoad(int(state.loads++));
        }
        return result;
    });
}

int KBGMFree(uint32_t sound) {
    return kbgm_recorder::RecordSimple("KBGMFree", {sound});
}

int KBGMClose(void) {
    return kbgm_recorder::RecordSimple("KBGMClose", {});
}

int KBGMStop(void) {
    return kbgm_recorder::RecordSimple("KBGMStop", {});
}

int KBGMPlay(uint32_t sound, int mode) {
    return kbgm_recorder::RecordSimple("KBGMPlay", {sound, mode});
}
}
