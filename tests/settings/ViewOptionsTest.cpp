// The drill view's Options command: the dialog over the running drill, and
// the drill taking up what is stored once the dialog has closed, whichever
// button closed it.
#include "DialogDriving.h"
#include "HostWnd.h"
#include "KbgmRecorder.h"
#include "Messages.h"
#include "TestSupport.h"

#include "drill/SolvaretView.h"
#include "framework/afx_testing.h"
#include "framework/afxwin.h"
#include "res/Dialogs.h"
#include "res/resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace options_testing;
using testing_support::HostWnd;

namespace {

// What the drill runs with.
struct DrillSettings {
    BOOL sound, word;
    UINT interval;
    BOOL mode;
    UINT pause;
    bool operator==(const DrillSettings&) const = default;
};
std::ostream& operator<<(std::ostream& os, const DrillSettings& s) {
    return os << "sound " << s.sound << " word " << s.word << " interval " << s.interval << " mode "
              << s.mode << " pause " << s.pause;
}

class ViewOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_resources.dialogs = g_dialogTemplates;
        afx::SetResources(&m_resources);
        m_app.SetRegistryKey("Solvaret");
        kbgm_recorder::Reset();
        // The drill's pause before sound and name is not under test here.
        afx::SetSleepFunction([](DWORD) {});
    }
    void TearDown() override {
        m_host.DestroyWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.m_pMainWnd = nullptr;
        afx::SetResources(nullptr);
        afx::SetSleepFunction(nullptr);
        kbgm_recorder::Reset();
    }
    // The view in a shown main window, after its first activation.
    void StartDrill() {
        m_view = static_cast<CSolvaretView*>(RuntimeClassOf<CSolvaretView>()->CreateObject());
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(m_host.Create());
        ASSERT_TRUE(m_host.CreateChild(m_view));
        m_host.GetWidget()->resize(200, 200);
        m_view->GetWidget()->setGeometry(0, 0, 200, 200);
        m_host.ShowWindow(SW_SHOW);
        m_app.m_pMainWnd = &m_host;
        m_view->OnActivateView(TRUE, m_view, nullptr);
    }
    DrillSettings Drill() const {
        return {m_view->m_bSoundOn, m_view->m_bWordOn, m_view->m_nInterval, m_view->m_bUpNoteOnly,
                m_view->m_nSinterval};
    }
    // The Options command as the menu sends it.
    void ChooseOptions() { ASSERT_TRUE(m_view->OnCmdMsg(ID_OPTIONS)); }

    // The dialog's controls, found in the open dialog by their ids.
    static QWidget* Item(QWidget* dialog, int id) {
        return dialog->findChild<QWidget*>(QString::number(id));
    }
    static void Type(QWidget* dialog, const char* interval, const char* pause) {
        TypeInto(qobject_cast<QLineEdit*>(Item(dialog, IDC_INTERVAL)), interval);
        TypeInto(qobject_cast<QLineEdit*>(Item(dialog, IDC_SINTERVAL)), pause);
    }
    static void Press(QWidget* dialog, int id) {
        ClickLater(qobject_cast<QAbstractButton*>(Item(dialog, id)));
    }

    testing_support::TempConfig m_config;
    CWinApp m_app{"Solvaret"};
    ResourceTable m_resources;
    testing_support::ModalDriver m_driver;
    HostWnd m_host;
    CSolvaretView* m_view = nullptr;
};

TEST_F(ViewOptionsTest, CancelStillReloadsWhatIsStoredAndRestartsTheTimer) {
    ASSERT_NO_FATAL_FAILURE(StartDrill());
    ASSERT_EQ(afx::GetTimerPeriod(*m_view, NOTE_TIMER_ID), 2000u);
    m_driver.Then([this](QWidget* dialog) {
        // Another running copy stores new values while the dialog is open.
        m_app.WriteProfileInt("Setting", "Interval", 700);
        m_app.WriteProfileInt("Setting", "WordOn", 0);
        Press(dialog, IDCANCEL);
    });
    ChooseOptions();
    EXPECT_EQ(m_driver.ModalsSeen(), 1);
    EXPECT_EQ(Drill(), (DrillSettings{1, 0, 700, 1, 0}));
    EXPECT_EQ(afx::GetTimerPeriod(*m_view, NOTE_TIMER_ID), 700u);
}

