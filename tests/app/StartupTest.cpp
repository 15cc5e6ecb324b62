// Start-up: the order of the first activation and the first repaint, the main
// window's caption, shape and band, and the command line's file.
#include "ShellFixture.h"

#include "framework/afx_testing.h"

#include <QDir>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

namespace shell_test {
namespace {

using kbgm_recorder::CallsOf;

// The first repaint runs once the window system has exposed the window, the
// first thing the message loop hands over, before any tick of the timer.
TEST_F(ShellFixture, FirstRepaintFindsSettingsTimerAndSamples) {
    StoreSettings("Interval=1500\nSoundOn=1\n");
    struct {
        bool seen = false;
        size_t loads = 0;
        UINT period = 0;
        int note = 0;
        std::int64_t sound = -1;
    } first;
    kbgm_recorder::SetHook([&](const kbgm_recorder::Call& call) {
        if (call.name == "KBGMPlay" && !first.seen) {
            first.seen = true;
            first.loads = CallsOf("KBGMLoadFile").size();
            first.period = afx::GetTimerPeriod(*View(), NOTE_TIMER_ID);
            first.note = View()->m_nNote;
            first.sound = call.args.at(0);
        }
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return first.seen; }))
        << "no repaint played a note";
    EXPECT_EQ(first.loads, 29u);
    EXPECT_EQ(first.period, 1500u);
    EXPECT_EQ(first.note, 1);
    EXPECT_EQ(first.sound, kbgm_recorder::HandleOfLoad(0));
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(CallsOf("KBGMOpen").size(), 1u);
}

TEST_F(ShellFixture, MainWindowHasCaptionMenuAndViewOnly) {
    StartAndSettle();
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
    QMainWindow* window = Window();
    EXPECT_EQ(window->centralWidget(), View()->GetWidget());
    EXPECT_NE(window->menuWidget(), nullptr);
    EXPECT_TRUE(window->findChildren<QToolBar*>().isEmpty());
    EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Icon 128 in its two sizes.
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
}

TEST_F(ShellFixture, OuterSizeStaysAt140By200) {
    StartAndSettle();
    QMainWindow* window = Window();
    // Offscreen there is no window-manager frame: the outer size is the window's.
    EXPECT_EQ(window->frameGeometry().size(), QSize(140, 200));
    window->resize(400, 500); // dragging a border
    testing_support::Pump(30);
    EXPECT_EQ(window->frameGeometry().size(), QSize(140, 200));
    window->showMaximized();
    testing_support::Pump(50);
    EXPECT_EQ(window->frameGeometry().size(), QSize(140, 200));
    window->showNormal();
    window->showMinimized();
    testing_support::Pump(30);
    window->showNormal();
    testing_support::Pump(30);
    EXPECT_EQ(window->frameGeometry().size(), QSize(140, 200));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

class UnopenablePath : public ShellFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnopenablePath, EndsStartUpAfterTheFrameworksMessage) {
    const QString path = PathOf(GetParam());
    QDir().mkpath(PathOf("folder"));
    EXPECT_FALSE(Start({path.toStdString()}));
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    ASSERT_EQ(modals->Boxes().size(), 1u);
    EXPECT_EQ(modals->Boxes()[0].title, "Solvaret");
    EXPECT_TRUE(modals->Boxes()[0].text.contains(path)) << modals->Boxes()[0].text.toStdString();
    // The view went before its first activation: the library was never opened,
    // but every sample was freed and the library closed.
    EXPECT_TRUE(CallsOf("KBGMOpen").empty());
    EXPECT_EQ(CallsOf("KBGMFree").size(), 29u);
    ASSERT_FALSE(SoundCalls().empty());
    EXPECT_EQ(SoundCalls().back(), "KBGMClose");
}

INSTANTIATE_TEST_SUITE_P(MissingOrFolder, UnopenablePath,
                         ::testing::Values("missing.txt", "folder"));

TEST_F(ShellFixture, CommandLinePathOfReadableFileOpensSilently) {
    const QString path = PathOf("notes.txt");
    WriteAll(path, "some bytes\n");
    ASSERT_TRUE(Start({path.toStdString()}));
    EXPECT_TRUE(modals->Boxes().empty());
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
    EXPECT_EQ(Doc()->GetPathName(), path.toStdString());
    EXPECT_EQ(ReadAll(path), "some bytes\n");
    const std::vector<CString> recent = app->GetRecentFileList();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(std::string(recent.front()), path.toStdString());
    EXPECT_EQ(CallsOf("KBGMOpen").size(), 1u);
}

} // namespace
} // namespace shell_test
