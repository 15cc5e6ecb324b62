// The real program on a real X server with a window manager and a sound server: what a user
// sees and hears of the main window.
#include "DrillPicture.h"
#include "Solvaret.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>

namespace e2e {
namespace {

constexpr int kOuterWidth = 140, kOuterHeight = 200;

class SolvaretOnDesktop : public ::testing::Test {
protected:
    void Start(const DrillSettings& settings = {}, const Launch& launch = {}) {
        startedAt = std::chrono::steady_clock::now();
        const std::string failure = StartToMainWindow(desktop, settings, app, window, launch);
        ASSERT_TRUE(window) << failure;
        // The program asks the window manager for its frame before mapping, so the window
        // is 140 x 200 from its first appearance; pictures are taken of the settled window.
        firstOuterSize = window->OuterSize();
        SettledOuterSize();
    }

    // The client area once it shows the staff, with the view's origin inside it.
    std::pair<Image, Point> WaitForStaff(std::chrono::milliseconds timeout = 10s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        Image shot;
        do {
            shot = window->Capture();
            if (const auto origin = FindViewOrigin(shot))
                return {shot, *origin};
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < until);
        Keep(shot, "no-staff");
        ADD_FAILURE() << "no staff line found in the window";
        return {shot, Point{}};
    }

    // Leaves a picture in the session folder and keeps the folder, for a look after a failure.
    void Keep(const Image& shot, const std::string& name) {
        const std::string path = (desktop.Dir() / (name + ".ppm")).string();
        shot.Save(path);
        desktop.KeepFolder();
        std::cerr << "picture kept in " << path << "\n";
    }

    // The outer size once it is 140 x 200, or the last one seen when it does not get there:
    // the window manager adds its frame after mapping, which the program then allows for.
    std::pair<int, int> SettledOuterSize(std::chrono::milliseconds timeout = 3s) {
        return window->PollOuterSize({kOuterWidth, kOuterHeight}, timeout, true);
    }

    // Polls the outer size for a while; the first size other than 140 x 200, or that size.
    std::pair<int, int> OuterSizeOver(std::chrono::milliseconds span) {
        return window->PollOuterSize({kOuterWidth, kOuterHeight}, span, false);
    }

