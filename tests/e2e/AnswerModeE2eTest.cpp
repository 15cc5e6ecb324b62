// Answer mode in the real program on a real X server: a note waits for its answer with no
// label, the window keeps painting while it waits, and a letter key typed into the window (as
// the window manager gives it the focus) brings the label with the line under it.
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace e2e {
namespace {

// The letter keys of note numbers 1..29 (C6 down to C2).
char LetterOfNote(int note) {
    return "cbagfed"[(note - 1) % 7];
}

// The dark pixels of the view's rows from y0 to y1 (the label's second line: 142..).
bool DarkRows(const Image& shot, Point origin, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = 20; x < 120; ++x) {
            if (DarkInView(shot, origin, x, y)) {
                return true;
            }
        }
    }
    return false;
}

TEST(AnswerModeE2e, ANoteWaitsWithoutItsLabelAndALetterKeyBringsItWithTheLineUnderIt) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(
        desktop, {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 4000, .answerMode = 1},
        app, window);
    ASSERT_TRUE(window) << failure;
    window->Xdotool({"windowactivate", "--sync", "%w"});
    // The first tick comes after 4 s: then the note waits (3.5 s) with no label.
    std::optional<int> note;
    Image shot;
    std::optional<Point> origin;
    const auto until = std::chrono::steady_clock::now() + 12s;
    while (std::chrono::steady_clock::now() < until) {
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        if (origin && !LabelShown(shot, *origin) && NoteShown(shot, *origin)) {
            note = NoteShown(shot, *origin);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(note) << "no note waited for its answer\n" << SolvaretLog(desktop);
    ASSERT_TRUE(window->PressKey(std::string(1, LetterOfNote(*note))));
    bool answered = false;
    for (int i = 0; i < 40 && !answered; ++i) {
        std::this_thread::sleep_for(25ms);
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        answered = origin && LabelShown(shot, *origin) && DarkRows(shot, *origin, 142, 160);
    }
    EXPECT_TRUE(answered) << "no label with its second line after the right letter\n"
                          << window->Describe() << SolvaretLog(desktop);
    EXPECT_TRUE(
        std::filesystem::exists(desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite"))
        << "the record in the session's data folder";
}

} // namespace
} // namespace e2e
