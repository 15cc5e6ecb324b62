// Answer mode in the whole program: the menu item's check mark follows the
// mode, and closing the main window closes the record and the record window
// cleanly, with the row of the note that was waiting.
#include "ShellFixture.h"

#include "practice/AnswerMode.h"
#include "practice/PracticeSettings.h"
#include "practice/Record.h"
#include "practice/RecordWindow.h"
#include "res/resource.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace shell_test {
namespace {

class ShellPracticeTest : public ShellFixture {
protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        ShellFixture::SetUp();
    }
    QString RecordPath() const { return data.path() + "/Solvaret/record.sqlite"; }
    QAction* Item(UINT id) const {
        for (QAction* action : Window()->findChildren<QAction*>()) {
            if (action->data().toUInt() == id) {
                return action;
            }
        }
        return nullptr;
    }
    QAction* ModeItem() const { return Item(ID_PRACTICE_MODE); }
    practice::AnswerMode* Mode() const {
        return dynamic_cast<practice::AnswerMode*>(View()->m_pPractice.get());
    }
    QTemporaryDir data;
};

TEST_F(ShellPracticeTest, TheMenuItemsCheckMarkFollowsTheMode) {
    config.WriteFile("[Practice]\nAnswerMode=1\n");
    StartAndSettle();
    ASSERT_NE(ModeItem(), nullptr);
    EXPECT_TRUE(ModeItem()->isChecked());
    ModeItem()->trigger(); // as the user picks it
    testing_support::Pump(50);
    EXPECT_FALSE(Mode()->IsOn());
    EXPECT_FALSE(ModeItem()->isChecked());
    EXPECT_EQ(app->GetProfileInt(kPracticeSection, kAnswerMode, 7), 0u);
    Command(ID_PRACTICE_MODE);
    EXPECT_TRUE(Mode()->IsOn());
    EXPECT_TRUE(ModeItem()->isChecked());
}

// The microphone's item: its check mark, and answer mode's with it.
TEST_F(ShellPracticeTest, TheListenItemsCheckMarkFollowsListeningAndTurnsTheModeOn) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/solvaret-no-server");
    StartAndSettle();
    QAction* listen = Item(ID_PRACTICE_LISTEN);
    ASSERT_NE(listen, nullptr);
    EXPECT_TRUE(listen->isCheckable());
    EXPECT_FALSE(listen->isChecked());
    listen->trigger();
    testing_support::Pump(50);
    EXPECT_TRUE(listen->isChecked());
    EXPECT_TRUE(ModeItem()->isChecked());
    ModeItem()->trigger();
    testing_support::Pump(50);
    EXPECT_FALSE(listen->isChecked());
    EXPECT_FALSE(ModeItem()->isChecked());
    qunsetenv("PULSE_SERVER");
}

// Alt, then F, as a user opens the first menu from the keyboard: the menus and their
// mnemonics work in answer mode as without it, and the F is no answer.
TEST_F(ShellPracticeTest, AltThenFOpensTheFileMenuWhileANoteWaits) {
    config.WriteFile("[Practice]\nAnswerMode=1\n[Setting]\nInterval=100000\n");
    StartAndSettle();
    View()->OnTimer(NOTE_TIMER_ID);
    ASSERT_TRUE(Mode()->Waiting());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, View()->GetWidget()) << "keys go to the view";
    const QString line = Mode()->SecondLine(); // the hint: nobody has answered yet
    QTest::keyClick(focus, Qt::Key_Alt);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F);
    testing_support::Pump(50);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu opened";
    EXPECT_EQ(menu->title(), QString::fromUtf8(u8"ﾌｧｲﾙ(&F)"));
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_EQ(Mode()->SecondLine(), line) << "the F answered";
    menu->close();
    testing_support::Pump(20);
}

TEST_F(ShellPracticeTest, ClosingTheMainWindowClosesTheRecordAndItsWindowCleanly) {
    config.WriteFile("[Practice]\nAnswerMode=1\n[Setting]\nInterval=100000\n");
    StartAndSettle();
    View()->OnTimer(NOTE_TIMER_ID);
    ASSERT_TRUE(Mode()->Waiting());
    Command(ID_PRACTICE_RECORD);
    ASSERT_NE(Mode()->Window(), nullptr);
    QPointer<QWidget> recordWindow = Mode()->Window();
    EXPECT_TRUE(recordWindow->isVisible());
    Window()->close();
    ASSERT_TRUE(testing_support::PumpUntil([this] { return app->m_pMainWnd == nullptr; }));
    EXPECT_TRUE(recordWindow.isNull()) << "the record window goes with the program";
    EXPECT_FALSE(QFile::exists(RecordPath() + "-wal")) << "the record was closed cleanly";
    practice::Record record;
    ASSERT_TRUE(record.Open(RecordPath()));
    const auto rows = record.All();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].input, "none");
}

} // namespace
} // namespace shell_test
