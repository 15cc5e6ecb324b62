// Window timers: the clamped period, replacement of a running id, stopping,
// and ticks that go on inside a modal loop.
#include "framework/afx_testing.h"
#include "framework/afxwin.h"

#include "HostWnd.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace {

class TickingWnd : public testing_support::HostWnd {
public:
    void OnTimer(UINT_PTR nIDEvent) override { ++ticks[nIDEvent]; }
    std::map<UINT_PTR, int> ticks;
};

class WindowTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wnd.Create()); }
    void TearDown() override {
        wnd.DestroyWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TickingWnd wnd;
};

TEST_F(WindowTimerTest, ThePeriodIsClampedToTenMillisecondsAndToTheLargestSignedValue) {
    const std::pair<UINT, UINT> cases[] = {{0, 10},
                                           {5, 10},
                                           {10, 10},
                                           {11, 11},
                                           {2000, 2000},
                                           {0x7FFFFFFF, 0x7FFFFFFF},
                                           {0xFFFFFFFF, 0x7FFFFFFF}};
    for (const auto& [asked, period] : cases) {
        EXPECT_EQ(wnd.SetTimer(7, asked), 7u);
        EXPECT_EQ(afx::GetTimerPeriod(wnd, 7), period) << asked;
    }
}

TEST_F(WindowTimerTest, SettingARunningIdReplacesIt) {
    using Clock = std::chrono::steady_clock;
    wnd.SetTimer(1, 100000);
    const Clock::time_point start = Clock::now();
    wnd.SetTimer(1, 20);
    // Counted, not timed: the ticks of the new period come, and never closer than it.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return wnd.ticks[1] >= 5; }, 10000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5 * 20 - 5));
    EXPECT_EQ(afx::GetTimerPeriod(wnd, 1), 20u);
}

TEST_F(WindowTimerTest, KillTimerStopsTheTicksAndReportsUnknownIds) {
    wnd.SetTimer(3, 10);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return wnd.ticks[3] > 0; }));
    EXPECT_TRUE(wnd.KillTimer(3));
    const int ticks = wnd.ticks[3];
    testing_support::Pump(60);
    EXPECT_EQ(wnd.ticks[3], ticks);
    EXPECT_EQ(afx::GetTimerPeriod(wnd, 3), 0u);
    EXPECT_FALSE(wnd.KillTimer(3));
    EXPECT_FALSE(wnd.KillTimer(99));
}

TEST_F(WindowTimerTest, TicksGoOnWhileAMessageBoxIsOpen) {
    testing_support::ModalDriver modals;
    wnd.SetTimer(5, 20);
    int ticksInBox = 0;
    modals.Then([&](QWidget* box) {
        const int before = wnd.ticks[5];
        testing_support::PumpUntil([&] { return wnd.ticks[5] >= before + 5; }, 10000);
        ticksInBox = wnd.ticks[5] - before;
        box->findChildren<QAbstractButton*>().front()->click();
    });
    AfxMessageBox("x", MB_OK);
    EXPECT_GE(ticksInBox, 5);
}

TEST_F(WindowTimerTest, TimersEndWithTheWindow) {
    TickingWnd other;
    EXPECT_EQ(other.SetTimer(1, 10), 0u) << "no window yet";
    wnd.SetTimer(2, 10);
    wnd.DestroyWindow();
    testing_support::Pump(40);
    EXPECT_EQ(wnd.ticks[2], 0);
    EXPECT_EQ(afx::GetTimerPeriod(wnd, 2), 0u);
}

} // namespace
