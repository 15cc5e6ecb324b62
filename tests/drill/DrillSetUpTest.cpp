// The drill view's set-up at its first activation and its release at
// destruction, against the recording sound library.
#include "DrillFixture.h"

#include "drill/NoteTable.h"
#include "framework/afx_testing.h"

#include "res/resource.h"

#include <QFile>
#include <QMessageBox>

namespace drill_test {
namespace {

using kbgm_recorder::CallsOf;
using kbgm_recorder::Names;

std::string PathOf(int row) {
    return std::string("Data\\") + g_noteTable[row].file + ".mid";
}

using DrillSetUpTest = DrillFixture;

TEST_F(DrillSetUpTest, ConstructionGivesTheInitialState) {
    EXPECT_EQ(view->m_bFirstActivate, 1);
    EXPECT_EQ(view->m_bSoundOn, 1);
    EXPECT_EQ(view->m_bWordOn, 1);
    EXPECT_EQ(view->m_bUpNoteOnly, 1);
    EXPECT_EQ(view->m_nInterval, 2000u);
    EXPECT_EQ(view->m_nNote, 1);
    EXPECT_EQ(view->m_nSinterval, 0u);
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 0u);
    EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CSolvaretView");
    EXPECT_EQ(view->GetRuntimeClass()->m_pBaseClass, RuntimeClassOf<CView>());
}

TEST_F(DrillSetUpTest, FirstActivationReadsSettingsStartsTimerOpensThenLoadsEveryRow) {
    Store("Interval", 1234);
    Store("Sinterval", 300);
    Store("SoundOn", 0);
    // At the moment the library is opened, the settings are read and the timer runs.
    UINT periodAtOpen = 0;
    UINT intervalAtOpen = 0;
    kbgm_recorder::SetHook([&](const kbgm_recorder::Call& call) {
        if (call.name == "KBGMOpen") {
            periodAtOpen = afx::GetTimerPeriod(*view, NOTE_TIMER_ID);
            intervalAtOpen = view->m_nInterval;
        }
    });
    Activate();
    EXPECT_EQ(view->m_bFirstActivate, 0);
    EXPECT_EQ(periodAtOpen, 1234u);
    EXPECT_EQ(intervalAtOpen, 1234u);
    EXPECT_EQ(view->m_nSinterval, 300u);
    EXPECT_EQ(view->m_bSoundOn, 0);

    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[0], "KBGMOpen");
    const auto open = CallsOf("KBGMOpen");
    EXPECT_EQ(open[0].args, (std::vector<std::int64_t>{10, -1}));
    const auto loads = CallsOf("KBGMLoadFile");
    ASSERT_EQ(loads.size(), 29u);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(loads[i].path, PathOf(i));
        EXPECT_EQ(loads[i].pointer, &g_noteTable[i].sound) << i;
        EXPECT_EQ(g_noteTable[i].sound, kbgm_recorder::HandleOfLoad(i)) << i;
    }
    EXPECT_EQ(loads[0].path, "Data\\6C.mid");
    EXPECT_EQ(loads[28].path, "Data\\2C.mid");
    EXPECT_EQ(g_noteTable[29].sound, 0u); // the terminator row is not loaded
    EXPECT_TRUE(modals.Boxes().empty());
}

TEST_F(DrillSetUpTest, AFailedOpenShowsOneAndLoadingGoesOn) {
    kbgm_recorder::SetResult("KBGMOpen", 3);
    Activate();
    EXPECT_EQ(BoxTexts(modals), std::vector<std::string>{"1"});
    ASSERT_EQ(modals.Boxes().size(), 1u);
    EXPECT_EQ(modals.Boxes()[0].title, "Solvaret");
    EXPECT_EQ(modals.Boxes()[0].icon, int(QMessageBox::Warning));
    EXPECT_EQ(CallsOf("KBGMLoadFile").size(), 29u);
    EXPECT_EQ(g_noteTable[28].sound, kbgm_recorder::HandleOfLoad(28));
}

