// The About box: its first focus, the address that can be selected and copied
// but not changed, the four ways to close it, and the drill running behind it.
#include "ShellFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest/QTest>

namespace shell_test {
namespace {

using kbgm_recorder::CallsOf;

enum class Closing { OkButton, Enter, Escape, CloseBox };

class AboutBox : public ShellFixture, public ::testing::WithParamInterface<Closing> {};

TEST_P(AboutBox, ShowsTheAddressReadOnlyAndClosesWhileTheDrillRunsOn) {
    StoreSettings("Interval=40\n");
    StartAndSettle();
    struct {
        QString title, focus, address, afterTyping, copied;
        bool readOnly = false, framed = true;
        size_t playsWhileOpen = 0;
    } seen;
    modals->Then([&](QWidget* modal) {
        seen.title = modal->windowTitle();
        auto* focus = qobject_cast<QPushButton*>(modal->focusWidget());
        seen.focus = focus != nullptr ? focus->text() : QString();
        auto* edit = modal->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        seen.address = edit->text();
        seen.readOnly = edit->isReadOnly();
        seen.framed = edit->hasFrame();
        edit->setFocus();
        QTest::keyClicks(edit, "abc");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        seen.afterTyping = edit->text();
        edit->selectAll();
        edit->copy();
        seen.copied = QApplication::clipboard()->text();

        const size_t before = CallsOf("KBGMPlay").size();
        testing_support::Pump(300);
        seen.playsWhileOpen = CallsOf("KBGMPlay").size() - before;

        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        switch (GetParam()) {
        case Closing::OkButton:
            focus->click();
            break;
        case Closing::Enter:
            QTest::keyClick(modal, Qt::Key_Return);
            break;
        case Closing::Escape:
            QTest::keyClick(modal, Qt::Key_Escape);
            break;
        case Closing::CloseBox:
            modal->close();
            break;
        }
    });
    Command(ID_APP_ABOUT); // returns when the box has closed

    EXPECT_EQ(seen.title, QString::fromUtf8(u8"Solvaretのﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(seen.focus, "OK");
    EXPECT_EQ(seen.address, "https://solvaret.example.org/");
    EXPECT_TRUE(seen.readOnly);
    EXPECT_FALSE(seen.framed);
    EXPECT_EQ(seen.afterTyping, seen.address);
    EXPECT_EQ(seen.copied, seen.address);
    EXPECT_GE(seen.playsWhileOpen, 2u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(modals->ModalsSeen(), 1);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
}

std::string NameOf(const ::testing::TestParamInfo<Closing>& info) {
    static const char* const names[] = {"OkButton", "Enter", "Escape", "CloseBox"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, AboutBox,
                         ::testing::Values(Closing::OkButton, Closing::Enter, Closing::Escape,
                                           Closing::CloseBox),
                         NameOf);

} // namespace
} // namespace shell_test
