// The record window in the real program on a real X server with openbox: opened from the menu
// (ファイル ▸ 練習の記録) with a made-up record in the session's data folder, it lies clear of the
// drill window, which stays on top of it, and on the screen, and shows the staff with its
// coloured noteheads and the plot with its green and blue lines. On a laptop's screen of
// 1366 x 768 with a panel, shorter than the window's content, it lies above the panel, its
// content scrolls, and its export button works; a panel that appears while it is open shrinks
// it, and it grows back when the panel goes.
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "PanelWindow.h"
#include "Solvaret.h"
#include "XWindow.h"

#include "practice/Record.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A record of the last hour: every note shown four times, the high ones mostly right.
void MakeRecord(const DesktopSession& desktop) {
    int argc = 1;
    char name[] = "record-window-e2e";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    const std::filesystem::path dir = desktop.Dir() / "home" / "data" / "Solvaret";
    std::filesystem::create_directories(dir);
    practice::Record record;
    ASSERT_TRUE(record.Open(QString::fromStdString((dir / "record.sqlite").string())))
        << record.Error().toStdString();
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int n = 0;
    for (int round = 0; round < 4; ++round) {
        for (int note = 1; note <= 29; ++note, ++n) {
            practice::RecordRow row;
            row.timeUtc = start.addSecs(10 * n);
            row.note = note;
            row.range = 29;
            row.input = QStringLiteral("letter");
            row.right = note < 15 ? round != 0 : round == 0;
            row.answer = QStringLiteral("C");
            row.ms = 600 + 40 * note;
            ASSERT_EQ(record.Add(row), practice::Record::Added::Written)
                << record.Error().toStdString();
        }
    }
}