TEST_F(DrillSetUpTest, EachFailedLoadShowsItsOwnTwoBeforeTheNextRowIsTried) {
    kbgm_recorder::SetResult("KBGMLoadFile", 4); // no sample files at all
    std::vector<std::size_t> boxesBeforeLoad;
    kbgm_recorder::SetHook([&](const kbgm_recorder::Call& call) {
        if (call.name == "KBGMLoadFile") {
            boxesBeforeLoad.push_back(modals.Boxes().size());
        }
    });
    Activate();
    EXPECT_EQ(BoxTexts(modals), std::vector<std::string>(29, "2"));
    ASSERT_EQ(boxesBeforeLoad.size(), 29u);
    for (std::size_t i = 0; i < 29; ++i) {
        EXPECT_EQ(boxesBeforeLoad[i], i) << "row " << i;
    }
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(g_noteTable[i].sound, 0u);
    }
}

TEST_F(DrillSetUpTest, OnlyTheFailingRowsShowTwo) {
    kbgm_recorder::FailLoadOf(PathOf(4));
    kbgm_recorder::FailLoadOf(PathOf(20));
    Activate();
    EXPECT_EQ(BoxTexts(modals), (std::vector<std::string>{"2", "2"}));
    EXPECT_EQ(g_noteTable[4].sound, 0u);
    EXPECT_EQ(g_noteTable[20].sound, 0u);
    EXPECT_NE(g_noteTable[5].sound, 0u);
    EXPECT_EQ(CallsOf("KBGMLoadFile").size(), 29u);
}

TEST_F(DrillSetUpTest, DestructionFreesEveryRowInOrderThenCloses) {
    kbgm_recorder::FailLoadOf(PathOf(7));
    Activate();
    kbgm_recorder::Reset();
    DestroyView();
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names.back(), "KBGMClose");
    const auto frees = CallsOf("KBGMFree");
    ASSERT_EQ(frees.size(), 29u);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(frees[i].args, std::vector<std::int64_t>{g_noteTable[i].sound}) << i;
    }
    EXPECT_EQ(frees[7].args, std::vector<std::int64_t>{0}); // the row that did not load
    EXPECT_EQ(frees[8].args, std::vector<std::int64_t>{kbgm_recorder::HandleOfLoad(7)});
}

TEST_F(DrillSetUpTest, AViewDestroyedBeforeAnyActivationStillFreesAndCloses) {
    DestroyView();
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names.back(), "KBGMClose");
    EXPECT_TRUE(CallsOf("KBGMOpen").empty());
    for (const auto& call : CallsOf("KBGMFree")) {
        EXPECT_EQ(call.args, std::vector<std::int64_t>{0});
    }
}

TEST_F(DrillSetUpTest, AfterAFailedOpenDestructionStillCloses) {
    kbgm_recorder::SetResult("KBGMOpen", 3);
    Activate();
    kbgm_recorder::Reset();
    DestroyView();
    EXPECT_EQ(CallsOf("KBGMFree").size(), 29u);
    EXPECT_EQ(Names().back(), "KBGMClose");
}

TEST_F(DrillSetUpTest, DeactivationsAndLaterActivationsRunNoSetUp) {
    view->OnActivateView(FALSE, nullptr, view); // a deactivation first leaves the flag set
    EXPECT_EQ(view->m_bFirstActivate, 1);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 0u);

    Activate();
    ASSERT_EQ(Names().size(), 30u);
    // A new stored interval is not read again by later activations.
    Store("Interval", 700);
    kbgm_recorder::Reset();
    view->OnActivateView(FALSE, nullptr, view);
    view->OnActivateView(TRUE, view, nullptr);
    view->OnActivateView(TRUE, view, view);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(view->m_nInterval, 2000u);
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 2000u);
    EXPECT_TRUE(modals.Boxes().empty());
}

TEST_F(DrillSetUpTest, NothingStoredGivesTheConstructionValues) {
    Activate();
    EXPECT_EQ(view->m_bSoundOn, 1);
    EXPECT_EQ(view->m_bWordOn, 1);
    EXPECT_EQ(view->m_bUpNoteOnly, 1);
    EXPECT_EQ(view->m_nInterval, 2000u);
    EXPECT_EQ(view->m_nSinterval, 0u);
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 2000u);
    EXPECT_FALSE(QFile::exists(config.SettingsFile())) << "reading wrote the store";
}

TEST_F(DrillSetUpTest, TheOptionsCommandIsInTheViewsTable) {
    EXPECT_TRUE(view->HasCommandHandler(ID_OPTIONS));
}

} // namespace
} // namespace drill_test
