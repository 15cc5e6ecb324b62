// Key-down messages of a window: what OnKeyDown hears of the key events its
// widget gets, with the repeat flag for a key that was down already, however
// the window system reported the repeat; and the menu's check marks.
#include "framework/afxwin.h"

#include "HostWnd.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct KeyDown {
    UINT nChar;
    UINT nFlags;
    bool control; // GetKeyState(VK_CONTROL) said it was down
    bool operator==(const KeyDown&) const = default;
};

class KeyWnd : public testing_support::HostWnd {
public:
    void OnLButtonDown(UINT nFlags, POINT point) override {
        EXPECT_EQ(nFlags, 0u);
        clicks.push_back(point);
    }
    std::vector<POINT> clicks;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override {
        EXPECT_EQ(nRepCnt, 1u);
        downs.push_back({nChar, nFlags, GetKeyState(VK_CONTROL) < 0});
    }
    std::vector<KeyDown> downs;
};

// One event as a window system delivers it to the widget.
struct Step {
    enum Kind { Press, Release, FocusOut } kind;
    Qt::Key key = Qt::Key_D;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;  // as Qt marked it
    unsigned long time = 100; // the window system's time stamp
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<KeyDown> downs;
};

constexpr UINT D = 'D';

const Case kCases[] = {
    {"two presses with a release between are two keys",
     {{Step::Press, Qt::Key_D, {}, false, 100},
      {Step::Release, Qt::Key_D, {}, false, 180},
      {Step::Press, Qt::Key_D, {}, false, 400}},
     {{D, 0, false}, {D, 0, false}}},
    {"a repeat Qt marked",
     {{Step::Press, Qt::Key_D, {}, false, 100},
      {Step::Release, Qt::Key_D, {}, true, 760},
      {Step::Press, Qt::Key_D, {}, true, 760}},
     {{D, 0, false}, {D, KF_REPEAT, false}}},
    {"a repeat that came as a real release and press at one time",
     {{Step::Press, Qt::Key_D, {}, false, 100},
      {Step::Release, Qt::Key_D, {}, false, 760},
      {Step::Press, Qt::Key_D, {}, false, 760},
      {Step::Release, Qt::Key_D, {}, false, 800},
      {Step::Press, Qt::Key_D, {}, false, 900}},
     {{D, 0, false}, {D, KF_REPEAT, false}, {D, 0, false}}},
    {"a repeat that came as presses alone",
     {{Step::Press, Qt::Key_D, {}, false, 100}, {Step::Press, Qt::Key_D, {}, false, 760}},
     {{D, 0, false}, {D, KF_REPEAT, false}}},
    {"a key held while the focus went away is not down when the window gets it back",
     {{Step::Press, Qt::Key_D, {}, false, 100},
      {Step::FocusOut},
      {Step::Press, Qt::Key_D, {}, false, 900}},
     {{D, 0, false}, {D, 0, false}}},
    {"another key between is a key of its own",
     {{Step::Press, Qt::Key_D, {}, false, 100},
      {Step::Release, Qt::Key_D, {}, false, 200},
      {Step::Press, Qt::Key_E, {}, false, 200}},
     {{D, 0, false}, {'E', 0, false}}},
    {"with Alt a key is the menus' and makes no key-down message",
     {{Step::Press, Qt::Key_F, Qt::AltModifier, false, 100}},
     {}},
    {"with Ctrl the key comes and GetKeyState says Ctrl is down",
     {{Step::Press, Qt::Key_D, Qt::ControlModifier, false, 100}},
     {{D, 0, true}}},
    {"Space comes as VK_SPACE",
     {{Step::Press, Qt::Key_Space, {}, false, 100}},
     {{UINT(VK_SPACE), 0, false}}},
    {"keys without a virtual-key code here make none",
     {{Step::Press, Qt::Key_F1, {}, false, 100}, {Step::Press, Qt::Key_Shift, {}, false, 200}},
     {}},
};

class KeyHookTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_TRUE(wnd.Create()); }
    void TearDown() override {
        wnd.DestroyWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    KeyWnd wnd;
};

TEST_P(KeyHookTest, OnKeyDownHearsEachPressWithTheRepeatFlag) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    for (const Step& step : c.steps) {
        if (step.kind == Step::FocusOut) {
            QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(wnd.GetWidget(), &focusOut);
            continue;
        }
        // X key codes of the keys, as the window system gives them.
        const quint32 scanCode = step.key == Qt::Key_D       ? 40
                                 : step.key == Qt::Key_E     ? 26
                                 : step.key == Qt::Key_Space ? 65
                                                             : 41;
        QKeyEvent event(step.kind == Step::Press ? QEvent::KeyPress : QEvent::KeyRelease, step.key,
                        step.modifiers, scanCode, 0, 0, QString(), step.autoRepeat);
        event.setTimestamp(step.time);
        QApplication::sendEvent(wnd.GetWidget(), &event);
    }
    EXPECT_EQ(wnd.downs, c.downs);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyHookTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(KeyHook, KeysTypedByTheProgramItselfAreNeverRepeats) {
    KeyWnd wnd;
    ASSERT_TRUE(wnd.Create());
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(wnd.GetWidget(), Qt::Key_C);
    }
    EXPECT_EQ(wnd.downs, (std::vector<KeyDown>(3, KeyDown{'C', 0, false})));
    wnd.DestroyWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A press of the left button reaches OnLButtonDown at its client coordinates; other buttons,
// and releases, do not.
TEST(ClickHook, OnLButtonDownHearsLeftPressesAtTheirPoint) {
    KeyWnd wnd;
    ASSERT_TRUE(wnd.Create());
    QWidget* widget = wnd.GetWidget();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(12, 34));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(12, 34));
    QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(40, 2));
    ASSERT_EQ(wnd.clicks.size(), 2u);
    EXPECT_EQ(wnd.clicks[0].x, 12);
    EXPECT_EQ(wnd.clicks[0].y, 34);
    EXPECT_EQ(wnd.clicks[1].x, 40);
    EXPECT_EQ(wnd.clicks[1].y, 2);
    wnd.DestroyWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
