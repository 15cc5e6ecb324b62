// The real program with the play probe (PLAY_PROBE) preloaded, which logs the program's calls
// into the sound library.
#pragma once

#include "Solvaret.h"

#include <filesystem>

namespace reliability {

// How to start the program so that the probe logs its calls into `log`, without the library's
// writes.
inline e2e::Launch ProbedLaunch(const std::filesystem::path& log) {
    return {.env = {{"LD_PRELOAD", PLAY_PROBE},
                    {"BENCH_PROBE_LOG", log.string()},
                    {"BENCH_PROBE_WRITES", "0"}}};
}

} // namespace reliability
