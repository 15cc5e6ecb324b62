// Thousands of drill ticks at the shortest interval, in-process, with sound and names on and
// the real sound library on its offline output, which renders period by period on a thread of
// the library's own as an audio driver would. The drill keeps running, no play fails (a failed
// one shows a message box), no file descriptor leaks; under the sanitizer build a shorter run
// must be free of memory errors and leaks.
#include "DrillChecks.h"
#include "DrillFixture.h"

#include "drill/NoteTable.h"
#include "framework/afx_testing.h"
#include "kbgm/kbgm_testing.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

namespace {

// Counts the timer events of one window's timers (its framework bridge, a child of its widget).
class TickCounter : public QObject {
public:
    explicit TickCounter(const QWidget* widget) : m_widget(widget) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TickCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Ticks() const { return m_ticks; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer &&
            watched->parent() == static_cast<const QObject*>(m_widget)) {
            ++m_ticks;
        }
        return false;
    }

private:
    const QWidget* m_widget;
    int m_ticks = 0;
};

} // namespace

namespace reliability {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kTicks = 1000;
#else
constexpr int kTicks = 3000;
#endif
constexpr int kWarmUp = 200;

class Soak : public drill_test::DrillViewFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(KBGMUseOfflineOutput(1), 0);
        DrillViewFixture::SetUp();
    }
    void TearDown() override {
        DrillViewFixture::TearDown();
        KBGMUseOfflineOutput(0);
    }
};

TEST_F(Soak, ThousandsOfTicksAtTenMilliseconds) {
    Store("Interval", 10);
    Store("SoundOn", 1);
    Store("WordOn", 1);
    Store("UpNoteOnly", 0);
    Activate();
    ASSERT_TRUE(modals.Boxes().empty()) << "the set-up reported a failure";
    ASSERT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 10u);

    const TickCounter counter(view->GetWidget());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return counter.Ticks() >= kWarmUp; }, 60000));
    const int descriptors = OpenDescriptors();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return counter.Ticks() >= kTicks; }, 240000))
        << "only " << counter.Ticks() << " ticks";

    EXPECT_TRUE(modals.Boxes().empty()) << "a play or a load failed";
    EXPECT_LE(OpenDescriptors(), descriptors);
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 10u) << "the drill stopped";
    RepaintNow();
    EXPECT_TRUE(NoteheadDrawn(Surface(), view->m_nNote));
    EXPECT_TRUE(LabelDrawn(Surface()));
    const uint32_t sound = g_noteTable[0].sound;
    ASSERT_NE(sound, 0u);
    DestroyView();
    // Closing forgets every loaded sound.
    EXPECT_EQ(KBGMPlay(sound, 0), KBGM_ERR_HANDLE) << "the library was not closed";
}

} // namespace
} // namespace reliability
