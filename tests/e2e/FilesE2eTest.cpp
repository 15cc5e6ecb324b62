// The real program on a real X server, given a path that is no regular file: it must not
// block, but show the framework's message at once and end.
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace e2e {
namespace {

TEST(FilesOnDesktop, FifoOnTheCommandLineGetsTheMessageWithinASecond) {
    DesktopSession desktop;
    WriteSettings(desktop, {});
    const std::filesystem::path fifo = desktop.Dir() / "notes.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The same message for a missing file shows how long the program takes to get there.
    const auto timeToMessage = [&](const std::filesystem::path& path) {
        const auto started = std::chrono::steady_clock::now();
        Process app = StartSolvaret(desktop, {.args = {path.string()}});
        const std::optional<XWindow> box =
            XWindow::WaitForCaptioned(desktop, app.Pid(), "Solvaret", 20s);
        const auto took = std::chrono::steady_clock::now() - started;
        if (!box) {
            const std::optional<int> status = app.Wait(0ms);
            ADD_FAILURE() << "no message box for " << path << "; the program "
                          << (status ? "ended, " + DescribeStatus(*status) : "is still running")
                          << "\n"
                          << SolvaretLog(desktop);
            return took;
        }
        // Enter answers the box; the program then ends with status 1. A box just mapped may
        // not have the focus yet: press again until it has gone.
        std::optional<int> status;
        for (int press = 0; press < 20 && !status; ++press) {
            box->PressKey("Return");
            status = app.Wait(500ms);
        }
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
            << (status ? DescribeStatus(*status) : "still running") << "\n"
            << SolvaretLog(desktop);
        return took;
    };
    const auto missing = timeToMessage(desktop.Dir() / "missing.txt");
    const auto blocked = timeToMessage(fifo);
    // Within a second, or (on a very busy machine) hardly slower than for a missing file.
    EXPECT_TRUE(blocked < 1s || blocked < missing + 500ms)
        << "the message for the FIFO took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(blocked).count()
        << " ms, for a missing file "
        << std::chrono::duration_cast<std::chrono::milliseconds>(missing).count() << " ms";
    struct stat info {};
    EXPECT_TRUE(stat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

} // namespace
} // namespace e2e
