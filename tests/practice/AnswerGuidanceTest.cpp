// What answer mode tells the learner: the hint while nobody has answered yet,
// every line fitting the 140-pixel window, the record window's line about MIDI,
// and the settings group there (time to answer, next note, answer keys).
#include "PracticeFixture.h"

#include "framework/afx_testing.h"
#include "framework/afxgdi.h"
#include "practice/AnswerSettings.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>

namespace practice_test {
namespace {

// The text's room: the window's 140 pixels less a frame of 1 pixel each side (openbox's)
// and the label's left edge at 20.
constexpr int kTextRoom = 140 - 2 - 20;

int Width(const QString& text) {
    return QFontMetrics(afx::DrawTextFont()).horizontalAdvance(text);
}

class AnswerGuidanceTest : public PracticeFixture {
protected:
    void SetUp() override {
        // No MIDI system: no JACK server of this name, and no ALSA sequencer in the test's set-up.
        qputenv("JACK_DEFAULT_SERVER", "solvaret-no-such-server");
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
    }
    void ShowNote(int note) {
        view->StopTick(); // the test shows its notes itself
        view->m_nNote = note;
        Mode()->NoteShown(note, 29);
    }
};

TEST_F(AnswerGuidanceTest, EveryLineFitsTheWindow) {
    ActivateWith(100000, 0);
    std::vector<QString> lines;
    for (UINT id : {IDS_PRACTICE_PAUSED, IDS_PRACTICE_TIME_UP, IDS_PRACTICE_HINT_LETTERS,
                    IDS_PRACTICE_HINT_LETTERS_MIDI, IDS_PRACTICE_HINT_DOREMI,
                    IDS_PRACTICE_HINT_DOREMI_MIDI}) {
        lines.push_back(practice::Text(id));
    }
    lines.push_back(practice::Text(IDS_PRACTICE_RIGHT).arg(QStringLiteral("29.99")));
    // Every wrong key of the piano a note can get, in the octaves of its own letter and beside it.
    for (int note = 1; note <= 29; ++note) {
        for (int offset : {-36, -24, -12, 12, 24, 36, 1, -1}) {
            const int key = practice::KeyOfNote(note) + offset;
            if (key < 21 || key > 108) {
                continue;
            }
            ShowNote(note);
            PlayKey(key);
            lines.push_back(Mode()->SecondLine());
            PlayKey(key); // the second wrong answer ends the note
        }
    }
    for (const QString& line : lines) {
        EXPECT_LE(Width(line), kTextRoom) << line.toStdString();
    }
    EXPECT_GT(lines.size(), 29u * 4);
}

// With no MIDI system the record window says so in one line, and the hint names no keyboard.
TEST_F(AnswerGuidanceTest, WithoutAMidiSystemTheRecordWindowSaysSoAndTheHintNamesNoKeyboard) {
    ActivateWith(100000, 0);
    ASSERT_NE(Mode()->Midi(), nullptr);
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return Mode()->Midi()->CurrentStatus().checked; }, 10000));
    ASSERT_FALSE(Mode()->Midi()->CurrentStatus().systemFound) << "a MIDI system answered here";
    const QString none = QString::fromUtf8(u8"MIDI入力が使えません。文字キーで答えられます。");
    EXPECT_EQ(Mode()->StatusLine(), none);
    view->OnPracticeRecord();
    ASSERT_NE(Mode()->Window(), nullptr);
    EXPECT_EQ(Mode()->Window()->StatusLine()->text(), none);
    EXPECT_TRUE(Mode()->Window()->StatusLine()->isVisible());
    EXPECT_FALSE(Mode()->Window()->StatusLine()->text().contains(u'\n'));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Mode()->Paused(); }, 1000));
    QWidget* drill = view->GetWidget()->window();
    drill->activateWindow();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return drill->isActiveWindow(); }, 1000));
    ClickView(); // back from the record window's pause
    ASSERT_TRUE(NoteWaits());
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"cdefgabで回答"));
    // The hint goes with the first answer of the run, right or wrong, and comes back when the
    // mode is turned on again.
    TypeLetter(practice::LetterOfNote(view->m_nNote) == 'D' ? 'E' : 'D');
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"× ")));
    TypeLetter(practice::LetterOfNote(view->m_nNote));
    ASSERT_FALSE(Mode()->Waiting());
    ASSERT_TRUE(NoteWaits());
    EXPECT_TRUE(Mode()->SecondLine().isEmpty());
    view->OnPracticeMode();
    view->OnPracticeMode();
    ASSERT_TRUE(NoteWaits());
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"cdefgabで回答"));
}

// The settings group of the record window keeps each choice in [Practice] at once; answer mode
// follows it from the next note (the keys and the hint at once).
TEST_F(AnswerGuidanceTest, TheRecordWindowsSettingsSetThePaceAndTheKeys) {
    StorePractice(kAnswerTime, 12345); // not offered: shown and used as the default
    ActivateWith(100000, 0);
    view->OnPracticeRecord();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Mode()->Paused(); }, 1000));
    practice::AnswerSettingsBox* box = Mode()->Window()->Settings();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->AnswerTimeBox()->currentData().toUInt(), 5000u);
    EXPECT_EQ(box->AnswerTimeBox()->currentText(), QString::fromUtf8(u8"5秒"));
    EXPECT_EQ(box->NextDelayBox()->currentText(), QString::fromUtf8(u8"1秒"));
    EXPECT_EQ(box->KeysBox()->currentText(), QStringLiteral("c d e f g a b"));
    EXPECT_EQ(box->AnswerTimeBox()->count(), 31);
    EXPECT_EQ(box->AnswerTimeBox()->itemText(30), QString::fromUtf8(u8"制限なし"));
    EXPECT_EQ(box->NextDelayBox()->itemText(0), QString::fromUtf8(u8"0.5秒"));
    EXPECT_EQ(box->NextDelayBox()->itemText(9), QString::fromUtf8(u8"5秒"));

    box->AnswerTimeBox()->setCurrentIndex(30);
    box->NextDelayBox()->setCurrentIndex(2);
    box->KeysBox()->setCurrentIndex(1);
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kAnswerTime, 7), 0u);
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kNextDelay, 7), 1500u);
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kAnswerKeys, 7), 1u);
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"一時停止中"));

    ClickView();
    EXPECT_FALSE(Mode()->Paused());
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"ドレミ（drmfslt）で回答"));
    ShowNote(15); // 4C: ド, the key d
    EXPECT_EQ(Mode()->WaitMs(), 0) << "no limit";
    TypeLetter('C');
    EXPECT_TRUE(Mode()->Waiting()) << "c is no do-re-mi key";
    TypeLetter('D');
    EXPECT_FALSE(Mode()->Waiting());
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 1500u);
    // A window made afresh shows what is stored.
    practice::AnswerSettingsBox again(nullptr);
    EXPECT_EQ(again.AnswerTimeBox()->currentText(), QString::fromUtf8(u8"制限なし"));
    EXPECT_EQ(again.NextDelayBox()->currentText(), QString::fromUtf8(u8"1.5秒"));
    EXPECT_EQ(again.KeysBox()->currentText(), QString::fromUtf8(u8"ドレミ（d r m f s l t）"));
}

} // namespace
} // namespace practice_test
