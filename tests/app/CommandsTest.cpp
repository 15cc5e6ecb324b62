// The menu bar read from the running window, every accelerator through a real
// key event, and the commands that close the window.
#include "ShellFixture.h"

#include "framework/afx_testing.h"

#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace shell_test {
namespace {

using kbgm_recorder::CallsOf;

struct ItemText {
    const char8_t* text; // nullptr: separator
    bool checkable = false;
};

void ExpectItems(QMenu* menu, std::initializer_list<ItemText> expected) {
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0)); // as when the user opens it
    testing_support::Pump(20);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), qsizetype(expected.size()));
    int i = 0;
    for (const ItemText& item : expected) {
        QAction* action = actions[i++];
        if (item.text == nullptr) {
            EXPECT_TRUE(action->isSeparator()) << "item " << i;
            continue;
        }
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text));
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        EXPECT_EQ(action->isCheckable(), item.checkable) << action->text().toStdString();
    }
    menu->hide();
}

TEST_F(ShellFixture, MenuBarHasTwoPopupsWithTheirItemsEnabled) {
    StartAndSettle();
    auto* bar = qobject_cast<QMenuBar*>(Window()->menuWidget());
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> popups = bar->actions();
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[0]->text(), QString::fromUtf8(u8"ﾌｧｲﾙ(&F)"));
    EXPECT_EQ(popups[1]->text(), QString::fromUtf8(u8"ﾍﾙﾌﾟ(&H)"));
    ExpectItems(popups[0]->menu(), {{u8"オプション..."},
                                    {u8"答えて練習(&P)", true},
                                    {u8"マイクで答える(&M)", true},
                                    {u8"練習の記録(&R)..."},
                                    {u8"出題の範囲(&N)..."},
                                    {nullptr},
                                    {u8"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"}});
    ExpectItems(popups[1]->menu(), {{u8"Solvaret のﾊﾞｰｼﾞｮﾝ情報(&A)..."}});
    EXPECT_EQ(Window()->findChildren<QShortcut*>().size(),
              13); // the accelerators, none on the menu
}

QAction* MenuItem(QMainWindow* window, int popup, int item) {
    auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    return bar->actions().at(popup)->menu()->actions().at(item);
}

TEST_F(ShellFixture, OptionsItemRunsTheViewsOptionsDialog) {
    StoreSettings("Interval=100000\n");
    StartAndSettle();
    QString seen;
    modals->Then([&](QWidget* modal) {
        seen = modal->windowTitle();
        modal->close(); // the close box
    });
    MenuItem(Window(), 0, 0)->trigger();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !seen.isEmpty(); }));
    testing_support::Pump(30);
    EXPECT_EQ(seen, QString::fromUtf8(u8"オプション"));
    EXPECT_EQ(afx::GetTimerPeriod(*View(), NOTE_TIMER_ID), 100000u); // reloaded after the dialog
}

// Exit, the close box: the window goes without a question and the sounds are released.
class ClosingWay : public ShellFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosingWay, ClosesWithoutAskingAndReleasesTheSounds) {
    StartAndSettle();
    if (std::string(GetParam()) == "exit item") {
        MenuItem(Window(), 0, 6)->trigger(); // the last item of the file menu
    } else {
        Window()->close();
    }
    ASSERT_TRUE(testing_support::PumpUntil([this] { return app->m_pMainWnd == nullptr; }));
    EXPECT_EQ(modals->ModalsSeen(), 0);
    EXPECT_EQ(CallsOf("KBGMFree").size(), 29u);
    ASSERT_FALSE(SoundCalls().empty());
    EXPECT_EQ(SoundCalls().back(), "KBGMClose");
}

INSTANTIATE_TEST_SUITE_P(ExitOrCloseBox, ClosingWay, ::testing::Values("exit item", "close box"),
                         [](const auto& info) {
                             return std::string(info.param) == "exit item" ? "Exit" : "CloseBox";
                         });

