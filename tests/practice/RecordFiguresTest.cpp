// The record window's figures without a window: sessions and days of the rows, absent rows left
// out, the round steps of the plot's axes, and where the window goes beside the drill window.
#include "MadeRows.h"

#include "practice/RecordFigures.h"
#include "practice/RecordPlace.h"

#include <gtest/gtest.h>

namespace practice_test {
namespace {

using practice::RecordRow;

TEST(RecordFigures, SessionsAndDaysGroupTheRowsAndLeaveAbsentOnesOut) {
    const QDateTime t0 = QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toUTC();
    practice::AnswerGroups groups;
    RecordRow absent = MadeRow(1, false, -1, t0.addSecs(60));
    absent.absent = true;
    EXPECT_TRUE(groups.Add(MadeRow(1, true, 900, t0)));
    EXPECT_FALSE(groups.Add(absent));
    EXPECT_TRUE(groups.Add(MadeRow(2, false, 1100, t0.addSecs(29 * 60)))); // under 30 min
    EXPECT_TRUE(groups.Add(MadeRow(3, true, 700, t0.addSecs(59 * 60))));   // 30 min after
    EXPECT_TRUE(groups.Add(MadeRow(4, true, -1, t0.addDays(1))));
    ASSERT_EQ(groups.Sessions().size(), 3u);
    EXPECT_EQ(groups.Sessions()[0].answers, 2);
    EXPECT_EQ(groups.Sessions()[0].right, 1);
    EXPECT_EQ(groups.Sessions()[0].MedianMs(), 1000.0);
    EXPECT_EQ(groups.Sessions()[1].answers, 1);
    EXPECT_FALSE(groups.Sessions()[2].MedianMs());
    ASSERT_EQ(groups.Days().size(), 2u);
    EXPECT_EQ(groups.Days().begin()->second.answers, 3);
    EXPECT_NEAR(groups.Days().begin()->second.Share(), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(groups.Days().begin()->first, QDate(2026, 3, 2));
}

TEST(RecordFigures, AxisStepsAreRound) {
    const std::vector<std::pair<double, double>> seconds = {
        {0.0, 0.5}, {1.2, 0.5}, {2.0, 0.5}, {2.1, 1.0}, {3.5, 1.0}, {5.5, 1.5}, {30.0, 7.5}};
    for (const auto& [longest, step] : seconds) {
        EXPECT_DOUBLE_EQ(practice::SecondsStep(longest), step) << longest;
        EXPECT_GE(4 * practice::SecondsStep(longest), longest);
    }
    const std::vector<std::pair<int, int>> days = {{7, 1},    {10, 1},   {30, 5},    {90, 10},
                                                   {101, 14}, {400, 60}, {3000, 365}};
    for (const auto& [span, step] : days) {
        EXPECT_EQ(practice::DaysPerTick(span), step) << span;
        EXPECT_LE((span + step - 1) / step, 10) << span;
    }
}

// Placement on a screen of the test's own: [0, 1920) x [0, 1080), a window of 800 x 600 at
// least 500 x 400.
struct PlaceCase {
    const char* what;
    std::optional<QPoint> stored;
    QRect drill;
    QRect expected;
};

TEST(RecordPlace, BesideTheDrillWindowOrAtTheKeptPlace) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(800, 600), minimum(500, 400);
    const std::vector<PlaceCase> cases = {
        {"right of it", std::nullopt, QRect(0, 0, 140, 200), QRect(148, 0, 800, 600)},
        {"left of it at the right edge", std::nullopt, QRect(1780, 100, 140, 200),
         QRect(972, 100, 800, 600)},
        {"level with it, kept on the screen", std::nullopt, QRect(100, 900, 140, 180),
         QRect(248, 480, 800, 600)},
        {"the kept place, clear of it", QPoint(600, 300), QRect(0, 0, 140, 200),
         QRect(600, 300, 800, 600)},
        {"the kept place under it: beside it", QPoint(50, 50), QRect(0, 0, 140, 200),
         QRect(148, 0, 800, 600)},
        {"the kept place off the screen", QPoint(2147483647, 2147483647), QRect(0, 0, 140, 200),
         QRect(1120, 480, 800, 600)},
        {"far off to the top left", QPoint(-2147483647, -2147483647), QRect(1780, 0, 140, 200),
         QRect(0, 0, 800, 600)},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(practice::PlaceRecordWindow(c.stored, size, minimum, c.drill, screen), c.expected)
            << c.what;
    }
    // A small screen with the drill window in the middle: below it, shrunk to the room there.
    const QRect small(0, 0, 1024, 768);
    const QRect drill(442, 0, 140, 200);
    const QRect below = practice::PlaceRecordWindow(std::nullopt, size, minimum, drill, small);
    EXPECT_EQ(below, QRect(224, 208, 800, 560));
    EXPECT_FALSE(below.intersects(drill));
}

// A screen shorter or narrower than the window's minimum, as a laptop's of 768 pixels with a
// panel: the window takes the room there is, all of it on the screen, and its content scrolls.
struct SmallScreenCase {
    const char* what;
    QRect screen;
    std::optional<QPoint> stored;
    QRect drill;
    QRect expected;
};

TEST(RecordPlace, OnAScreenSmallerThanItsMinimumTheWindowLiesWithinTheScreen) {
    const QSize size(800, 800), minimum(500, 780);
    const QRect laptop(0, 0, 1366, 736);    // a panel below
    const QRect topPanel(0, 32, 1366, 736); // a panel above
    const std::vector<SmallScreenCase> cases = {
        {"right of it, as tall as the screen", laptop, std::nullopt, QRect(0, 0, 140, 200),
         QRect(148, 0, 800, 736)},
        {"below a panel", topPanel, std::nullopt, QRect(0, 32, 140, 200), QRect(148, 32, 800, 736)},
        {"the kept place, moved up onto the screen", topPanel, QPoint(600, 300),
         QRect(0, 32, 140, 200), QRect(566, 32, 800, 736)},
        {"no side has its width: the roomier side", laptop, std::nullopt, QRect(613, 0, 140, 200),
         QRect(761, 0, 605, 736)},
        {"narrower than its minimum too", QRect(0, 0, 400, 600), std::nullopt,
         QRect(0, 0, 140, 200), QRect(0, 0, 400, 600)},
    };
    for (const SmallScreenCase& c : cases) {
        const QRect placed =
            practice::PlaceRecordWindow(c.stored, size, minimum, c.drill, c.screen);
        EXPECT_EQ(placed, c.expected) << c.what;
        EXPECT_TRUE(c.screen.contains(placed)) << c.what;
    }
}

} // namespace
} // namespace practice_test
