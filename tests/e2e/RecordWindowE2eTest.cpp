// The record window in the real program on a real X server with openbox: opened from the menu
// (ファイル ▸ 練習の記録) with a made-up record in the session's data folder, it lies clear of the
// drill window, which stays on top of it, and on the screen, and shows the staff with its
// coloured noteheads and the plot with its green and blue lines.
#include "DesktopSession.h"
#include "Solvaret.h"
#include "XWindow.h"

#include "practice/Record.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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
    MakeRecord(desktop);
    if (HasFatalFailure()) {
        return;
    }
    Process app;
    std::optional<XWindow> drill;
    const std::string failure = StartToMainWindow(desktop, {.interval = 60000}, app, drill);
    ASSERT_TRUE(drill) << failure;
    ASSERT_TRUE(drill->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    ASSERT_TRUE(drill->Xdotool({"key", "alt+f", "r"}).Succeeded());
    const std::optional<XWindow> record = XWindow::WaitForCaptioned(
        desktop, app.Pid(), reinterpret_cast<const char*>(u8"練習の記録"), 15s);
    ASSERT_TRUE(record) << "no record window\n" << SolvaretLog(desktop);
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

} // namespace
} // namespace e2e