enum class Effect { Repaint, OpenDialog, SaveDialog, Nothing };

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Effect effect;
};

const KeyCase kKeys[] = {
    {"CtrlN", Qt::Key_N, Qt::ControlModifier, Effect::Repaint},
    {"CtrlO", Qt::Key_O, Qt::ControlModifier, Effect::OpenDialog},
    {"CtrlS", Qt::Key_S, Qt::ControlModifier, Effect::SaveDialog},
    {"CtrlZ", Qt::Key_Z, Qt::ControlModifier, Effect::Nothing},
    {"CtrlX", Qt::Key_X, Qt::ControlModifier, Effect::Nothing},
    {"CtrlC", Qt::Key_C, Qt::ControlModifier, Effect::Nothing},
    {"CtrlV", Qt::Key_V, Qt::ControlModifier, Effect::Nothing},
    {"AltBackspace", Qt::Key_Backspace, Qt::AltModifier, Effect::Nothing},
    {"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier, Effect::Nothing},
    {"CtrlInsert", Qt::Key_Insert, Qt::ControlModifier, Effect::Nothing},
    {"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier, Effect::Nothing},
    {"F6", Qt::Key_F6, Qt::NoModifier, Effect::Nothing},
    {"ShiftF6", Qt::Key_F6, Qt::ShiftModifier, Effect::Nothing},
};

class AcceleratorKey : public ShellFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorKey, ReachesItsCommandOrChangesNothing) {
    const KeyCase& key = GetParam();
    StoreSettings("Interval=100000\n"); // no tick while the key is tried
    StartAndSettle();
    View()->m_nNote = 7;
    const QString caption = Caption();
    const std::string path = Doc()->GetPathName();
    std::optional<QFileDialog::AcceptMode> dialog;
    modals->Then([&](QWidget* modal) {
        if (QFileDialog* fileDialog = AsFileDialog(modal)) {
            dialog = fileDialog->acceptMode();
            CancelFileDialog(modal);
        }
    });

    // The key is one of the window's accelerators, and the key event reaches it.
    QList<QShortcut*> matching;
    for (QShortcut* shortcut : Window()->findChildren<QShortcut*>()) {
        if (shortcut->key() == QKeySequence(QKeyCombination(key.modifiers, key.key))) {
            matching.append(shortcut);
        }
    }
    ASSERT_EQ(matching.size(), 1);
    QSignalSpy activated(matching.front(), &QShortcut::activated);

    QTest::keyClick(Window(), key.key, key.modifiers);
    testing_support::Pump(150);
    EXPECT_EQ(activated.count(), 1);

    const bool played = !CallsOf("KBGMPlay").empty();
    switch (key.effect) {
    case Effect::Repaint: // New: a fresh initial update, repainting the same note
        ASSERT_TRUE(played);
        EXPECT_EQ(CallsOf("KBGMPlay").back().args.at(0), kbgm_recorder::HandleOfLoad(6));
        EXPECT_EQ(modals->ModalsSeen(), 0);
        break;
    case Effect::OpenDialog:
        EXPECT_EQ(dialog, QFileDialog::AcceptOpen);
        EXPECT_FALSE(played);
        break;
    case Effect::SaveDialog:
        EXPECT_EQ(dialog, QFileDialog::AcceptSave);
        EXPECT_FALSE(played);
        break;
    case Effect::Nothing:
        EXPECT_TRUE(SoundCalls().empty());
        EXPECT_EQ(modals->ModalsSeen(), 0);
        break;
    }
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(Caption(), caption);
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(View()->m_nNote, 7);
    EXPECT_EQ(afx::GetTimerPeriod(*View(), NOTE_TIMER_ID), 100000u);
    EXPECT_TRUE(QDir(files.path()).isEmpty()); // nothing saved
}

INSTANTIATE_TEST_SUITE_P(Table128, AcceleratorKey, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace shell_test
