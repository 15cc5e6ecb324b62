// A sound server that takes connections and never answers (as a hung one), named by PULSE_SERVER:
// once the open has given up on it, the library looks for it again on its own, every 2 s and no
// more often, without any play asking for it, and stops looking when it is closed.
#include "Offline.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Listens on a socket of its own, takes every connection, keeps it open and says nothing; notes
// when each came.
class SilentServer {
public:
    explicit SilentServer(const std::filesystem::path& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening_ = fd_ >= 0 &&
                     ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 16) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        for (int taken : taken_)
            ::close(taken);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Listening() const { return listening_; }
    // When each connection came, in order.
    std::vector<Clock::time_point> Connections() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    std::size_t ConnectionsSince(Clock::time_point since) const {
        std::size_t count = 0;
        for (Clock::time_point at : Connections())
            count += at >= since;
        return count;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (!listening_ || ::poll(&p, 1, 10) <= 0)
                continue;
            const int taken = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken < 0)
                continue;
            taken_.push_back(taken);
            std::lock_guard lock(mutex_);
            times_.push_back(Clock::now());
        }
    }

    int fd_;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::vector<int> taken_; // the server thread's own
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> times_;
    std::thread thread_;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(ServerRetry, AHungServerIsLookedForAgainEveryTwoSecondsUntilTheClose) {
    const TempDir dir;
    const std::filesystem::path socket = std::filesystem::path(dir.path()) / "native";
    SilentServer server(socket);
    ASSERT_TRUE(server.Listening()) << std::strerror(errno);
    ASSERT_EQ(::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1), 0);

    ASSERT_EQ(KBGMOpen(10, -1), KBGM_ERR_AUDIO) << "an output opened without the server";
    ASSERT_FALSE(server.Connections().empty()) << "the open did not ask the server";
    // Nothing is played from here on.
    const Clock::time_point opened = Clock::now();
    std::this_thread::sleep_for(5500ms);
    std::vector<Clock::time_point> later;
    for (Clock::time_point at : server.Connections())
        if (at >= opened)
            later.push_back(at);
    EXPECT_GE(later.size(), 2u) << "the server was asked again " << later.size()
                                << " times in 5.5 s without a play";
    // Each attempt starts 2 s after the one before (scheduling aside), never in a busy loop.
    for (std::size_t i = 1; i < later.size(); ++i)
        EXPECT_GE(later[i] - later[i - 1], 1500ms)
            << "attempt " << i << " came " << Seconds(later[i] - later[i - 1])
            << " s after the one before";

    EXPECT_EQ(KBGMClose(), 0);
    const Clock::time_point closed = Clock::now();
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(server.ConnectionsSince(closed), 0u) << "the closed library still asks the server";
    ::unsetenv("PULSE_SERVER");
}

} // namespace
