#include "LibraryInDesktop.h"

#include "Recording.h"
#include "kbgm/KBGM.h"

#include <thread>

namespace reliability {

using namespace std::chrono_literals;

// Sound is a sample above 1000 (about -30 dB of full scale).
constexpr int kLoud = 1001;

LibraryInDesktop::LibraryInDesktop() : m_desktop(std::make_unique<e2e::DesktopSession>()) {
    e2e::UseSessionSound(*m_desktop, {"XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME"});
}

LibraryInDesktop::~LibraryInDesktop() {
    KBGMClose();
}

std::optional<LibraryInDesktop::Clock::duration>
LibraryInDesktop::PlayUntilHeard(std::uint32_t sound, std::chrono::milliseconds within) {
    const auto start = Clock::now();
    const std::size_t from = m_desktop->RecordedCount();
    while (Clock::now() - start < within) {
        KBGMStop();
        KBGMPlay(sound, 0);
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(20ms);
            if (e2e::FirstLoud(m_desktop->RecordedSamples(from), kLoud))
                return Clock::now() - start;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<float>> LibraryInDesktop::WaitForSound(std::size_t from,
                                                                 std::size_t length,
                                                                 std::chrono::milliseconds within) {
    for (const auto until = Clock::now() + within; Clock::now() < until;) {
        const std::vector<std::int16_t> samples = m_desktop->RecordedSamples(from);
        const std::optional<std::size_t> onset = e2e::FirstLoud(samples, kLoud);
        if (onset && samples.size() >= *onset + length) {
            std::vector<float> sound(length);
            for (std::size_t i = 0; i < length; ++i)
                sound[i] = float(samples[*onset + i]) / 32768.0f;
            return sound;
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

} // namespace reliability
