// Answer mode with the microphone: the menu item that turns listening on (and answer mode with
// it), its setting, the octave setting judged, the program's own note muted while it sounds,
// and the record window's status line for a missing server or source, against no server and
// against a private PulseAudio whose null sink "mic" is the default source.
#include "PracticeFixture.h"

#include "DesktopSession.h"
#include "MicrophoneSink.h"
#include "TestSupport.h"
#include "practice/ListenBox.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "practice/core/NoteNames.h"
#include "practice/listen/MicInput.h"
#include "res/resource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <cstdlib>

namespace practice_test {
namespace {

using practice::Listening;
using practice::Text;
using Status = practice::listen::MicInput::Status;

class ListenWiringTest : public PracticeFixture {
protected:
    void SetUp() override {
        // No sound server answers here.
        setenv("PULSE_SERVER", "unix:/nonexistent/solvaret-no-server", 1);
        PracticeFixture::SetUp();
    }
    void TearDown() override {
        PracticeFixture::TearDown();
        unsetenv("PULSE_SERVER");
    }
    UINT Stored(const char* key) { return app.GetProfileInt(kPracticeSection, key, 7); }
    int Note() const { return view->m_nNote; }
    practice::RecordWindow* OpenWindow() {
        view->OnPracticeRecord();
        return Mode()->Window();
    }
};

TEST_F(ListenWiringTest, TheMenuItemTurnsListeningOnWithAnswerModeAndAnswerModeOffEndsIt) {
    ActivateWith(5000, 0);
    ASSERT_FALSE(Mode()->IsOn());
    view->OnPracticeListen();
    EXPECT_TRUE(Mode()->IsOn());
    EXPECT_TRUE(Mode()->ListenOn());
    EXPECT_TRUE(Mode()->Listen().IsOpen());
    EXPECT_EQ(Stored(kAnswerMode), 1u);
    EXPECT_EQ(Stored(kListen), 1u);

    view->OnPracticeMode(); // answer mode off
    EXPECT_FALSE(Mode()->IsOn());
    EXPECT_FALSE(Mode()->ListenOn());
    EXPECT_FALSE(Mode()->Listen().IsOpen()) << "the microphone closes with the mode";
    EXPECT_EQ(Stored(kListen), 0u);

    view->OnPracticeMode(); // answer mode on again: without the microphone
    EXPECT_TRUE(Mode()->IsOn());
    EXPECT_FALSE(Mode()->Listen().IsOpen());
    view->OnPracticeListen();
    EXPECT_TRUE(Mode()->Listen().IsOpen());
    view->OnPracticeListen(); // listening off; answer mode stays on
    EXPECT_TRUE(Mode()->IsOn());
    EXPECT_FALSE(Mode()->ListenOn());
    EXPECT_FALSE(Mode()->Listen().IsOpen());
    EXPECT_EQ(Stored(kListen), 0u);
    EXPECT_EQ(Stored(kAnswerMode), 1u);
}

TEST_F(ListenWiringTest, TheStoredSettingOpensTheMicrophoneAtStartOnlyWithAnswerMode) {
    StorePractice(kListen, 1);
    ActivateWith(5000, 0);
    EXPECT_FALSE(Mode()->ListenOn()) << "answer mode is off";
    EXPECT_FALSE(Mode()->Listen().IsOpen());
    StorePractice(kAnswerMode, 1);
    AttachAnswerMode();
    EXPECT_TRUE(Mode()->ListenOn());
    EXPECT_TRUE(Mode()->Listen().IsOpen());
}

TEST_F(ListenWiringTest, WithNoServerTheRecordWindowSaysSoAndLettersStillAnswer) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kListen, 1);
    ActivateWith(5000, 0);
    ASSERT_TRUE(testing_support::PumpUntil(
        [&] { return Mode()->Listen().Mic()->CurrentStatus() == Status::ServerRefused; }));
    EXPECT_EQ(Mode()->Listen().StatusText(), Text(IDS_LISTEN_REFUSED));
    Tick();
    ASSERT_TRUE(Mode()->Waiting());
    EXPECT_NE(Mode()->SecondLine(), Text(IDS_LISTEN_HINT)) << "nothing listens";
    Mode()->Take(practice::Answer::Letter(practice::LetterOfNote(Note()), practice::SteadyMs()));
    EXPECT_FALSE(Mode()->Waiting()) << "the letter answered";
    // The record window pauses the mode and the microphone closes; its message stays.
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Listen().IsOpen(); }));
    EXPECT_TRUE(window->StatusLine()->text().contains(Text(IDS_LISTEN_REFUSED)))
        << window->StatusLine()->text().toStdString();
    EXPECT_FALSE(window->StatusLine()->isHidden());
    view->OnPracticeListen(); // listening off
    EXPECT_FALSE(window->StatusLine()->text().contains(Text(IDS_LISTEN_REFUSED)))
        << "no microphone, no message";
}

