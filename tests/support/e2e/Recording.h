// Reading the null sink's recording of a DesktopSession while the program plays.
#pragma once

#include "DesktopSession.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace e2e {

// The index of the first sample from index `from` on whose loudness (|sample|) reaches `level`;
// nothing when none does.
std::optional<std::size_t> FirstLoud(const std::vector<std::int16_t>& samples, int level,
                                     std::size_t from = 0);

// The first sample from index `from` on whose loudness reaches 1000 (about -30 dBFS), as a
// time after that index; nothing when none comes before `until`.
std::optional<std::chrono::milliseconds> OnsetAfter(const DesktopSession& desktop, std::size_t from,
                                                    std::chrono::steady_clock::time_point until);

// Waits until the last half second of the recording is quiet (the note played has died
// away); false if it does not get there within `timeout`.
bool WaitForQuiet(const DesktopSession& desktop,
                  std::chrono::milliseconds timeout = std::chrono::seconds(8));

} // namespace e2e
