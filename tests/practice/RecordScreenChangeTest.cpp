// The record window when its screen changes while it is open, on a desktop of a monitor of
// 1920 x 1080 with a laptop's screen (1366 x 700 below its panel) to its right: dragged onto
// the laptop, it takes the laptop's room and its content scrolls; dragged back, it has its full
// size again. A panel that grows on its screen does the same. A window that fits where the
// learner put it stays there.
#include "RecordReach.h"
#include "RecordWindowFixture.h"

#include "practice/ListenBox.h"
#include "practice/RecordPlace.h"
#include "practice/RecordScroll.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <qpa/qwindowsysteminterface.h>

#include <vector>

namespace practice_test {
namespace {

QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

class RecordWindowChangingScreen : public RecordWindowAlone {
protected:
    static constexpr QPoint kOnTheMonitor{300, 120}; // clear of the drill window

    void SetUp() override {
        RecordWindowAlone::SetUp();
        monitor = ScreenNamed(QStringLiteral("monitor"));
        laptop = ScreenNamed(QStringLiteral("laptop"));
        ASSERT_NE(monitor, nullptr) << "this test's screens";
        ASSERT_NE(laptop, nullptr) << "this test's screens";
    }
    void TearDown() override {
        // Every test starts with the monitor's whole area free.
        SetAvailable(monitor, monitor->geometry());
        RecordWindowAlone::TearDown();
    }
    QScrollBar& Bar() const { return *window->Scroll()->verticalScrollBar(); }
    // Opens the window on the monitor, as wide and high as it wants, and moves it there once:
    // a platform without a window manager frames it at its first move.
    void OpenOnTheMonitor() {
        Open();
        ASSERT_EQ(window->screen(), monitor);
        const QSize opened = window->size();
        Drag(kOnTheMonitor, monitor);
        ASSERT_EQ(window->pos(), kOnTheMonitor);
        ASSERT_EQ(window->size(), opened) << "moved on a large screen, it keeps its size";
        ASSERT_LT(laptop->availableGeometry().height(),
                  window->Scroll()->widget()->minimumSizeHint().height())
            << "this test's laptop";
        ASSERT_FALSE(Bar().isVisible());
        full = window->size();
    }
    // Moves the window as a drag does, and waits until it is on screen.
    void Drag(QPoint to, QScreen* screen) {
        window->move(to);
        ASSERT_TRUE(testing_support::PumpUntil([&] { return window->screen() == screen; }, 2000));
        testing_support::Pump(50);
    }
    // The screen's available area as a panel that grows or shrinks leaves it.
    static void SetAvailable(QScreen* screen, const QRect& available) {
        if (screen->availableGeometry() != available) {
            QWindowSystemInterface::handleScreenGeometryChange(screen, screen->geometry(),
                                                               available);
            QWindowSystemInterface::flushWindowSystemEvents();
        }
    }
    // Whether the window lies within its screen, with each control reached once scrolled to it.
    void ExpectFittedAndScrolling(const QRect& available) {
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        EXPECT_TRUE(Bar().isVisible());
        EXPECT_GT(Bar().maximum(), 0);
        EXPECT_FALSE(window->Scroll()->horizontalScrollBar()->isVisible()) << "the width has room";
        QCheckBox& octaves = *window->Listen()->OctavesBox();
        EXPECT_FALSE(Reachable(*window, octaves)) << "below the window until scrolled";
        Bar().setValue(Bar().maximum());
        testing_support::Pump(20);
        EXPECT_TRUE(Reachable(*window, octaves));
        EXPECT_TRUE(Reachable(*window, *window->ExportButton()));
        const bool wasChecked = octaves.isChecked();
        Click(*window, octaves);
        EXPECT_NE(octaves.isChecked(), wasChecked);
    }
    // Whether the window is as large as before, with nothing to scroll.
    void ExpectFullSize() {
        EXPECT_EQ(window->size(), full);
        EXPECT_FALSE(Bar().isVisible());
    }