// A key heard an octave off the note: wrong, unless the setting allows it; the row says where
// the answer came from and what was heard.
TEST_F(ListenWiringTest, AnotherOctaveIsRightOnlyWithTheSetting) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kListen, 1);
    ActivateWith(5000, 0);
    Tick();
    const int below = practice::KeyOfNote(Note()) - 12;
    Mode()->Listen().Heard(below, practice::SteadyMs());
    EXPECT_TRUE(Mode()->Waiting());
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"× ")));
    Mode()->Listen().Heard(below, practice::SteadyMs()); // the second wrong answer ends it
    EXPECT_FALSE(Mode()->Waiting());

    StorePractice(kListenOctaves, 1);
    Tick();
    ASSERT_TRUE(Mode()->Waiting());
    const int next = practice::KeyOfNote(Note());
    Mode()->Listen().Heard(next + 12, practice::SteadyMs() - 300);
    EXPECT_FALSE(Mode()->Waiting());
    EXPECT_TRUE(Mode()->SecondLine().startsWith(QString::fromUtf8(u8"○ ")));

    const auto rows = RowsOnDisk();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.front().input, "mic");
    EXPECT_EQ(rows.front().answer, QString::fromStdString(practice::KeyText(below)));
    EXPECT_FALSE(rows.front().right);
    EXPECT_EQ(rows.back().input, "mic");
    EXPECT_EQ(rows.back().answer, QString::fromStdString(practice::KeyText(next + 12)));
    EXPECT_TRUE(rows.back().right);
    EXPECT_GE(rows.back().ms, 0);
    EXPECT_LT(rows.back().ms, 200) << "timed to the sound's onset, before it was heard";
}

TEST_F(ListenWiringTest, TheRecordWindowsBoxWritesTheOctaveSetting) {
    StorePractice(kAnswerMode, 1);
    ActivateWith(5000, 0);
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QCheckBox* octaves = window->Listen()->OctavesBox();
    EXPECT_EQ(octaves->text(), Text(IDS_LISTEN_OCTAVES));
    EXPECT_FALSE(octaves->isChecked());
    octaves->click();
    EXPECT_EQ(Stored(kListenOctaves), 1u);
    EXPECT_TRUE(Listening::AnyOctave());
    octaves->click();
    EXPECT_EQ(Stored(kListenOctaves), 0u);
}

// The program's note after a right answer sounds with its tail: the microphone is muted for it;
// the next note cuts the sound, and the mute ends soon after.
TEST_F(ListenWiringTest, TheProgramsNoteIsMutedWhileItSounds) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kListen, 1);
    ActivateWith(5000, 0);
    Tick();
    EXPECT_EQ(Mode()->Listen().MutedUntilMs(), 0);
    kbgm_recorder::Reset();
    const qint64 before = practice::SteadyMs();
    Mode()->Listen().Heard(practice::KeyOfNote(Note()), before);
    const qint64 after = practice::SteadyMs();
    ASSERT_FALSE(Mode()->Waiting());
    ASSERT_EQ(kbgm_recorder::CallsOf("KBGMPlay").size(), 1u) << "the note sounds";
    EXPECT_GE(Mode()->Listen().MutedUntilMs(), before + Listening::kNoteSoundsMs);
    EXPECT_LE(Mode()->Listen().MutedUntilMs(), after + Listening::kNoteSoundsMs);
    Tick(); // the next note: the sound is cut
    const qint64 cut = practice::SteadyMs();
    EXPECT_LE(Mode()->Listen().MutedUntilMs(), cut + Listening::kCutRingsMs);
    EXPECT_GE(Mode()->Listen().MutedUntilMs(), cut - 1000);
}

