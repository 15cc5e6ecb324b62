// A drop-down menu of the menu bar, opened over the view and closed again, on a real X server
// with a window manager and no compositor: the X server exposes what the menu covered, yet the
// view keeps its picture (note and label) and does not sound its note again, as on Windows,
// where a menu puts back the pixels under it. A box opened from a menu still repaints the view
// when it closes.
#include "DrillPicture.h"
#include "Recording.h"
#include "Solvaret.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

class MenuOnDesktop : public ::testing::Test {
protected:
    void TearDown() override {
        if (app.Running())
            app.Stop();
        if (HasFailure())
            KeepPictures(desktop, pictures);
    }

    void Start(const DrillSettings& settings) {
        const std::string failure = StartToMainWindow(desktop, settings, app, window);
        ASSERT_TRUE(window) << failure;
        const auto until = Clock::now() + 15s;
        while (!NoteOneWithLabel() && Clock::now() < until)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(NoteOneWithLabel()) << "the first note and label did not appear";
        ASSERT_TRUE(WaitForQuiet(desktop)) << "the first note did not die away";
        ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    }

    // The visible windows of the program other than its main window.
    std::vector<std::string> OtherWindows() const {
        const RunResult found =
            desktop.Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(app.Pid())});
        std::vector<std::string> others;
        std::istringstream ids(found.output);
        for (std::string id; ids >> id;)
            if (id != window->Id())
                others.push_back(id);
        return others;
    }

    bool WaitForOtherWindows(bool some, std::chrono::milliseconds timeout = 10s) const {
        const auto until = Clock::now() + timeout;
        while (OtherWindows().empty() == some) {
            if (Clock::now() >= until)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // Whether the client area shows the staff with note 1 and its label.
    bool NoteOneWithLabel() {
        pictures.push_back(window->Capture());
        const Image& shot = pictures.back();
        const auto origin = FindViewOrigin(shot);
        return origin && NoteShown(shot, *origin) == 1 && LabelShown(shot, *origin);
    }

    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    std::vector<Image> pictures; // kept after a failure
};

// A pause of 1.5 s and no tick: a repaint would show note 1 alone for the pause and sound it
// after, so the view must show note 1 with its label all along and stay silent.
TEST_F(MenuOnDesktop, FileMenuClosedOverTheViewKeepsItsPictureAndSoundsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start({.interval = 60000, .sinterval = 1500}));
    ASSERT_TRUE(window->Xdotool({"key", "alt+f"}).Succeeded());
    ASSERT_TRUE(WaitForOtherWindows(true)) << "the File menu did not open";
    std::this_thread::sleep_for(300ms);
    ASSERT_FALSE(NoteOneWithLabel()) << "the menu does not cover the view";

    const std::size_t closed = desktop.RecordedCount();
    ASSERT_TRUE(window->Xdotool({"key", "Escape"}).Succeeded());
    ASSERT_TRUE(WaitForOtherWindows(false)) << "the File menu did not close";
    // Through more than the pause a repaint would wait.
    const auto watchUntil = Clock::now() + 2500ms;
    int looks = 0;
    while (Clock::now() < watchUntil) {
        EXPECT_TRUE(NoteOneWithLabel()) << "picture " << looks << " after the menu closed";
        ++looks;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(OnsetAfter(desktop, closed, Clock::now() + 1s))
        << "the note sounded again after the menu closed";
    EXPECT_GT(looks, 0);
}

// No pause: Help > About closes its menu over the view and opens the box; the view sounds its
// note once, when the box closes, and not when the menu closed.
TEST_F(MenuOnDesktop, AboutFromTheHelpMenuSoundsTheNoteOnlyWhenTheBoxCloses) {
    ASSERT_NO_FATAL_FAILURE(Start({.interval = 60000}));
    const std::size_t chosen = desktop.RecordedCount();
    ASSERT_TRUE(window->Xdotool({"key", "alt+h", "a"}).Succeeded());
    const std::optional<XWindow> box =
        XWindow::WaitForCaptioned(desktop, app.Pid(), kAboutCaption, 10s);
    ASSERT_TRUE(box) << "no About box";
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(OnsetAfter(desktop, chosen, Clock::now() + 1s))
        << "the note sounded when the menu closed\n"
        << SolvaretLog(desktop);
    const std::size_t closed = desktop.RecordedCount();
    ASSERT_TRUE(box->PressKey("Escape"));
    const auto onset = OnsetAfter(desktop, closed, Clock::now() + 5s);
    ASSERT_TRUE(onset) << "no sound after the box closed\n" << SolvaretLog(desktop);
    EXPECT_LE(*onset, 1500ms);
}

} // namespace
} // namespace e2e
