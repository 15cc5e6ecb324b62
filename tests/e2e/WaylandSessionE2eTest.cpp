// The program in a Wayland session (weston's headless backend with XWayland, as GNOME and KDE
// offer X11 beside Wayland): on XWayland by itself, asking to stay on top; as a Wayland client
// only when the user chose Wayland or no X display is there, and then it says once that the
// window cannot stay on top.
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// Starts the program in a weston session and judges it from outside: by the Qt libraries its
// process has mapped, by its log, and by what shows up on the X display. The XWayland test runs
// the state watcher as a second process, started first, and searches its output file for the
// program's window. The Wayland test runs once for each set of environment changes and waits for
// the library and the message together. Since these are separate processes, both tests poll with
// Within instead of waiting for a signal.
const std::string kCannotStayOnTop = reinterpret_cast<const char*>(
    u8"Wayland のセッションのため、ウィンドウを常に手前に表示できません。\n");

// A file that cannot be opened gives an empty text, not an error, so a caller may poll before
// there is anything to read.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shared libraries a running process has mapped, as one text.
std::string Mapped(pid_t pid) {
    // A process that has ended gives an empty text. That a library is absent therefore means
    // something only beside a check that the program still runs.
    return ReadText("/proc/" + std::to_string(pid) + "/maps");
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The check comes before the clock, so it runs at least once, even with a timeout of zero. The
// wait can overrun by one sleep and the time the check itself takes.
template <class Check> bool Within(std::chrono::milliseconds timeout, Check check) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class InWaylandSession : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure())
            desktop.KeepFolder();
    }
    DesktopSession desktop{{.screen = Screen::Weston}};
};

TEST_F(InWaylandSession, RunsOnXWaylandAndAsksToStayOnTop) {
    const std::filesystem::path watched = desktop.Dir() / "states.txt";
    Process watch({SOLVARET_X_STATE_WATCH}, desktop.Env(),
                  {.cwd = {}, .outputPath = watched.string(), .errorPath = {}});
    // The watcher hears only of windows created after it has selected its events, so the program
    // must not start before this line is there.
    ASSERT_TRUE(Within(15s, [&] { return ReadText(watched).starts_with("ready\n"); }))
        << "the state watcher did not reach XWayland";
    WriteSettings(desktop, {});
    Process app = StartSolvaret(desktop);
    // weston's window manager sets no frame extents, so the main window is found by its title.
    const std::optional<XWindow> window =
        XWindow::WaitForWindowWhere(desktop, app.Pid(), 20s, [](const XWindow& candidate) {
            return candidate.GetGeometry().viewable &&
                   candidate.Utf8Property("_NET_WM_NAME").value_or("").ends_with(" - Solvaret");
        });
    ASSERT_TRUE(window) << "no window on the XWayland display " << desktop.Display() << "\n"
                        << SolvaretLog(desktop);
    // Brings the id into the form the watcher prints, lower-case hex without padding: "4194311"
    // becomes "0x400007".
    std::ostringstream id;
    id << "0x" << std::hex << std::stoul(window->Id());
    // Reads the whole history again each time, so a request still counts after the window manager
    // has rewritten the property.
    const auto asked = [&] {
        std::istringstream lines(ReadText(watched));
        for (std::string line; std::getline(lines, line);) {
            // Either way of asking will do: the property set by the client, or a message whose
            // action is 1, which adds a state. The space after the id keeps a longer id from
            // matching.
            const bool ours = line.starts_with("property " + id.str() + " ") ||
                              line.starts_with("message " + id.str() + " 1 ");
            if (ours && line.find(" _NET_WM_STATE_ABOVE") != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(Within(5s, asked)) << "no _NET_WM_STATE_ABOVE asked for " << id.str() << ":\n"
                                   << ReadText(watched);
    EXPECT_NE(Mapped(app.Pid()).find("libqxcb.so"), std::string::npos) << "not on Qt's xcb";
    EXPECT_TRUE(app.Running()) << SolvaretLog(desktop);
    EXPECT_EQ(SolvaretLog(desktop).find(kCannotStayOnTop), std::string::npos)
        << SolvaretLog(desktop);
}

struct WaylandOnly {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// object's bytes.
void PrintTo(const WaylandOnly& c, std::ostream* os) {
    *os << c.name;
}

class AsWaylandClient : public InWaylandSession,
                        public ::testing::WithParamInterface<WaylandOnly> {};

TEST_P(AsWaylandClient, RunsAndSaysOnceThatItCannotStayOnTop) {
    WriteSettings(desktop, {});
    Process app =
        StartSolvaret(desktop, {.program = {}, .cwd = {}, .args = {}, .env = GetParam().env});
    // Both signs are awaited in one condition, as the library may be mapped before the message is
    // logged.
    const bool onWayland = Within(20s, [&] {
        return Mapped(app.Pid()).find("libqwayland") != std::string::npos &&
               SolvaretLog(desktop).find(kCannotStayOnTop) != std::string::npos;
    });
    ASSERT_TRUE(onWayland) << "not a Wayland client, or no word of it; "
                           << DescribeStatus(app.Stop()) << "\n"
                           << SolvaretLog(desktop);
    std::this_thread::sleep_for(2s); // a second word would come with the window
    EXPECT_TRUE(app.Running()) << DescribeStatus(app.Stop()) << "\n" << SolvaretLog(desktop);
    EXPECT_EQ(Count(SolvaretLog(desktop), kCannotStayOnTop), 1u) << SolvaretLog(desktop);
    // Passes for an ended process too, so it relies on the Running check above.
    EXPECT_EQ(Mapped(app.Pid()).find("libqxcb.so"), std::string::npos);
    const RunResult windows =
        desktop.Run({"xdotool", "search", "--pid", std::to_string(app.Pid())});
    EXPECT_EQ(windows.output, "") << "an X window on XWayland";
}

INSTANTIATE_TEST_SUITE_P(ChosenOrOnlyOne, AsWaylandClient,
                         ::testing::Values(WaylandOnly{"ChosenByTheUser",
                                                       {{"QT_QPA_PLATFORM", "wayland"}}},
                                           WaylandOnly{"NoXDisplay", {{"DISPLAY", std::nullopt}}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
