// The main window in standard notation: the learner may resize it (not below 140 x 200), it
// stays on top, its size is kept in [Practice] and taken again when the mode is on; with the
// mode off it is pinned to 140 x 200 as always.
#include "ShellFixture.h"

#include "app/MainFrame.h"

#include <QMainWindow>
#include <QSettings>

namespace shell_test {
namespace {

class NotationWindowTest : public ShellFixture {
protected:
    void Store(const std::string& practice) {
        config.WriteFile("[Setting]\nSinterval=0\n[Practice]\n" + practice);
    }
    QSize Outer() const { return Window()->frameGeometry().size(); }
    // Drags a border until the outer size is width x height.
    void Drag(int width, int height) {
        const QSize frame = Outer() - Window()->size();
        Window()->resize(width - frame.width(), height - frame.height());
        testing_support::Pump(30);
    }
    QSize Kept() const {
        QSettings store(config.SettingsFile(), QSettings::IniFormat);
        return {store.value("Practice/NotationWidth", -1).toInt(),
                store.value("Practice/NotationHeight", -1).toInt()};
    }
};

TEST_F(NotationWindowTest, OnTheLearnerMayResizeItButNotBelowThePinnedSize) {
    Store("Notation=1\n");
    StartAndSettle();
    EXPECT_EQ(Outer(), QSize(140, 200));
    Drag(300, 420);
    EXPECT_EQ(Outer(), QSize(300, 420));
    Drag(100, 120);
    EXPECT_EQ(Outer(), QSize(140, 200));
    Window()->showMaximized();
    testing_support::Pump(50);
    EXPECT_GT(Outer().width(), 140);
    EXPECT_TRUE(Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(NotationWindowTest, TheKeptSizeIsTakenAtTheStartAndMayBeMadeSmallerAgain) {
    Store("Notation=1\nNotationWidth=260\nNotationHeight=380\n");
    StartAndSettle();
    EXPECT_EQ(Outer(), QSize(260, 380));
    Drag(150, 210);
    EXPECT_EQ(Outer(), QSize(150, 210));
}

class KeptSizeFallsBack : public NotationWindowTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(KeptSizeFallsBack, ToThePinnedSize) {
    Store(std::string("Notation=1\n") + GetParam());
    StartAndSettle();
    EXPECT_EQ(Outer(), QSize(140, 200)) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(BadValues, KeptSizeFallsBack,
                         testing::Values("NotationWidth=100\nNotationHeight=380\n",
                                         "NotationWidth=260\nNotationHeight=-5\n",
                                         "NotationWidth=99999\nNotationHeight=380\n",
                                         "NotationWidth=wide\nNotationHeight=380\n",
                                         "NotationHeight=380\n"));

TEST_F(NotationWindowTest, OffThePinnedSizeComesBackAndTheSizeIsKeptForTheNextTime) {
    Store("Notation=1\n");
    StartAndSettle();
    Drag(320, 400);
    Store("Notation=0\n");
    View()->LoadSettings(); // as after the dialog
    testing_support::Pump(30);
    EXPECT_EQ(Outer(), QSize(140, 200));
    EXPECT_EQ(Kept(), QSize(320, 400));
    Drag(300, 420); // pinned again
    EXPECT_EQ(Outer(), QSize(140, 200));

    Store("Notation=1\nNotationWidth=320\nNotationHeight=400\n");
    View()->LoadSettings();
    testing_support::Pump(30);
    EXPECT_EQ(Outer(), QSize(320, 400));
}

TEST_F(NotationWindowTest, TheSizeIsKeptWhenTheWindowCloses) {
    Store("Notation=1\n");
    StartAndSettle();
    Drag(280, 360);
    app->m_pMainWnd->DestroyWindow();
    EXPECT_EQ(Kept(), QSize(280, 360));
}

TEST_F(NotationWindowTest, OffNothingIsKept) {
    StartAndSettle();
    Drag(280, 360);
    EXPECT_EQ(Outer(), QSize(140, 200));
    app->m_pMainWnd->DestroyWindow();
    EXPECT_EQ(Kept(), QSize(-1, -1));
}

} // namespace
} // namespace shell_test