    // The loudest sample recorded after sample number from, polled until it reaches 1000
    // (about -30 dBFS) or until has passed.
    int PeakSince(std::size_t from, std::chrono::steady_clock::time_point until) {
        int peak = 0;
        while (peak < 1000 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            for (const std::int16_t sample : desktop.RecordedSamples(from))
                peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

    void TearDown() override {
        if (app.Running())
            app.Stop();
    }

    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    std::pair<int, int> firstOuterSize{}; // as first seen mapped
    std::chrono::steady_clock::time_point startedAt;
};

TEST_F(SolvaretOnDesktop, MapsTheCaptionedWindowAboveOthersAt140By200) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The caption is final once the first repaint is on screen.
    WaitForStaff();
    EXPECT_EQ(window->Utf8Property("_NET_WM_NAME").value_or("(none)"), "読む - Solvaret");
    const std::vector<std::string> state = window->Atoms("_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end())
        << "_NET_WM_STATE has no _NET_WM_STATE_ABOVE";
    EXPECT_EQ(firstOuterSize, (std::pair{kOuterWidth, kOuterHeight}));
    EXPECT_EQ(SettledOuterSize(), (std::pair{kOuterWidth, kOuterHeight})) << window->Describe();
    EXPECT_EQ(OuterSizeOver(1s), (std::pair{kOuterWidth, kOuterHeight}));
}

// _NET_WM_ICON: images of width, height and ARGB pixels, one after the other.
std::map<std::pair<long, long>, std::vector<unsigned long>> IconImages(const XWindow& window) {
    const std::vector<long> data = window.Cardinals("_NET_WM_ICON");
    std::map<std::pair<long, long>, std::vector<unsigned long>> images;
    for (std::size_t at = 0; at + 2 <= data.size();) {
        const long w = data[at], h = data[at + 1];
        const std::size_t n = static_cast<std::size_t>(w * h);
        if (w <= 0 || h <= 0 || at + 2 + n > data.size())
            break;
        images[{w, h}].assign(data.begin() + at + 2, data.begin() + at + 2 + n);
        at += 2 + n;
    }
    return images;
}

TEST_F(SolvaretOnDesktop, WindowCarriesIcon128InBothSizes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto images = IconImages(*window);
    constexpr unsigned long kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    struct Pixel {
        long size, x, y;
        unsigned long argb;
    };
    // The stem, the white card and the transparent corner of each image.
    for (const Pixel p : {Pixel{32, 15, 5, kBlack}, Pixel{32, 5, 3, kWhite}, Pixel{32, 0, 0, 0},
                          Pixel{16, 8, 3, kBlack}, Pixel{16, 3, 2, kWhite}, Pixel{16, 0, 0, 0}}) {
        const auto image = images.find({p.size, p.size});
        ASSERT_NE(image, images.end()) << "no " << p.size << "x" << p.size << " image";
        const unsigned long argb = image->second[static_cast<std::size_t>(p.y * p.size + p.x)];
        EXPECT_EQ(p.argb == 0 ? argb >> 24 : argb, p.argb)
            << p.size << "x" << p.size << " at " << p.x << "," << p.y;
    }
}

struct SizeAttempt {
    const char* name;
    std::vector<std::string> xdotool; // "%w" is the window, "%x" "%y" a point on its title bar
};

void PrintTo(const SizeAttempt& attempt, std::ostream* out) {
    *out << attempt.name;
}

class SizeAttempts : public SolvaretOnDesktop, public ::testing::WithParamInterface<SizeAttempt> {};

TEST_P(SizeAttempts, LeaveTheOuterSizeAt140By200) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(SettledOuterSize(), (std::pair{kOuterWidth, kOuterHeight})) << window->Describe();
    ASSERT_EQ(OuterSizeOver(500ms), (std::pair{kOuterWidth, kOuterHeight}));
    const Geometry g = window->GetGeometry();
    const FrameExtents e = window->Extents().value_or(FrameExtents{});
    std::vector<std::string> args = GetParam().xdotool;
    for (std::string& arg : args) {
        if (arg == "%x")
            arg = std::to_string(g.x + g.width / 2);
        else if (arg == "%y")
            arg = std::to_string(g.y - e.top / 2);
    }
    const RunResult done = window->Xdotool(args);
    ASSERT_TRUE(done.Succeeded()) << DescribeStatus(done.status);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(OuterSizeOver(1s), (std::pair{kOuterWidth, kOuterHeight})) << window->Describe();
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(
    ResizeAndMaximize, SizeAttempts,
    ::testing::Values(SizeAttempt{"Larger", {"windowsize", "%w", "300", "400"}},
                      SizeAttempt{"Smaller", {"windowsize", "%w", "60", "60"}},
                      SizeAttempt{"TitleBarDoubleClick",
                                  {"mousemove", "--sync", "%x", "%y", "click", "--repeat", "2",
                                   "--delay", "80", "1"}}),
    [](const ::testing::TestParamInfo<SizeAttempt>& info) { return info.param.name; });

TEST_F(SolvaretOnDesktop, FirstRepaintShowsStaffTicksNoteOneAndLabel) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto [shot, o] = WaitForStaff();
    const auto dark = [&](int x, int y) { return DarkInView(shot, o, x, y); };
    const auto darkRun = [&](int y, int from, int to) {
        for (int x = from; x <= to; ++x)
            if (!dark(x, y))
                return false;
        return true;
    };
    const auto lightRun = [&](int y, int from, int to) {
        for (int x = from; x <= to; ++x)
            if (dark(x, y))
                return false;
        return true;
    };
    SCOPED_TRACE(::testing::Message() << "view origin in the client area at " << o.x << "," << o.y
                                      << " of " << shot.width << "x" << shot.height);
    // The ten staff lines, columns 10..119, and nothing just outside them.
    for (int k = 0; k <= 10; ++k) {
        if (k == 5)
            continue;
        const int y = 20 + 8 * k;
        EXPECT_TRUE(darkRun(y, 10, 119)) << "staff line at row " << y;
        EXPECT_FALSE(dark(9, y) || dark(120, y)) << "staff line at row " << y << " too long";
    }
    // Middle C: only the tick, no long line.
    EXPECT_TRUE(darkRun(60, 30, 59));
    EXPECT_TRUE(lightRun(60, 10, 29) && lightRun(60, 60, 119)) << "a long line at row 60";
    // The ledger ticks above and below the staves, columns 30..59.
    for (int y : {4, 12, 108, 116}) {
        EXPECT_TRUE(darkRun(y, 30, 59) && !dark(29, y) && !dark(60, y)) << "tick at row " << y;
    }
    // Note 1 (y = 4): notehead rows 1..7 over columns 40..49; the stem, column 48, cut off at
    // the top edge; nothing below the notehead down to the next tick.
    for (int y = 1; y <= 7; ++y) {
        bool head = false;
        for (int x = 40; x <= 49; ++x)
            head |= dark(x, y);
        EXPECT_TRUE(head) << "notehead row " << y;
        if (y != 4) {
            EXPECT_FALSE(dark(39, y) || dark(50, y)) << "notehead too wide at row " << y;
        }
    }
    EXPECT_TRUE(darkRun(3, 42, 47)) << "notehead not filled";
    EXPECT_TRUE(dark(48, 0)) << "no stem at the top edge";
    EXPECT_TRUE(lightRun(0, 30, 47) && lightRun(0, 49, 60)) << "row 0: only the stem";
    EXPECT_TRUE(lightRun(8, 0, shot.width - o.x - 1)) << "something below the notehead";
    EXPECT_EQ(NoteShown(shot, o).value_or(0), 1);
    // The label "6C　ド" under the staves.
    EXPECT_TRUE(LabelShown(shot, o)) << "no label";
    if (::testing::Test::HasFailure())
        Keep(shot, "first-repaint");
}

TEST_F(SolvaretOnDesktop, SoundReachesTheSinkSoonAfterStart) {
    const std::size_t before = desktop.RecordedCount();
    ASSERT_NO_FATAL_FAILURE(Start());
    const int peak = PeakSince(before, startedAt + 8s);
    EXPECT_GE(peak, 1000) << "the sink's monitor stayed silent (peak " << peak << ")\n"
                          << SolvaretLog(desktop);
}

// Installed into a prefix and started elsewhere, the program finds its samples in the
// installed data folder: it sounds, and no message box reports a sample that did not load.
TEST_F(SolvaretOnDesktop, InstalledProgramFindsItsSamplesFromAnyFolder) {
    const std::filesystem::path prefix = desktop.Dir() / "prefix";
    const RunResult installed =
        desktop.Run({"cmake", "--install", BuildDir(), "--prefix", prefix.string()}, 60s);
    ASSERT_TRUE(installed.Succeeded()) << installed.output;
    const std::size_t before = desktop.RecordedCount();
    ASSERT_NO_FATAL_FAILURE(Start({}, {.program = (prefix / "bin" / "solvaret").string(),
                                       .cwd = desktop.Dir().string(),
                                       .args = {}}));
    EXPECT_FALSE(std::filesystem::exists(desktop.Dir() / "Data"));
    const int peak = PeakSince(before, startedAt + 8s);
    EXPECT_GE(peak, 1000) << "silent (peak " << peak << ")\n" << SolvaretLog(desktop);
    const RunResult windows =
        desktop.Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(app.Pid())});
    EXPECT_EQ(windows.output, window->Id() + "\n") << "more windows than the main one";
}

TEST_F(SolvaretOnDesktop, AltF4EndsTheProgramWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    WaitForStaff();
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    ASSERT_TRUE(window->Xdotool({"key", "alt+F4"}).Succeeded());
    std::optional<int> status = app.Wait(5s);
    if (!status) {
        // On a very busy machine the window manager can miss a synthetic key press: once more.
        window->Xdotool({"windowactivate", "--sync", "%w"});
        window->Xdotool({"key", "alt+F4"});
        status = app.Wait(10s);
    }
    ASSERT_TRUE(status) << "still running 15 s after Alt+F4, pressed twice\n"
                        << SolvaretLog(desktop);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status) << "\n"
                                                                 << SolvaretLog(desktop);
}

