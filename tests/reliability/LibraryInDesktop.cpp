#include "LibraryInDesktop.h"

#include "kbgm/KBGM.h"

#include <cstdlib>
#include <thread>

namespace reliability {

using namespace std::chrono_literals;

LibraryInDesktop::LibraryInDesktop() : m_desktop(std::make_unique<e2e::DesktopSession>()) {
    for (const char* name : {"XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME"})
        setenv(name, m_desktop->Env().Get(name).value_or("").c_str(), 1);
    unsetenv("PULSE_SERVER");
}

LibraryInDesktop::~LibraryInDesktop() {
    KBGMClose();
}

long FirstLoud(const std::vector<std::int16_t>& samples, std::size_t from) {
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) > 1000)
            return long(i);
    }
    return -1;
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
            if (FirstLoud(m_desktop->RecordedSamples(from)) >= 0)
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
        const long onset = FirstLoud(samples);
        if (onset >= 0 && samples.size() >= std::size_t(onset) + length) {
            std::vector<float> sound(length);
            for (std::size_t i = 0; i < length; ++i)
                sound[i] = float(samples[std::size_t(onset) + i]) / 32768.0f;
            return sound;
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

} // namespace reliability
