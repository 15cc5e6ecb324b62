// A recording stand-in of the sound library for tests: it implements the
// library's C API (kbgm/KBGM.h), records every call with its arguments, in
// order and with the time it came, and answers with configurable results.
// Link the target kbgm_recorder instead of kbgm.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kbgm_recorder {

struct Call {
    std::string name;               // "KBGMOpen", "KBGMLoadFile", ...
    std::vector<std::int64_t> args; // the whole-number arguments, in order
    const void* pointer = nullptr;  // KBGMLoadFile: the address it wrote the handle to
    std::string path;               // KBGMLoadFile: the path, bytes as passed
    int result = 0;                 // what the call returned
    std::chrono::steady_clock::time_point at;
};

// Forgets all calls and results; the next handles start again from the first.
void Reset();
// Every call since the last Reset, in order.
std::vector<Call> Calls();
// The calls of one function, in order.
std::vector<Call> CallsOf(const std::string& name);
// The names of all calls, in order.
std::vector<std::string> Names();

// Every later call of function `name` returns result (0 restores success).
void SetResult(const std::string& name, int result);
// KBGMLoadFile of exactly this path fails with result (and writes no handle).
void FailLoadOf(const std::string& path, int result = 4);
// The handle that the n-th successful KBGMLoadFile since Reset writes (n from 0).
std::uint32_t HandleOfLoad(int n);

// Runs after each call is recorded (for example, to look at the screen while
// a sound starts); an empty function removes it.
void SetHook(std::function<void(const Call&)> hook);

} // namespace kbgm_recorder
