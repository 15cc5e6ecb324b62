// The real program in a private desktop for 3000 ticks at 10 ms, sound and names on: it keeps
// running, its resident memory stops growing after the warm-up, and its file descriptors do
// not leak. Plays are counted by a probe preloaded into the program (KBGMPlay calls).
#include "DesktopSession.h"
#include "ProbedLaunch.h"
#include "ProcessStats.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using reliability::Descriptors;
using reliability::RssKiB;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

int Plays(const fs::path& log) {
    std::ifstream in(log);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.rfind("play ", 0) == 0;
    return n;
}

TEST(SoakE2e, ThreeThousandTicksAtTenMilliseconds) {
    e2e::DesktopSession desktop;
    const fs::path log = desktop.Dir() / "plays.log";
    e2e::Process app;
    std::optional<e2e::XWindow> window;
    const std::string failure = e2e::StartToMainWindow(
        desktop, {.soundOn = 1, .wordOn = 1, .upNoteOnly = 0, .interval = 10}, app, window,
        reliability::ProbedLaunch(log));
    ASSERT_TRUE(window) << failure;

    // RSS and descriptors at every 500 plays; the first 1000 are the warm-up.
    std::vector<long> rss;
    std::vector<int> fds;
    const auto until = std::chrono::steady_clock::now() + 240s;
    for (int mark = 500; mark <= 3000 && std::chrono::steady_clock::now() < until;) {
        ASSERT_TRUE(app.Running()) << "the program ended: " << e2e::SolvaretLog(desktop);
        if (Plays(log) >= mark) {
            rss.push_back(RssKiB(app.Pid()));
            fds.push_back(Descriptors(app.Pid()));
            mark += 500;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(rss.size(), 6u) << "only " << Plays(log) << " plays in the time";
    ASSERT_TRUE(app.Running());
    // After the warm-up (1000 plays), growth over the next 2000 stays within 1 MiB.
    EXPECT_LE(rss[5] - rss[1], 1024)
        << "RSS at 1000 plays " << rss[1] << " KiB, at 3000 " << rss[5] << " KiB";
    EXPECT_LE(fds[5], fds[1]) << "descriptors at 1000 plays " << fds[1] << ", at 3000 " << fds[5];
    std::string line;
    for (std::size_t i = 0; i < rss.size(); ++i)
        line += std::to_string(rss[i]) + "/" + std::to_string(fds[i]) + " ";
    RecordProperty("rss_kib_and_fds_every_500_plays", line);
    app.Stop();
}

} // namespace