    QScreen* monitor = nullptr;
    QScreen* laptop = nullptr;
    QSize full;
};

TEST_F(RecordWindowChangingScreen, DraggedOntoTheLaptopItFitsThereAndBackItHasItsFullSize) {
    OpenOnTheMonitor();
    const QRect room = laptop->availableGeometry();
    const QPoint onLaptop = room.topLeft() + QPoint(40, 0);
    Drag(onLaptop, laptop);
    ExpectFittedAndScrolling(room);
    EXPECT_EQ(window->pos(), onLaptop) << "it fits where it was put";

    Drag(QPoint(400, 150), monitor);
    ExpectFullSize();
    EXPECT_EQ(window->pos(), QPoint(400, 150)) << "it fits where it was put";
}

TEST_F(RecordWindowChangingScreen, TheFirstMoveAfterItOpensMayTakeItOntoTheLaptop) {
    Open();
    const QRect room = laptop->availableGeometry();
    Drag(room.topLeft() + QPoint(40, 0), laptop);
    ExpectFittedAndScrolling(room);
}

TEST_F(RecordWindowChangingScreen, ASizeTheLearnerGivesItOnTheLaptopIsKeptBackOnTheMonitor) {
    OpenOnTheMonitor();
    Drag(laptop->availableGeometry().topLeft(), laptop);
    const QSize chosen(full.width() - 100, window->height()); // narrower: its height is the room
    window->resize(chosen);
    testing_support::Pump(50);
    ASSERT_EQ(window->size(), chosen);

    Drag(kOnTheMonitor, monitor);
    const int contentHeight = window->Scroll()->widget()->minimumSizeHint().height();
    EXPECT_EQ(window->size(), QSize(chosen.width(), contentHeight)) << "as tall as its content";
    EXPECT_FALSE(Bar().isVisible());
}

TEST_F(RecordWindowChangingScreen, DroppedTooLowOnTheLaptopItIsKeptOnIt) {
    OpenOnTheMonitor();
    const QRect room = laptop->availableGeometry();
    Drag(room.topLeft() + QPoint(40, 300), laptop);
    ExpectFittedAndScrolling(room);
    EXPECT_EQ(window->frameGeometry().left(), room.left() + 40) << "kept where it fits across";
}

TEST_F(RecordWindowChangingScreen, APanelGrowingOnItsScreenShrinksItAndShrinkingGrowsItBack) {
    OpenOnTheMonitor();
    QSignalSpy changed(monitor, &QScreen::availableGeometryChanged);
    const QRect panelTaken(0, 0, 1920, 700);
    SetAvailable(monitor, panelTaken);
    ASSERT_EQ(changed.count(), 1);
    testing_support::Pump(50);
    ExpectFittedAndScrolling(panelTaken);
    EXPECT_EQ(window->pos(), QPoint(kOnTheMonitor.x(), 0)) << "moved up only as far as it must";

    const QPoint moved = window->pos();
    SetAvailable(monitor, monitor->geometry());
    testing_support::Pump(50);
    ExpectFullSize();
    EXPECT_EQ(window->pos(), moved) << "it fits where it is";
}

// A window kept on its screen as the learner placed it: moved and shrunk only as far as the screen
// makes it.
struct KeepCase {
    const char* what;
    QRect frame;
    QSize minimum;
    QRect expected;
};

TEST(RecordPlace, AWindowKeptOnItsScreenMovesAndShrinksOnlyAsFarAsItMust) {
    const QRect laptop(1920, 32, 1366, 700); // a panel above
    const QSize minimum(440, 500);
    const std::vector<KeepCase> cases = {
        {"fits: stays", QRect(2000, 40, 800, 600), minimum, QRect(2000, 40, 800, 600)},
        {"too low: up", QRect(2000, 300, 800, 600), minimum, QRect(2000, 132, 800, 600)},
        {"too far right: left", QRect(3000, 40, 800, 600), minimum, QRect(2486, 40, 800, 600)},
        {"over the panel: down", QRect(2000, 0, 800, 600), minimum, QRect(2000, 32, 800, 600)},
        {"too tall: as tall as the screen", QRect(2000, 100, 800, 1000), minimum,
         QRect(2000, 32, 800, 700)},
        {"too wide: as wide as the screen", QRect(1000, 40, 1500, 600), minimum,
         QRect(1920, 40, 1366, 600)},
        {"smaller than its minimum: grown to it", QRect(2000, 40, 300, 300), minimum,
         QRect(2000, 40, 440, 500)},
        {"a minimum taller than the screen: as tall as the screen", QRect(2000, 40, 800, 600),
         QSize(440, 740), QRect(2000, 32, 800, 700)},
    };
    for (const KeepCase& c : cases) {
        EXPECT_EQ(practice::KeepOnScreen(c.frame.topLeft(), c.frame.size(), c.minimum, laptop),
                  c.expected)
            << c.what;
    }
}

} // namespace
} // namespace practice_test