// With the sound off nothing of the program's reaches the microphone: an answer mutes it for no
// time, and a learner who sings the next note at once is heard.
TEST_F(ListenWiringTest, WithTheSoundOffNothingIsMuted) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kListen, 1);
    Store("SoundOn", 0);
    Store("WordOn", 1);
    Store("Interval", 5000);
    Store("Sinterval", 0);
    Store("UpNoteOnly", 0);
    Activate();
    Tick();
    kbgm_recorder::Reset();
    Mode()->Listen().Heard(practice::KeyOfNote(Note()), practice::SteadyMs());
    ASSERT_FALSE(Mode()->Waiting());
    EXPECT_TRUE(kbgm_recorder::CallsOf("KBGMPlay").empty()) << "no note sounds";
    EXPECT_EQ(Mode()->Listen().MutedUntilMs(), 0);
    Tick();
    ASSERT_TRUE(Mode()->Waiting());
    EXPECT_EQ(Mode()->Listen().MutedUntilMs(), 0);
}

// The microphone hears the key of the note shown sooner: it learns it with each note.
TEST_F(ListenWiringTest, EachNoteShownIsTheKeyTheMicrophoneExpects) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kListen, 1);
    ActivateWith(5000, 0);
    for (int i = 0; i < 4; ++i) {
        Tick();
        ASSERT_TRUE(Mode()->Waiting());
        EXPECT_EQ(Mode()->Listen().Expected(), practice::KeyOfNote(Note())) << i;
        Mode()->Listen().Heard(practice::KeyOfNote(Note()), practice::SteadyMs());
    }
}

// On a sound server: the default source listens, the hint says so while a note waits; the
// source going away gives its message and no hint, and listening comes back with it.
class ListenOnServerTest : public PracticeFixture {
protected:
    void SetUp() override {
        e2e::UseSessionSound(desktop, {"XDG_RUNTIME_DIR"});
        PracticeFixture::SetUp();
        AddMicrophone();
    }
    void AddMicrophone() { ASSERT_TRUE(listen_test::AddMicrophone(desktop, silence)); }
    Status MicStatus() { return Mode()->Listen().Mic()->CurrentStatus(); }

    e2e::DesktopSession desktop{{.screen = e2e::Screen::None}};
    e2e::Process silence;
};

TEST_F(ListenOnServerTest, TheHintShowsWhileItListensAndTheSourceComesBack) {
    StorePractice(kAnswerMode, 1);
    StorePractice(kListen, 1);
    ActivateWith(5000, 0);
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return MicStatus() == Status::Listening; }, 10000));
    EXPECT_TRUE(Mode()->Listen().StatusText().isEmpty());
    Tick();
    ASSERT_TRUE(Mode()->Waiting());
    EXPECT_EQ(Mode()->SecondLine(), Text(IDS_LISTEN_HINT));

    silence.Stop();
    ASSERT_TRUE(desktop.Run({"pactl", "unload-module", "module-null-sink"}).Succeeded());
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return MicStatus() == Status::SourceLost; }, 10000));
    EXPECT_EQ(Mode()->Listen().StatusText(), Text(IDS_LISTEN_LOST));
    EXPECT_NE(Mode()->SecondLine(), Text(IDS_LISTEN_HINT));

    AddMicrophone();
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return MicStatus() == Status::Listening; }, 10000));
    EXPECT_TRUE(Mode()->Listen().StatusText().isEmpty());
    EXPECT_EQ(Mode()->SecondLine(), Text(IDS_LISTEN_HINT));

    // The record window lists the sources, the default first; one chosen there is remembered,
    // and listened to once the mode goes on.
    view->OnPracticeRecord();
    practice::RecordWindow* window = Mode()->Window();
    ASSERT_NE(window, nullptr);
    QComboBox* sources = window->Listen()->Sources();
    ASSERT_TRUE(testing_support::PumpUntil(
        [&] { return sources->findData(QStringLiteral("mic.monitor")) > 0; }, 10000));
    EXPECT_EQ(sources->currentIndex(), 0);
    sources->setCurrentIndex(sources->findData(QStringLiteral("mic.monitor")));
    EXPECT_EQ(app.GetProfileString(kPracticeSection, kListenSource, "?"), "mic.monitor");
    window->close();
    Mode()->Click(); // back from the pause the record window brought, if it did
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return MicStatus() == Status::Listening; }, 10000));
    EXPECT_EQ(Mode()->Listen().Mic()->SourceName(), "mic.monitor");
}

} // namespace
} // namespace practice_test
