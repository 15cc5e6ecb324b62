// The record window on a screen shorter than its content: the room a laptop's screen of 1366 x 768
// leaves below a panel and a title bar (1366 x 700). The window lies within the screen, its
// content scrolls, and each control, the last row's too, is reached by scrolling or by the Tab
// key and works.
#include "RecordReach.h"
#include "RecordWindowFixture.h"

#include "practice/ListenBox.h"
#include "practice/RecordScroll.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace practice_test {
namespace {

class RecordWindowOnASmallScreen : public RecordWindowAlone {
protected:
    QRect Screen() const { return drill->screen()->availableGeometry(); }
    QScrollBar& Bar() const { return *window->Scroll()->verticalScrollBar(); }
    bool Reachable(const QWidget& widget) const {
        return practice_test::Reachable(*window, widget);
    }
    void Click(const QWidget& widget) { practice_test::Click(*window, widget); }
};

TEST_F(RecordWindowOnASmallScreen, ItLiesWithinTheScreenAndItsContentScrolls) {
    Open();
    const QWidget& content = *window->Scroll()->widget();
    ASSERT_LT(Screen().height(), content.minimumSizeHint().height()) << "this test's screen";
    EXPECT_TRUE(Screen().contains(window->frameGeometry()))
        << window->width() << "x" << window->height();
    EXPECT_LE(window->minimumHeight(), Screen().height());
    EXPECT_GT(content.minimumSizeHint().height(), window->height());
    EXPECT_TRUE(Bar().isVisible());
    EXPECT_GT(Bar().maximum(), 0);
    EXPECT_FALSE(window->Scroll()->horizontalScrollBar()->isVisible()) << "the width has room";
    // A line shown above the staff makes the content taller, not the window.
    window->SetStatusLine(QStringLiteral("MIDI"));
    const int range = Bar().maximum();
    testing_support::PumpUntil([&] { return Bar().maximum() > range; }, 1000);
    EXPECT_GT(Bar().maximum(), range);
    EXPECT_TRUE(Screen().contains(window->frameGeometry()));
}

TEST_F(RecordWindowOnASmallScreen, TheLastRowAndTheExportButtonAreReachedByScrollingAndWork) {
    Open();
    QCheckBox& octaves = *window->Listen()->OctavesBox();
    EXPECT_FALSE(Reachable(octaves)) << "below the window until scrolled";
    Bar().setValue(Bar().maximum());
    testing_support::Pump(20);
    ASSERT_TRUE(Reachable(octaves));
    const bool wasChecked = octaves.isChecked();
    Click(octaves);
    EXPECT_NE(octaves.isChecked(), wasChecked);

    QPushButton& exportButton = *window->ExportButton();
    ASSERT_TRUE(Reachable(exportButton));
    const QString path = m_data.path() + "/record.csv";
    modals.ThenChooseFile(path);
    Click(exportButton);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return QFile::exists(path); }, 5000));
}

TEST_F(RecordWindowOnASmallScreen, TheTabKeyScrollsTheFocusedControlIntoView) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return window->isActiveWindow(); }, 2000));
    QCheckBox& octaves = *window->Listen()->OctavesBox();
    window->WeakNotesBox()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30 && QApplication::focusWidget() != &octaves; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), &octaves);
    EXPECT_GT(Bar().value(), 0);
    EXPECT_TRUE(Reachable(octaves));
}

} // namespace
} // namespace practice_test
