// The repaint's steps in order, for the settings that choose them: the pause,
// the stop, the play, the label, the message on a failed play, the failure
// paths of the pen and the brush, and that the note is on screen while the
// repaint pauses.
#include "DrawingExpectations.h"
#include "DrillFixture.h"

#include "drill/NoteTable.h"
#include "framework/afx_testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace drill_test {
namespace {

using kbgm_recorder::CallsOf;

// Everything the repaint did, in order: sound library calls by name and
// pauses as "Sleep <ms>".
std::vector<std::string> g_log;

void RecordSleep(DWORD ms) {
    g_log.push_back("Sleep " + std::to_string(ms));
}

class DrillRepaintOrderTest : public DrillFixture {
protected:
    void SetUp() override {
        DrillFixture::SetUp();
        Store("Interval", 1000000); // no tick during the test
        Activate();
        g_log.clear();
        afx::SetSleepFunction(RecordSleep);
        kbgm_recorder::SetHook([](const kbgm_recorder::Call& call) { g_log.push_back(call.name); });
    }
    // Whether the label rectangle of image holds dark pixels.
    static bool HasLabel(const QImage& image) { return !pixels::LabelInk(image).empty(); }
    static bool HasNotehead(const QImage& image, int note) {
        const int d = int(image.devicePixelRatio());
        return qGray(image.pixel(41 * d, 4 * note * d)) == 0 &&
               qGray(image.pixel(49 * d, 4 * note * d)) == 0;
    }
};

struct SettingsCase {
    BOOL sound;
    BOOL words;
    UINT pause;
    std::vector<std::string> log;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << "SoundOn=" << c.sound << " WordOn=" << c.words << " Sinterval=" << c.pause;
}

class DrillRepaintSettingsTest : public DrillRepaintOrderTest,
                                 public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(DrillRepaintSettingsTest, PauseStopAndPlayFollowTheSettings) {
    const SettingsCase& c = GetParam();
    view->m_nNote = 9;
    view->m_bSoundOn = c.sound;
    view->m_bWordOn = c.words;
    view->m_nSinterval = c.pause;
    bool labelAtPlay = false;
    kbgm_recorder::SetHook([&](const kbgm_recorder::Call& call) {
        g_log.push_back(call.name);
        if (call.name == "KBGMPlay") {
            labelAtPlay = HasLabel(*view->GetPaintSurface());
        }
    });
    RepaintNow();
    EXPECT_EQ(g_log, c.log);
    for (const auto& play : CallsOf("KBGMPlay")) {
        EXPECT_EQ(play.args, (std::vector<std::int64_t>{g_noteTable[8].sound, 0}));
    }
    EXPECT_FALSE(labelAtPlay) << "the label comes after the sound";
    EXPECT_EQ(HasLabel(Surface()), bool(c.words));
    EXPECT_TRUE(modals.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DrillRepaintSettingsTest,
    ::testing::Values(SettingsCase{1, 1, 0, {"KBGMStop", "KBGMPlay"}},
                      SettingsCase{1, 1, 700, {"Sleep 700", "KBGMStop", "KBGMPlay"}},
                      SettingsCase{1, 0, 700, {"Sleep 700", "KBGMStop", "KBGMPlay"}},
                      SettingsCase{0, 1, 700, {"Sleep 700", "KBGMStop"}},
                      SettingsCase{0, 1, 0, {"KBGMStop"}}, SettingsCase{0, 0, 700, {"KBGMStop"}},
                      SettingsCase{0, 0, 0, {"KBGMStop"}},
                      SettingsCase{1, 0, 0, {"KBGMStop", "KBGMPlay"}},
                      SettingsCase{2, 0, 5, {"Sleep 5", "KBGMStop", "KBGMPlay"}},
                      // A pause longer than the Options dialog accepts is cut to 9500 ms.
                      SettingsCase{1, 1, 9500, {"Sleep 9500", "KBGMStop", "KBGMPlay"}},
                      SettingsCase{1, 1, 9501, {"Sleep 9500", "KBGMStop", "KBGMPlay"}},
                      SettingsCase{0, 1, 4294967295u, {"Sleep 9500", "KBGMStop"}}));

TEST_F(DrillRepaintOrderTest, ThePauseIsRealTimeBeforeTheSound) {
    afx::SetSleepFunction(nullptr);
    view->m_nSinterval = 150;
    const auto start = std::chrono::steady_clock::now();
    RepaintNow();
    const auto stops = CallsOf("KBGMStop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_GE(stops[0].at - start, std::chrono::milliseconds(150));
    // The play follows the stop at once: well within the pause (a loaded machine may hold the
    // thread for a while between the two calls).
    EXPECT_LT(CallsOf("KBGMPlay").at(0).at - stops[0].at, std::chrono::milliseconds(120));
}

TEST_F(DrillRepaintOrderTest, AFailedPlayShowsThreeAndTheLabelStillFollows) {
    kbgm_recorder::SetResult("KBGMPlay", 6);
    view->m_nNote = 3;
    bool labelWhileBoxShows = true;
    AnswerNextBox([&] { labelWhileBoxShows = HasLabel(*view->GetPaintSurface()); });
    RepaintNow();
    EXPECT_EQ(BoxTexts(modals), std::vector<std::string>{"3"});
    EXPECT_EQ(modals.Boxes().at(0).title, "Solvaret");
    EXPECT_FALSE(labelWhileBoxShows);
    EXPECT_TRUE(HasLabel(Surface()));
    // Every repaint tries again and shows the message again.
    RepaintNow();
    EXPECT_EQ(BoxTexts(modals), (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(CallsOf("KBGMPlay").size(), 2u);
}

// A tick while "3" is open picks a new note and its repaint, nested in the
// box's loop, draws it; once the box is closed, the outer repaint prints the
// label of the note that is current then, not that of the note it began with.
TEST_F(DrillRepaintOrderTest, AfterAClosedThreeTheLabelIsThatOfTheNoteThenCurrent) {
    view->m_nNote = 20;
    RepaintNow();
    const QImage expected = Surface(); // note 20 and its label alone
    kbgm_recorder::SetResult("KBGMPlay", 6);
    view->m_nNote = 3;
    AnswerNextBox([&] {
        view->m_nNote = 20; // as the tick picks it
        RepaintNow();
    });
    RepaintNow();
    ASSERT_EQ(BoxTexts(modals), std::vector<std::string>{"3"});
    const QImage shown = Surface();
    const int d = int(shown.devicePixelRatio());
    const QRect label(kLabelLeft * d, kLabelTop * d, shown.width() - kLabelLeft * d,
                      shown.height() - kLabelTop * d);
    EXPECT_EQ(shown.copy(label), expected.copy(label)) << "another note's label under note 20";
    EXPECT_TRUE(HasNotehead(shown, 20));
}

TEST_F(DrillRepaintOrderTest, RepaintsUnderAnOpenThreeDoNotStackMoreBoxes) {
    kbgm_recorder::SetResult("KBGMPlay", 6);
    int stacked = 0;
    modals.Then([&](QWidget* first) {
        // A box opened over the first one is counted and closed by this timer,
        // so that the test ends either way.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box != nullptr && box != first && box->isVisible()) {
                    ++stacked;
                    box->buttons().front()->click();
                }
            }
        });
        closer.start();
        // Three more repaints come while the first box is open.
        for (int i = 0; i < 3; ++i) {
            RepaintNow();
        }
        closer.stop();
        first->findChildren<QAbstractButton*>().front()->click();
    });
    RepaintNow();
    EXPECT_EQ(stacked, 0);
    EXPECT_EQ(CallsOf("KBGMPlay").size(), 4u); // each repaint still tried to play
    EXPECT_TRUE(HasLabel(Surface()));
    // Once it is closed, the next failing repaint shows the message again.
    RepaintNow();
    EXPECT_EQ(BoxTexts(modals), (std::vector<std::string>{"3", "3"}));
}

TEST_F(DrillRepaintOrderTest, ARestoredWindowRepeatsPauseStopPlayAndLabel) {
    view->m_nNote = 12;
    view->m_nSinterval = 40;
    RepaintNow();
    const std::vector<std::string> once{"Sleep 40", "KBGMStop", "KBGMPlay"};
    ASSERT_EQ(g_log, once);
    g_log.clear();
    QWidget* window = host.GetWidget();
    window->showMinimized();
    testing_support::Pump(20);
    window->showNormal(); // the window system restores the window: no tick involved
    ASSERT_TRUE(testing_support::PumpUntil([] { return g_log.size() >= 3; }));
    EXPECT_EQ(g_log, once);
    const auto plays = CallsOf("KBGMPlay");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].args, plays[1].args);
    EXPECT_TRUE(HasLabel(Surface()));
    EXPECT_TRUE(HasNotehead(Surface(), 12));
}

