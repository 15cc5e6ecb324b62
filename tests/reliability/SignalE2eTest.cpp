// The real program in a private desktop, with its real sound library: SIGTERM, SIGINT and SIGHUP
// end it with status 0 after it has closed the sound library, also while the Save dialog is
// open. The library's close is seen by a probe preloaded into the program (KBGMClose calls).
// A file-size limit (ulimit -f), whose SIGXFSZ would kill it, leaves it running and sounding.
#include "DesktopSession.h"
#include "ProbedLaunch.h"
#include "Recording.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program's calls in the probe's log, in order ("play", "close"); what the library does
// for them (note-ons, corks) is left out.
std::vector<std::string> Events(const fs::path& log) {
    std::vector<std::string> events;
    std::ifstream in(log);
    std::string event, rest;
    while (in >> event && std::getline(in, rest)) {
        if (event == "play" || event == "close")
            events.push_back(event);
    }
    return events;
}

int VisibleWindows(const e2e::DesktopSession& desktop, pid_t pid) {
    const e2e::RunResult found =
        desktop.Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    return int(std::count(found.output.begin(), found.output.end(), '\n'));
}

struct SignalCase {
    int signal;
    bool saveDialogOpen;
};

class SignalsE2e : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalsE2e, EndTheProgramWithStatusZeroAfterTheSoundLibraryClosed) {
    e2e::DesktopSession desktop;
    const fs::path log = desktop.Dir() / "probe.log";
    e2e::Process app;
    std::optional<e2e::XWindow> window;
    const std::string failure = e2e::StartToMainWindow(desktop, {.interval = 60000}, app, window,
                                                       reliability::ProbedLaunch(log));
    ASSERT_TRUE(window) << failure;
    // The first note has been played: the library is open and the sounds are loaded.
    for (auto until = std::chrono::steady_clock::now() + 20s;
         Events(log).empty() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(Events(log), std::vector<std::string>{"play"}) << e2e::SolvaretLog(desktop);

    if (GetParam().saveDialogOpen) {
        // Ctrl+S on the untitled document asks for a name in a modal file dialog.
        for (int attempt = 0; attempt < 2 && VisibleWindows(desktop, app.Pid()) < 2; ++attempt) {
            window->Xdotool({"windowactivate", "--sync", "%w"});
            window->Xdotool({"key", "ctrl+s"});
            for (auto until = std::chrono::steady_clock::now() + 5s;
                 VisibleWindows(desktop, app.Pid()) < 2 &&
                 std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(50ms);
        }
        ASSERT_GE(VisibleWindows(desktop, app.Pid()), 2) << "no Save dialog";
    }

    ASSERT_EQ(::kill(app.Pid(), GetParam().signal), 0);
    const std::optional<int> status = app.Wait(15s);
    ASSERT_TRUE(status) << "still running 15 s after the signal\n" << e2e::SolvaretLog(desktop);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << e2e::DescribeStatus(*status) << "\n"
        << e2e::SolvaretLog(desktop);
    EXPECT_EQ(Events(log), (std::vector<std::string>{"play", "close"}));
}

const SignalCase kCases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
                             {SIGTERM, true},  {SIGINT, true},  {SIGHUP, true}};
INSTANTIATE_TEST_SUITE_P(Real, SignalsE2e, ::testing::ValuesIn(kCases), [](const auto& info) {
    const int s = info.param.signal;
    return std::string(s == SIGTERM  ? "Term"
                       : s == SIGINT ? "Int"
                                     : "Hup") +
           (info.param.saveDialogOpen ? "WithSaveDialog" : "");
});

// Writes beyond the limit (the sound server's shared memory is far larger) fail instead.
TEST(FileSizeLimit, LeavesTheProgramRunningAndSounding) {
    e2e::DesktopSession desktop;
    e2e::Process app;
    std::optional<e2e::XWindow> window;
    // dash counts the limit in blocks of 512 bytes: 32 KiB.
    const e2e::Launch launch{.program = "/bin/sh",
                             .args = {"-c", "ulimit -f 64 && exec \"$0\"", e2e::SolvaretProgram()}};
    const std::string failure =
        e2e::StartToMainWindow(desktop, {.interval = 1500}, app, window, launch);
    ASSERT_TRUE(window) << failure;
    EXPECT_TRUE(e2e::OnsetAfter(desktop, 0, std::chrono::steady_clock::now() + 10s))
        << "no sound under the limit\n"
        << e2e::SolvaretLog(desktop);
    std::this_thread::sleep_for(3s); // a few notes more
    const std::optional<int> status = app.Wait(0ms);
    EXPECT_FALSE(status) << e2e::DescribeStatus(status.value_or(0)) << "\n"
                         << e2e::SolvaretLog(desktop);
}

} // namespace