// With a stored pause, each new note stands alone on the staff for the pause before its
// label follows.
TEST_F(SolvaretOnDesktop, PauseShowsTheNoteBeforeItsLabel) {
    constexpr auto kPause = 1500ms;
    ASSERT_NO_FATAL_FAILURE(Start({.interval = 4000, .sinterval = 1500}));
    // One screenshot: when its capture began and ended, and what it showed.
    struct Seen {
        std::chrono::steady_clock::time_point start, end;
        std::optional<int> note;
        bool label;
    };
    std::optional<Seen> labelled, pauseStart, lastWithout, answered;
    Image pausePicture;
    const auto until = std::chrono::steady_clock::now() + 16s;
    while (!answered && std::chrono::steady_clock::now() < until) {
        const auto start = std::chrono::steady_clock::now();
        const Image shot = window->Capture();
        const auto origin = FindViewOrigin(shot);
        if (!origin)
            continue; // the background, just erased
        const Seen now{start, std::chrono::steady_clock::now(), NoteShown(shot, *origin),
                       LabelShown(shot, *origin)};
        if (now.label && !pauseStart) {
            labelled = now;
        } else if (labelled && !now.label && now.note && !pauseStart) {
            pauseStart = lastWithout = now;
            pausePicture = shot;
        } else if (pauseStart && !now.label) {
            lastWithout = now;
        } else if (pauseStart && now.label) {
            answered = now;
        }
    }
    ASSERT_TRUE(labelled) << "the first note's label never appeared";
    ASSERT_TRUE(pauseStart) << "no picture showed a new note without its label";
    ASSERT_TRUE(answered) << "the label did not follow the paused note";
    EXPECT_EQ(answered->note, pauseStart->note) << "the label came with another note";
    ASSERT_TRUE(pauseStart->note);
    EXPECT_GE(*pauseStart->note, 1);
    EXPECT_LE(*pauseStart->note, 19) << "upper-staff mode allows notes 1 to 19 only";
    // How long the label stayed away, bracketed by the screenshots, however slowly they
    // came: at least from the end of the first capture without it to the start of the
    // last one, at most from the start of the capture with the old label to the end of the
    // one with the new label.
    const auto atLeast = lastWithout->start - pauseStart->end;
    const auto atMost = answered->end - labelled->start;
    EXPECT_GE(atMost, kPause - 200ms) << "the label came before the pause ended";
    EXPECT_LE(atLeast, kPause + 1000ms) << "the label stayed away well beyond the pause";
    if (::testing::Test::HasFailure())
        Keep(pausePicture, "pause");
}

} // namespace
} // namespace e2e
