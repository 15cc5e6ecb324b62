// The real program with a sound server that hangs (SIGSTOP), on ALSA as Debian configures it
// (its default device is that server while the server runs). Stopped before the program starts:
// the drill is drawn within 3 s of the start all the same, and sound comes
// once the server goes on and the messages are answered. Stopped while the program plays: the
// drill goes on, silent and without a message, and sound returns about one note after the server
// goes on.
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "ProbedLaunch.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kInterval = 1500; // a note of 1 s, then silence until the next
constexpr int kLoud = 1000, kQuiet = 30;
constexpr std::size_t kRate = e2e::DesktopSession::kSampleRate;

// The program's message boxes that show (captioned with the application's name alone), the
// latest last.
std::vector<e2e::XWindow> Boxes(const e2e::DesktopSession& desktop, const e2e::Process& app) {
    const e2e::RunResult found =
        desktop.Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(app.Pid())});
    std::vector<e2e::XWindow> boxes;
    std::istringstream ids(found.output);
    for (std::string id; ids >> id;) {
        e2e::XWindow window(desktop, id);
        if (window.Utf8Property("_NET_WM_NAME") == "Solvaret")
            boxes.push_back(window);
    }
    return boxes;
}

// Moves the boxes off the main window, where they leave the drill to be seen, and where closing
// one exposes nothing of the view: the repaint that would follow plays at once, and while the
// samples are not loaded (box "1" is open) that play fails and shows "3" again.
void MoveAside(const std::vector<e2e::XWindow>& boxes) {
    for (const e2e::XWindow& box : boxes)
        box.Xdotool({"windowmove", "%w", "700", "500"});
}

// The box in front, that takes the keys: the one no other box is transient for. A box opened
// inside another one's modal loop stands over it ("3" over "1"), and the one behind cannot be
// activated until the front one is closed.
std::optional<e2e::XWindow> FrontBox(const std::vector<e2e::XWindow>& boxes) {
    std::set<std::string> behind;
    for (const e2e::XWindow& box : boxes)
        if (const std::optional<std::string> owner = box.TransientFor())
            behind.insert(*owner);
    for (const e2e::XWindow& box : boxes)
        if (!behind.count(box.Id()))
            return box;
    return std::nullopt;
}

// Whether a picture of the client area shows the drill: the staff and a note.
bool DrillShown(const e2e::Image& shot) {
    const std::optional<e2e::Point> origin = e2e::FindViewOrigin(shot);
    return origin && e2e::NoteShown(shot, *origin);
}

// The first sound in the recording from sample `from` on that starts out of silence (20 ms
// below kQuiet, or the start of the recording when it starts quiet), as its sample number.
std::optional<std::size_t> SoundFromSilence(const e2e::DesktopSession& desktop, std::size_t from,
                                            bool startsQuiet) {
    const std::vector<std::int16_t> x = desktop.RecordedSamples(from);
    bool armed = startsQuiet;
    std::size_t still = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int level = std::abs(int(x[i]));
        still = level < kQuiet ? still + 1 : 0;
        armed = armed || still >= kRate / 50;
        if (armed && level >= kLoud)
            return from + i;
    }
    return std::nullopt;
}