// The record made, the program started, and its record window opened from the menu
// (ファイル ▸ 練習の記録).
void OpenRecordWindow(const DesktopSession& desktop, Process& app, std::optional<XWindow>& drill,
                      std::optional<XWindow>& record) {
    MakeRecord(desktop);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const std::string failure = StartToMainWindow(desktop, {.interval = 60000}, app, drill);
    ASSERT_TRUE(drill) << failure;
    ASSERT_TRUE(drill->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    ASSERT_TRUE(drill->Xdotool({"key", "alt+f", "r"}).Succeeded());
    const std::optional<XWindow> found = XWindow::WaitForCaptioned(
        desktop, app.Pid(), reinterpret_cast<const char*>(u8"練習の記録"), 15s);
    ASSERT_TRUE(found) << "no record window\n" << SolvaretLog(desktop);
    record.emplace(*found);
}

struct Rect {
    int x, y, width, height;
    bool Intersects(const Rect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// The window's frame on the screen: its client area and the frame round it.
Rect Outer(const XWindow& window) {
    const Geometry client = window.GetGeometry();
    const FrameExtents frame = window.Extents().value_or(FrameExtents{});
    return {client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
            client.height + frame.top + frame.bottom};
}

std::string Describe(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
           "+" + std::to_string(r.y);
}

// What of the record window a picture shows.
struct Seen {
    int staffLines = 0; // rows dark across most of the width
    int green = 0, red = 0, blue = 0;
};

Seen Look(const Image& shot) {
    Seen seen;
    for (int y = 0; y < shot.height; ++y) {
        int dark = 0;
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = &shot.rgb[3 * (std::size_t(y) * shot.width + x)];
            dark += shot.Dark(x, y) ? 1 : 0;
            seen.green += p[1] > 150 && p[0] < 110 && p[2] < 110 ? 1 : 0;
            seen.red += p[0] > 150 && p[1] < 90 && p[2] < 90 ? 1 : 0;
            seen.blue += p[2] > 150 && p[0] < 90 && p[1] < 140 ? 1 : 0;
        }
        seen.staffLines += dark > shot.width * 6 / 10 ? 1 : 0;
    }
    return seen;
}

TEST(RecordWindowE2e, OpensFromTheMenuClearOfTheDrillWindowAndShowsTheStaffAndThePlot) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> drill, record;
    OpenRecordWindow(desktop, app, drill, record);
    if (HasFatalFailure()) {
        return;
    }
    // Its picture: staff lines, green and red noteheads, the green and blue lines of the plot.
    std::vector<Image> pictures;
    Seen seen;
    const auto until = Clock::now() + 10s;
    do {
        std::this_thread::sleep_for(200ms);
        pictures.assign(1, record->Capture());
        seen = Look(pictures[0]);
    } while ((seen.staffLines < 10 || seen.green < 300 || seen.red < 50 || seen.blue < 100) &&
             Clock::now() < until);
    EXPECT_GE(seen.staffLines, 10) << "the staff";
    EXPECT_GE(seen.red, 50) << "red noteheads";
    EXPECT_GE(seen.green, 300) << "green noteheads and the share's line";
    EXPECT_GE(seen.blue, 100) << "the median's line";
    // Its frame clear of the drill window's, and on the screen.
    Rect outer{};
    const auto framed = Clock::now() + 5s;
    while (!record->Extents() && Clock::now() < framed) {
        std::this_thread::sleep_for(50ms);
    }
    outer = Outer(*record);
    const Rect drillOuter = Outer(*drill);
    EXPECT_FALSE(outer.Intersects(drillOuter))
        << "record " << Describe(outer) << ", drill " << Describe(drillOuter) << "\n"
        << record->Describe() << drill->Describe();
    EXPECT_GE(outer.x, 0);
    EXPECT_GE(outer.y, 0);
    EXPECT_LE(outer.x + outer.width, 1024) << Describe(outer);
    EXPECT_LE(outer.y + outer.height, 768) << Describe(outer);
    if (HasFailure()) {
        KeepPictures(desktop, pictures);
    }
    app.Stop();
}

// The outer frame once the window manager has framed the window and the program has placed it
// again: the same over half a second.
Rect SettledOuter(const XWindow& window) {
    Rect last{};
    int same = 0;
    const auto until = Clock::now() + 5s;
    while (same < 5 && Clock::now() < until) {
        std::this_thread::sleep_for(100ms);
        const Rect now = Outer(window);
        same = window.Extents() && Describe(now) == Describe(last) ? same + 1 : 0;
        last = now;
    }
    return last;
}

// The export button's middle in a picture of the window: the control nearest the window's right
// margin, its right edge a grey border of a button's height with the window's background right of
// it (a scroll bar's arrows lie against the window's edge).
std::optional<Point> ExportButton(const Image& shot) {
    const auto grey = [&](int x, int y) {
        const int luma = shot.Luma(x, y);
        return luma > 140 && luma < 200;
    };
    const auto background = [&](int x, int y) {
        const int luma = shot.Luma(x, y);
        return shot.Contains(x, y) && luma > 233 && luma < 245;
    };
    for (int x = shot.width - 1; x >= std::max(shot.width - 60, 0); --x) {
        int run = 0;
        for (int y = 0; y < shot.height; ++y) {
            run = grey(x, y) ? run + 1 : 0;
            const int middle = y - run / 2;
            if (run >= 12 && run <= 40 && !grey(x, y + 1) && background(x + 3, middle) &&
                background(x + 6, middle)) {
                return Point{x - 40, middle};
            }
        }
    }
    return std::nullopt;
}

TEST(RecordWindowE2e, OnALaptopScreenWithAPanelItFitsAndItsExportButtonWorksAfterScrolling) {
    DesktopSession desktop({.screenWidth = 1366, .screenHeight = 768});
    const PanelWindow panel(desktop, 32);
    const WorkArea area = panel.Area();
    Process app;
    std::optional<XWindow> drill, record;
    OpenRecordWindow(desktop, app, drill, record);
    if (HasFatalFailure()) {
        return;
    }
    // The whole window above the panel, clear of the drill window.
    const Rect outer = SettledOuter(*record);
    EXPECT_GE(outer.x, area.x) << Describe(outer);
    EXPECT_GE(outer.y, area.y) << Describe(outer);
    EXPECT_LE(outer.x + outer.width, area.x + area.width) << Describe(outer);
    EXPECT_LE(outer.y + outer.height, area.y + area.height) << Describe(outer) << "\n"
                                                            << record->Describe();
    EXPECT_FALSE(outer.Intersects(Outer(*drill)));
    // The wheel over the scroll bar at the window's right edge brings the bottom of its content
    // into view: the export button moves up with it.
    std::vector<Image> pictures{record->Capture()};
    const std::optional<Point> before = ExportButton(pictures.back());
    const Geometry client = record->GetGeometry();
    ASSERT_TRUE(record->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    ASSERT_TRUE(record
                    ->Xdotool({"mousemove", "--window", "%w", std::to_string(client.width - 4),
                               std::to_string(client.height / 2), "click", "--repeat", "10",
                               "--delay", "30", "5"})
                    .Succeeded());
    std::optional<Point> after;
    const auto scrolled = Clock::now() + 5s;
    do {
        std::this_thread::sleep_for(100ms);
        pictures.push_back(record->Capture());
        after = ExportButton(pictures.back());
    } while ((!after || !before || after->y >= before->y) && Clock::now() < scrolled);
    ASSERT_TRUE(before && after) << "no export button in the window";
    EXPECT_LT(after->y, before->y) << "the content did not scroll";
    // A click on it opens the file dialog, and the CSV is written where it says.
    const std::filesystem::path file = desktop.Dir() / "record.csv";
    ASSERT_TRUE(record
                    ->Xdotool({"mousemove", "--window", "%w", std::to_string(after->x),
                               std::to_string(after->y), "click", "1"})
                    .Succeeded());
    const std::optional<XWindow> dialog = XWindow::WaitForCaptioned(
        desktop, app.Pid(), reinterpret_cast<const char*>(u8"CSVに書き出す..."), 10s);
    EXPECT_TRUE(dialog) << "no file dialog from the export button";
    if (dialog) {
        ASSERT_TRUE(dialog->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
        ASSERT_TRUE(dialog->Xdotool({"key", "ctrl+a"}).Succeeded());
        ASSERT_TRUE(dialog->Xdotool({"type", file.string()}).Succeeded());
        ASSERT_TRUE(dialog->Xdotool({"key", "Return"}).Succeeded());
        const auto written = Clock::now() + 10s;
        while (!std::filesystem::exists(file) && Clock::now() < written) {
            std::this_thread::sleep_for(50ms);
        }
        std::ifstream csv(file);
        std::string header;
        EXPECT_TRUE(std::getline(csv, header)) << "no CSV written";
        EXPECT_EQ(header.rfind("time,note,", 0), 0u) << header;
    }
    if (HasFailure()) {
        KeepPictures(desktop, pictures);
    }
    app.Stop();
}

// The outer frame once it has settled and met want, or as it is after a few seconds.
template <typename Want> Rect SettledOuterWhere(const XWindow& window, Want want) {
    const auto until = Clock::now() + 5s;
    Rect outer = SettledOuter(window);
    while (!want(outer) && Clock::now() < until) {
        outer = SettledOuter(window);
    }
    return outer;
}

TEST(RecordWindowE2e, APanelAppearingWhileItIsOpenShrinksItAndWhenItGoesTheWindowGrowsBack) {
    DesktopSession desktop({.screenWidth = 1366, .screenHeight = 768});
    Process app;
    std::optional<XWindow> drill, record;
    OpenRecordWindow(desktop, app, drill, record);
    if (HasFatalFailure()) {
        return;
    }
    const Rect before = SettledOuter(*record);
    auto panel = std::make_optional<PanelWindow>(desktop, 200);
    const WorkArea area = panel->Area();
    ASSERT_GT(before.y + before.height, area.y + area.height) << "this test's panel";
    // Above the panel, where it was across; its content scrolls.
    const Rect shrunk = SettledOuterWhere(
        *record, [&](const Rect& r) { return r.y + r.height <= area.y + area.height; });
    EXPECT_LE(shrunk.y + shrunk.height, area.y + area.height) << Describe(shrunk) << "\n"
                                                              << record->Describe();
    EXPECT_GE(shrunk.y, area.y) << Describe(shrunk);
    EXPECT_EQ(shrunk.x, before.x) << Describe(shrunk);
    EXPECT_EQ(shrunk.width, before.width) << Describe(shrunk);
    // The panel gone, the window has the height it had again.
    panel.reset();
    const Rect back =
        SettledOuterWhere(*record, [&](const Rect& r) { return r.height == before.height; });
    EXPECT_EQ(back.height, before.height) << Describe(back) << " after " << Describe(before);
    EXPECT_EQ(back.width, before.width) << Describe(back) << " after " << Describe(before);
    app.Stop();
}

} // namespace
} // namespace e2e
