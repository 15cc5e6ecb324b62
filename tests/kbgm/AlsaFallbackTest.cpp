// ALSA as the output when there is no sound server (PULSE_SERVER names none), on configurations
// of the test's own: a plain device plays; a configuration that takes forever to read does not
// hold the open, the driver that comes after it is closed at once, and the same device plays
// when it opens in time. The device writes what it plays into a FIFO that the test reads.
#include "Offline.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads a FIFO for as long as it lives, a little faster than a device plays, and counts what
// came: all bytes, and the 16-bit samples that sound (FluidSynth's dither aside).
class FifoReader {
public:
    explicit FifoReader(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { Read(); }) {}
    ~FifoReader() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Opened() const { return fd_ >= 0; }
    long Bytes() const { return bytes_; }
    long Sounding() const { return sounding_; }

private:
    void Read() {
        constexpr int kLoud = 300;
        unsigned char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (fd_ >= 0 && ::poll(&p, 1, 10) > 0 && (p.revents & POLLIN) != 0) {
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                for (ssize_t i = 0; i < n; ++i, ++bytes_) {
                    if (bytes_ % 2 == 0) {
                        low_ = buffer[i];
                        continue;
                    }
                    const auto sample = static_cast<std::int16_t>(low_ | buffer[i] << 8);
                    sounding_ += std::abs(sample) > kLoud;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    int fd_;
    unsigned char low_ = 0; // the first byte of a sample split between two reads
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0}, sounding_{0};
    std::thread thread_;
};

class AlsaFallback : public ::testing::Test {
protected:
    void SetUp() override {
        // The device writes on after the test's reader has gone.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::mkfifo(played_.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(slowConfig_.c_str(), 0600), 0);
    }
    void TearDown() override {
        KBGMClose();
        fs::remove_all(dir_);
    }
    // Points ALSA at a configuration file of its own (a new file: ALSA reads it again).
    void UseConfig(const std::string& name, const std::string& text) {
        const fs::path file = dir_ / (name + ".conf");
        std::ofstream(file) << text << "\n";
        ASSERT_EQ(setenv("ALSA_CONFIG_PATH", file.c_str(), 1), 0);
    }
    // A device that plays into the FIFO the test reads.
    std::string IntoFifo() const {
        return "pcm.!default { type file slave.pcm { type null } file \"" + played_.string() +
               "\" format raw }";
    }
    // Opens again until the output opens: an open given up on ends only after a while.
    int OpenWithin(std::chrono::milliseconds span) {
        int result = KBGMOpen(10, -1);
        for (const auto until = Clock::now() + span; result != 0 && Clock::now() < until;) {
            std::this_thread::sleep_for(100ms);
            KBGMClose();
            result = KBGMOpen(10, -1);
        }
        return result;
    }

    const fs::path dir_ = [] {
        std::string pattern = (fs::path(::testing::TempDir()) / "alsa-fallback-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    const fs::path played_ = dir_ / "played.fifo";
    const fs::path slowConfig_ = dir_ / "slow-config.fifo";
};

TEST_F(AlsaFallback, APlainDevicePlaysTheSounds) {
    FifoReader played(played_);
    ASSERT_TRUE(played.Opened());
    UseConfig("plain", IntoFifo());
    ASSERT_EQ(KBGMOpen(10, -1), 0);
    const std::uint32_t sound = load("Data\\4A.mid");
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(played.Bytes(), 0) << "the device got nothing";
    EXPECT_EQ(played.Sounding(), 0) << "sound before any play";
    ASSERT_EQ(KBGMPlay(sound, 0), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_GT(played.Sounding(), 0) << "the play did not reach the device";
}

TEST_F(AlsaFallback, AConfigurationThatTakesForeverDoesNotHoldTheOpen) {
    FifoReader played(played_);
    ASSERT_TRUE(played.Opened());
    // Reading the configuration waits for a file that nobody writes yet.
    UseConfig("slow",
              "@hooks [ { func load files [ \"" + slowConfig_.string() + "\" ] errors false } ]");
    const auto start = Clock::now();
    EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_AUDIO);
    EXPECT_LT(Clock::now() - start, 1500ms) << "the open waited for ALSA";
    const std::uint32_t sound = load("Data\\4A.mid");
    EXPECT_EQ(KBGMPlay(sound, 0), KBGM_ERR_AUDIO);

    // The configuration comes: the device opens late, and is closed at once.
    std::ofstream(slowConfig_) << IntoFifo() << "\n";
    std::this_thread::sleep_for(1s);
    const long before = played.Bytes();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(played.Bytes(), before) << "the driver that came late plays on";

    // The same device, opened in time, plays.
    KBGMClose();
    UseConfig("plain", IntoFifo());
    ASSERT_EQ(OpenWithin(3s), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(played.Bytes(), before) << "the device got nothing";
}

} // namespace