TEST_F(DrillRepaintOrderTest, WhenThePenCannotBeMadeNothingIsDrawnOrPlayed) {
    view->m_nSinterval = 100;
    afx::FailNextGdiCreations(1, 0);
    RepaintNow();
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(pixels::Black(Surface()).empty());
    EXPECT_TRUE(modals.Boxes().empty());
}

TEST_F(DrillRepaintOrderTest, WhenTheBrushCannotBeMadeOnlyTheStaffStemAndTicksAreDrawn) {
    view->m_nNote = 18; // in a space: the notehead's box holds nothing but the stem
    view->m_nSinterval = 100;
    afx::FailNextGdiCreations(0, 1);
    RepaintNow();
    EXPECT_TRUE(g_log.empty()) << "no pause, no stop, no play";
    const QImage image = Surface();
    const int d = int(image.devicePixelRatio());
    EXPECT_EQ(pixels::Black(image), Scaled(LinesOf(18), d));
    EXPECT_FALSE(HasLabel(image));
}

TEST_F(DrillRepaintOrderTest, TheNoteIsOnScreenDuringThePauseAndTheLabelIsNotYet) {
    view->m_nNote = 2;
    RepaintNow(); // note 2 with its label on screen
    QImage seen;
    afx::SetSleepFunction([this, &seen](DWORD) { seen = Screen(); });
    view->m_nNote = 20;
    view->m_nSinterval = 500;
    RepaintNow();
    ASSERT_FALSE(seen.isNull());
    QImage shown = seen;
    const int d = int(view->GetPaintSurface()->devicePixelRatio());
    shown.setDevicePixelRatio(d);
    EXPECT_TRUE(HasNotehead(shown, 20)) << "the new note is not on screen during the pause";
    EXPECT_FALSE(HasNotehead(shown, 2)) << "the old note is still on screen";
    // Qt's offscreen screen grabs only the window's logical size in device
    // pixels; at a ratio of 1 that is the whole view, label rectangle included.
    if (d == 1) {
        ASSERT_GE(shown.height(), kLabelBottom);
    }
    EXPECT_FALSE(HasLabel(shown)) << "the label came before the pause ended";
    EXPECT_TRUE(HasLabel(Surface()));
}

} // namespace
} // namespace drill_test