// When the program made the calls of one name in the probe's log ("open", "play"), in order.
std::vector<Clock::time_point> ProbeMoments(const std::filesystem::path& log,
                                            const std::string& name) {
    std::vector<Clock::time_point> moments;
    std::ifstream in(log);
    std::string event, rest;
    long long ns = 0;
    while (in >> event >> ns && std::getline(in, rest))
        if (event == name)
            moments.push_back(Clock::time_point(std::chrono::nanoseconds(ns)));
    return moments;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(FrozenSoundServer, StoppedBeforeTheStartTheDrillIsDrawnAndSoundsOnceItGoesOn) {
    e2e::DesktopSession desktop;
    e2e::WriteSettings(desktop, {.interval = kInterval});
    desktop.StopSoundServer();
    const std::filesystem::path log = desktop.Dir() / "probe.log";
    const auto start = Clock::now();
    e2e::Process app = e2e::StartSolvaret(desktop, reliability::ProbedLaunch(log));
    std::string failure;
    const std::optional<e2e::XWindow> window = e2e::WaitForMainWindow(desktop, app, failure);
    ASSERT_TRUE(window) << failure;

    // The open's messages ("1", then "3" for the play) open over the window.
    std::optional<Clock::duration> drawn;
    e2e::Image shot;
    while (!drawn && Clock::now() - start < 10s) {
        MoveAside(Boxes(desktop, app));
        shot = window->Capture();
        if (DrillShown(shot))
            drawn = Clock::now() - start;
        else
            std::this_thread::sleep_for(100ms);
    }
    if (!drawn)
        e2e::KeepPictures(desktop, {shot});
    ASSERT_TRUE(drawn) << "no drill in the window 10 s after the start\n"
                       << e2e::SolvaretLog(desktop);
    RecordProperty("seconds_to_drill", std::to_string(Seconds(*drawn)));
    // How long the learner waited for the drill: from the start to the first repaint, which plays
    // once it has drawn the staff and the note (the probe's clock is the test's), without the
    // screenshots' own time, which grows with the machine's load. From the open on, the part the
    // stopped server held it back, for information.
    const std::vector<Clock::time_point> opens = ProbeMoments(log, "open");
    const std::vector<Clock::time_point> plays = ProbeMoments(log, "play");
    ASSERT_FALSE(opens.empty()) << "the probe saw no open";
    const auto repaint = std::find_if(plays.begin(), plays.end(),
                                      [&](Clock::time_point at) { return at >= opens.front(); });
    ASSERT_NE(repaint, plays.end()) << "the probe saw no play after the open";
    const Clock::duration waited = *repaint - start;
    RecordProperty("seconds_start_to_drill", std::to_string(Seconds(waited)));
    RecordProperty("seconds_open_to_drill", std::to_string(Seconds(*repaint - opens.front())));
    EXPECT_LE(waited, 3s) << "the drill was drawn only " << Seconds(waited)
                          << " s after the start (" << Seconds(*repaint - opens.front())
                          << " s after the program opened its sound)";

    const std::size_t from = desktop.RecordedCount();
    desktop.ContinueSoundServer();
    const auto continued = Clock::now();
    std::optional<std::size_t> sound;
    // The boxes are answered one at a time, the front one first, until none is left: the
    // samples load once "1" is closed, and a tick's play before that shows "3" over it again.
    std::vector<e2e::XWindow> boxes;
    std::ostringstream answered;
    while (!sound && Clock::now() - continued < 10s) {
        boxes = Boxes(desktop, app);
        MoveAside(boxes);
        if (const std::optional<e2e::XWindow> front = FrontBox(boxes)) {
            const bool pressed = front->PressKey("Return", 2s);
            answered << " " << front->Id() << (pressed ? "" : " (not activated)");
        } else {
            std::this_thread::sleep_for(100ms);
        }
        sound = SoundFromSilence(desktop, from, true);
    }
    EXPECT_TRUE(sound) << "no sound 10 s after the server went on; " << boxes.size()
                       << " message boxes still open; Return pressed in:" << answered.str() << "\n"
                       << e2e::SolvaretLog(desktop);
    EXPECT_TRUE(app.Running()) << e2e::SolvaretLog(desktop);
}

TEST(FrozenSoundServer, StoppedWhileItPlaysTheDrillGoesOnSilentAndSoundReturnsAfterANote) {
    e2e::DesktopSession desktop;
    e2e::Process app;
    std::optional<e2e::XWindow> window;
    const std::string failure =
        e2e::StartToMainWindow(desktop, {.interval = kInterval}, app, window);
    ASSERT_TRUE(window) << failure;
    std::optional<std::size_t> before;
    for (const auto until = Clock::now() + 10s; !before && Clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
        before = SoundFromSilence(desktop, 0, true);
    }
    ASSERT_TRUE(before) << "no sound before the stop\n" << e2e::SolvaretLog(desktop);

    desktop.StopSoundServer();
    // Three notes' time: every picture shows the drill, the notes change, and nothing reports
    // a failed play.
    std::set<int> notes;
    int withoutDrill = 0;
    std::vector<e2e::Image> missing;
    for (const auto until = Clock::now() + 3 * std::chrono::milliseconds(kInterval);
         Clock::now() < until;) {
        const e2e::Image shot = window->Capture();
        if (const auto origin = e2e::FindViewOrigin(shot); origin && e2e::NoteShown(shot, *origin))
            notes.insert(*e2e::NoteShown(shot, *origin));
        else
            missing.push_back(shot);
        EXPECT_TRUE(Boxes(desktop, app).empty()) << "a message while the server is stopped";
        std::this_thread::sleep_for(200ms);
    }
    withoutDrill = int(missing.size());
    if (!missing.empty())
        e2e::KeepPictures(desktop, missing);
    EXPECT_EQ(withoutDrill, 0) << "pictures without the drill while the server is stopped";
    EXPECT_GE(notes.size(), 2u) << "the drill stood still while the server is stopped";

    const std::size_t from = desktop.RecordedCount();
    desktop.ContinueSoundServer();
    const auto continued = Clock::now();
    // What the server held when it stopped comes out first: the sound looked for starts after
    // it, out of silence.
    std::optional<std::size_t> sound;
    while (!sound && Clock::now() - continued < 8s) {
        std::this_thread::sleep_for(50ms);
        sound = SoundFromSilence(desktop, from + kRate / 4, false);
    }
    ASSERT_TRUE(sound) << "no sound 8 s after the server went on\n" << e2e::SolvaretLog(desktop);
    const Clock::duration back = Clock::now() - continued;
    RecordProperty("seconds_to_sound", std::to_string(Seconds(back)));
    EXPECT_LT(back, std::chrono::milliseconds(kInterval) + 1s)
        << "sound came back only " << Seconds(back) << " s after the server went on";
    EXPECT_TRUE(app.Running()) << e2e::SolvaretLog(desktop);
}

} // namespace
