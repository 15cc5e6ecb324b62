// With answer mode off, letters typed and MIDI keys played change nothing of
// the drill's own cycle: every tick's repaint pauses, stops, plays and prints
// the label, and nothing more.
#include "PracticeFixture.h"

#include "LabelInk.h"

#include "drill/NoteTable.h"
#include "framework/afx_testing.h"
#include "practice/core/NoteNames.h"

#include <QFile>

#include <algorithm>
#include <set>

namespace practice_test {
namespace {

using kbgm_recorder::Calls;

TEST_F(PracticeFixture, WithAnswerModeOffKeysAndLettersLeaveThePassiveCycle) {
    ActivateWith(100000, 40);
    std::vector<DWORD> pauses;
    afx::SetSleepFunction([&pauses](DWORD ms) { pauses.push_back(ms); });
    kbgm_recorder::Reset();
    std::vector<std::int64_t> shown;
    for (int i = 0; i < 12; ++i) {
        Tick();
        shown.push_back(g_noteTable[view->m_nNote - 1].sound);
        for (char letter : {'C', 'D', 'E', 'F', 'G', 'A', 'B'}) {
            TypeLetter(letter);
        }
        PlayKey(60);
        PlayKey(practice::KeyOfNote(view->m_nNote));
        testing_support::Pump(5);
        EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 100000u);
        // Exactly the label's one line, nothing under it.
        const std::set<pixels::Pixel> ink = pixels::LabelInk(Surface());
        EXPECT_FALSE(
            std::ranges::any_of(ink, [](const pixels::Pixel& p) { return p.second >= 142; }));
        EXPECT_TRUE(LabelAreaDrawn());
    }
    std::vector<std::string> expected;
    std::vector<std::int64_t> played;
    for (const auto& call : Calls()) {
        if (call.name == "KBGMPlay") {
            played.push_back(call.args[0]);
        }
    }
    for (int i = 0; i < 12; ++i) {
        expected.insert(expected.end(), {"KBGMStop", "KBGMPlay"});
    }
    EXPECT_EQ(kbgm_recorder::Names(), expected);
    EXPECT_EQ(played, shown);
    EXPECT_EQ(pauses, std::vector<DWORD>(12, 40));
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

} // namespace
} // namespace practice_test