TEST_F(ViewOptionsTest, AcceptedOkGivesTheDrillTheNewValues) {
    ASSERT_NO_FATAL_FAILURE(StartDrill());
    QWidget* owner = nullptr;
    m_driver.Then([&](QWidget* dialog) {
        owner = dialog->parentWidget();
        ClickLater(qobject_cast<QAbstractButton*>(Item(dialog, IDC_UP_NOTE_ONLY)));
        Type(dialog, "1500", "1000");
        Press(dialog, IDOK);
    });
    ChooseOptions();
    EXPECT_EQ(owner, m_host.GetWidget()); // the main window owns the dialog
    EXPECT_EQ(Drill(), (DrillSettings{1, 1, 1500, 0, 1000}));
    EXPECT_EQ(afx::GetTimerPeriod(*m_view, NOTE_TIMER_ID), 1500u);
}

// A refused OK followed by Cancel: the drill runs with what that press stored.
struct RefusedCase {
    const char* name;
    const char* interval;
    const char* pause;
    const QString* message;
    DrillSettings drill;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewOptionsRefusedTest : public ViewOptionsTest,
                               public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ViewOptionsRefusedTest, DrillRunsWithWhatTheRefusedPressStored) {
    const RefusedCase& c = GetParam();
    m_config.WriteFile("[Setting]\nSoundOn=1\nWordOn=1\nInterval=3000\nUpNoteOnly=1\n"
                       "Sinterval=2000\n");
    ASSERT_NO_FATAL_FAILURE(StartDrill());
    ASSERT_EQ(Drill(), (DrillSettings{1, 1, 3000, 1, 2000}));
    m_driver.Then([&](QWidget* dialog) {
        QTest::mouseClick(Item(dialog, IDC_SOUND_ON), Qt::LeftButton, {}, QPoint(5, 5));
        Type(dialog, c.interval, c.pause);
        Press(dialog, IDOK);
    });
    m_driver.ThenClick("OK");
    m_driver.Then([](QWidget* dialog) { Press(dialog, IDCANCEL); });
    ChooseOptions();
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, *c.message);
    EXPECT_EQ(Drill(), c.drill);
    EXPECT_EQ(afx::GetTimerPeriod(*m_view, NOTE_TIMER_ID), c.drill.interval);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ViewOptionsRefusedTest,
    ::testing::Values(
        // Sound off is stored; interval and pause stay as they were.
        RefusedCase{"Interval", "50", "0", &kIntervalMessage, {0, 1, 3000, 1, 2000}},
        // Sound off and the new interval are stored; the earlier pause stays,
        // although it is longer than the new interval allows.
        RefusedCase{"Pause", "800", "600", &kPauseMessage, {0, 1, 800, 1, 2000}},
        RefusedCase{"ShortInterval", "300", "0", &kPauseMessage, {0, 1, 300, 1, 2000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewOptionsTest, DrillGoesOnBehindTheOpenDialog) {
    m_config.WriteFile("[Setting]\nInterval=100\nSoundOn=1\n");
    ASSERT_NO_FATAL_FAILURE(StartDrill());
    int repaintsWhileOpen = 0;
    bool dialogWasOpen = false;
    m_driver.Then([&](QWidget* dialog) {
        dialogWasOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        const size_t before = kbgm_recorder::CallsOf("KBGMStop").size();
        // Each new note repaints, and each repaint stops the sound and plays the next.
        testing_support::PumpUntil(
            [&] { return kbgm_recorder::CallsOf("KBGMStop").size() >= before + 4; }, 3000);
        repaintsWhileOpen = int(kbgm_recorder::CallsOf("KBGMStop").size() - before);
        Press(dialog, IDCANCEL);
    });
    ChooseOptions();
    EXPECT_TRUE(dialogWasOpen);
    EXPECT_GE(repaintsWhileOpen, 4);
}

} // namespace
