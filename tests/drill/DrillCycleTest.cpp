// The drill's timed cycle: the pick of a new note, the invalidation, the
// restarted timer, and LoadSettings.
#include "DrillFixture.h"

#include "framework/afx_testing.h"

#include <QApplication>

#include <chrono>
#include <set>
#include <thread>

namespace drill_test {
namespace {

using Clock = std::chrono::steady_clock;
using kbgm_recorder::CallsOf;

class DrillCycleTest : public DrillFixture {
protected:
    // The notes that n ticks pick, in mode upperOnly.
    std::set<int> Picks(BOOL upperOnly, int n) {
        view->m_bUpNoteOnly = upperOnly;
        std::set<int> picked;
        for (int i = 0; i < n; ++i) {
            view->OnTimer(NOTE_TIMER_ID);
            picked.insert(view->m_nNote);
        }
        return picked;
    }
    std::size_t Repaints() const { return CallsOf("KBGMStop").size(); }
};

using testing_support::Range;

TEST_F(DrillCycleTest, InTheUpperStaffModeThePicksCoverOneToNineteenAndNoMore) {
    EXPECT_EQ(Picks(TRUE, 3000), Range(1, 19));
}

TEST_F(DrillCycleTest, InTheNormalModeThePicksCoverOneToTwentyNine) {
    EXPECT_EQ(Picks(FALSE, 3000), Range(1, 29));
}

TEST_F(DrillCycleTest, AnyNonzeroModeValueIsTheUpperStaffMode) {
    EXPECT_EQ(Picks(2, 3000), Range(1, 19));
}

TEST_F(DrillCycleTest, EveryTickRestartsTheTimerAndRepaintsOnTheErasedBackground) {
    Activate();
    view->m_bWordOn = FALSE;
    view->m_bSoundOn = FALSE;
    for (UINT_PTR id : {UINT_PTR(NOTE_TIMER_ID), UINT_PTR(1), UINT_PTR(0)}) {
        // A mark the erase must remove.
        QImage* surface = view->GetPaintSurface();
        surface->fill(Qt::black);
        const std::size_t before = Repaints();
        view->m_nInterval = 5000 + UINT(id);
        view->OnTimer(id); // a tick of any id
        EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 5000 + UINT(id));
        EXPECT_EQ(afx::GetTimerPeriod(*view, id == NOTE_TIMER_ID ? 1 : id), 0u)
            << "only the drill timer runs";
        ASSERT_TRUE(testing_support::PumpUntil([&] { return Repaints() > before; }));
        const QImage after = view->GetPaintSurface()->copy();
        EXPECT_NE(after.pixel(150, 190), qRgb(0, 0, 0)) << "background not erased";
        EXPECT_EQ(after.pixel(15, 20), qRgb(0, 0, 0)) << "staff not drawn";
    }
}

TEST_F(DrillCycleTest, TheSameNoteTwiceIsRepaintedAndPlayedAgain) {
    Activate();
    view->m_bUpNoteOnly = TRUE;
    // One tick and its repaint first, so that the note showing has been played.
    const auto tickAndRepaint = [this] {
        const std::size_t before = CallsOf("KBGMPlay").size();
        view->OnTimer(NOTE_TIMER_ID);
        return testing_support::PumpUntil([&] { return CallsOf("KBGMPlay").size() > before; });
    };
    ASSERT_TRUE(tickAndRepaint());
    // Ticks until one picks the note that is showing.
    int previous = view->m_nNote;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(tickAndRepaint());
        if (view->m_nNote == previous) {
            const auto plays = CallsOf("KBGMPlay");
            EXPECT_EQ(plays[plays.size() - 1].args, plays[plays.size() - 2].args);
            return;
        }
        previous = view->m_nNote;
    }
    FAIL() << "no tick picked the same note twice";
}

TEST_F(DrillCycleTest, TicksComeAtTheStoredIntervalAndGoOnInsideAModalBox) {
    Store("Interval", 60);
    Store("SoundOn", 0);
    Store("WordOn", 0);
    Activate();
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 60u);
    // Counted, not timed: a loaded machine delays ticks but never brings them closer.
    bool ticked = false;
    Clock::duration threeTicks{};
    AnswerNextBox([&] {
        const std::size_t before = Repaints();
        const Clock::time_point start = Clock::now();
        ticked = testing_support::PumpUntil([&] { return Repaints() >= before + 3; }, 10000);
        threeTicks = Clock::now() - start;
    });
    AfxMessageBox("x", MB_OK);
    EXPECT_TRUE(ticked) << "the drill stopped inside the modal box";
    // The timer restarts at each tick: three ticks take at least two full intervals.
    EXPECT_GE(threeTicks, std::chrono::milliseconds(2 * 60 - 5));
}

TEST_F(DrillCycleTest, LoadSettingsRestartsTheTimerWithTheStoredPeriodAndLeavesTheNote) {
    Activate();
    view->m_nNote = 25;
    Store("Interval", 50);
    Store("UpNoteOnly", 1);
    Store("Sinterval", 20);
    const std::size_t before = Repaints();
    view->LoadSettings();
    EXPECT_EQ(view->m_nNote, 25);
    EXPECT_EQ(view->m_nInterval, 50u);
    EXPECT_EQ(view->m_nSinterval, 20u);
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 50u);
    // No repaint is asked for until the first tick.
    QApplication::processEvents();
    EXPECT_EQ(Repaints(), before);
    EXPECT_EQ(view->m_nNote, 25);
}

TEST_F(DrillCycleTest, AfterLoadSettingsTheNextTickComesAFullIntervalLater) {
    Store("Interval", 1000);
    Store("SoundOn", 0);
    Store("WordOn", 0);
    Activate();
    const auto ticks = [&] { return Repaints(); };
    // Wait for one tick, then reload 150 ms into the next interval (a loaded machine may take
    // longer for that; the old grid's next tick is still 850 ms off).
    ASSERT_TRUE(testing_support::PumpUntil([&] { return ticks() >= 1; }, 5000));
    const std::size_t base = ticks();
    testing_support::Pump(150);
    ASSERT_EQ(ticks(), base) << "ticked early";
    const Clock::time_point reload = Clock::now();
    view->LoadSettings();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return ticks() > base; }, 5000));
    const Clock::time_point tick = CallsOf("KBGMStop").back().at;
    // On the old grid the tick would have come at most 850 ms after the reload.
    EXPECT_GE(tick - reload, std::chrono::milliseconds(980));
}

TEST_F(DrillCycleTest, ATickDoesNoSettingsWork) {
    Activate();
    // A store that changes under the running drill is not read by ticks.
    Store("UpNoteOnly", 0);
    Store("Interval", 77);
    for (int i = 0; i < 200; ++i) {
        view->OnTimer(NOTE_TIMER_ID);
        EXPECT_LE(view->m_nNote, 19);
    }
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 2000u);
}

} // namespace
} // namespace drill_test
