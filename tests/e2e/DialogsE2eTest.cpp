// The real program's message boxes and Options dialog on a real X server with a window
// manager: where a box opens, and what of the dialog's check boxes shows.
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace e2e {
namespace {

// The centre of a window's outer frame on screen.
std::pair<int, int> OuterCentre(const XWindow& window) {
    const Geometry g = window.GetGeometry();
    const FrameExtents e = window.Extents().value_or(FrameExtents{});
    return {g.x - e.left + (g.width + e.left + e.right) / 2,
            g.y - e.top + (g.height + e.top + e.bottom) / 2};
}

int Distance(std::pair<int, int> a, std::pair<int, int> b) {
    return std::abs(a.first - b.first) + std::abs(a.second - b.second);
}

class DialogsOnDesktop : public ::testing::Test {
protected:
    void TearDown() override {
        if (app.Running())
            app.Stop();
    }
    DesktopSession desktop;
    Process app;
};

// Without a sound library the first activation shows "1" while the main window is still
// being placed by the window manager: the box must open over the window all the same.
TEST_F(DialogsOnDesktop, SetUpMessageOpensCentredOverTheMainWindow) {
    WriteSettings(desktop, {});
    app = StartSolvaret(desktop, {.env = {{"SOLVARET_SOUNDFONT", "/nonexistent.sf2"}}});
    const std::optional<XWindow> box =
        XWindow::WaitForCaptioned(desktop, app.Pid(), "Solvaret", 20s);
    ASSERT_TRUE(box) << "no message box\n" << SolvaretLog(desktop);
    const std::optional<XWindow> main =
        XWindow::WaitForCaptioned(desktop, app.Pid(), "読む - Solvaret", 10s);
    ASSERT_TRUE(main);
    // Both settle within moments of mapping.
    int distance = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    do {
        std::this_thread::sleep_for(200ms);
        distance = Distance(OuterCentre(*box), OuterCentre(*main));
    } while (distance > 4 && std::chrono::steady_clock::now() < until);
    EXPECT_LE(distance, 4) << "box:\n" << box->Describe() << "main window:\n" << main->Describe();
}

// Part of an outline: clearly darker than the dialog's background.
bool Edge(const Image& shot, int x, int y, int background) {
    return shot.Luma(x, y) < background - 30;
}

TEST_F(DialogsOnDesktop, OptionsCheckBoxesShowTheirWholeIndicator) {
    WriteSettings(desktop, {});
    app = StartSolvaret(desktop);
    const std::optional<XWindow> main =
        XWindow::WaitForCaptioned(desktop, app.Pid(), "読む - Solvaret", 20s);
    ASSERT_TRUE(main) << SolvaretLog(desktop);
    std::this_thread::sleep_for(500ms);
    const std::optional<XWindow> dialog = OpenOptions(desktop, app, *main);
    ASSERT_TRUE(dialog) << "the Options dialog did not open\n" << SolvaretLog(desktop);
    std::this_thread::sleep_for(500ms);
    const Image shot = dialog->Capture();
    const int background = shot.Luma(1, 1);
    // Each check box's indicator: a square outline at the left; walk down its left edge, then
    // check the top and bottom rows and the right edge over the same span.
    int found = 0;
    for (int y = 0; y < shot.height / 2 && found < 3;) {
        int left = -1;
        for (int x = 0; x < 30 && left < 0; ++x)
            if (Edge(shot, x, y, background) && Edge(shot, x, y + 6, background))
                left = x;
        if (left < 0) {
            ++y;
            continue;
        }
        int top = y, bottom = y;
        while (Edge(shot, left, bottom + 1, background))
            ++bottom;
        const int side = bottom - top + 1;
        SCOPED_TRACE(::testing::Message() << "indicator " << found + 1 << " at " << left << ","
                                          << top << ", left edge " << side << " px");
        EXPECT_GE(side, 12) << "indicator cut short";
        const int right = left + side - 1;
        int topRow = 0, bottomRow = 0, rightColumn = 0;
        for (int x = left + 1; x < right; ++x) {
            topRow += Edge(shot, x, top, background);
            bottomRow += Edge(shot, x, bottom, background);
        }
        for (int row = top + 1; row < bottom; ++row)
            rightColumn += Edge(shot, right, row, background);
        EXPECT_EQ(topRow, side - 2) << "top edge";
        EXPECT_EQ(bottomRow, side - 2) << "bottom edge";
        EXPECT_EQ(rightColumn, side - 2) << "right edge";
        ++found;
        y = bottom + 2;
    }
    EXPECT_EQ(found, 3) << "three check boxes";
    if (::testing::Test::HasFailure())
        KeepPictures(desktop, {shot});
}

} // namespace
} // namespace e2e
