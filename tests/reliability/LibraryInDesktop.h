// The real sound library in this process, playing to the sound server of a private desktop
// (tests/e2e's DesktopSession), whose null sink is recorded.
#pragma once

#include "DesktopSession.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace reliability {

class LibraryInDesktop {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the desktop and points this process's sound server at it; the library is not
    // opened.
    LibraryInDesktop();
    // Closes the library, then ends the desktop.
    ~LibraryInDesktop();

    e2e::DesktopSession& Desktop() { return *m_desktop; }

    // Stops and plays sound every 100 ms (as the drill at its shortest interval) until the
    // sink's recording holds sound; how long that took.
    std::optional<Clock::duration> PlayUntilHeard(std::uint32_t sound,
                                                  std::chrono::milliseconds within);
    // Waits for sound in the recording after its first `from` samples; the recording from the
    // first sounding sample on, once `length` samples of it are there.
    std::optional<std::vector<float>> WaitForSound(std::size_t from, std::size_t length,
                                                   std::chrono::milliseconds within);

private:
    std::unique_ptr<e2e::DesktopSession> m_desktop;
};

} // namespace reliability
