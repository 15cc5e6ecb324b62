// MIDI input against a private JACK server with the dummy driver: a sender
// plays keys into the ports the program opens. The input on its own (any
// channel, note-ons only, chords and doubles once, ports appearing later,
// a sender going and coming back, no MIDI system), then answers in the view.
#include "MidiFixture.h"
#include "PracticeFixture.h"

#include "practice/MidiInput.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "practice/core/NoteNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace practice_test {
namespace {

TEST_F(MidiInputTest, APortPresentAtStartIsOpenedAndNoteOnsOfAnyChannelCount) {
    MidiSender sender;
    ASSERT_TRUE(sender.Ok());
    auto input = NewInput();
    ASSERT_TRUE(Looked(*input));
    EXPECT_EQ(input->OpenPorts(), 1u) << "the sender's port, and none of our own";
    ASSERT_TRUE(Linked(sender));
    sender.NoteOn(60);
    sender.NoteOff(60);
    sender.NoteOn(61, 0);         // a note-on of velocity 0 is a note-off
    sender.Send({0xB0, 64, 127}); // a controller
    QThread::msleep(100);
    sender.NoteOn(64, 40, 9);
    ASSERT_TRUE(KeysReach(2));
    testing_support::Pump(100);
    EXPECT_EQ(keys, (std::vector<int>{60, 64}));
}

TEST_F(MidiInputTest, AChordCountsItsFirstNoteAndADoubleCountsOnce) {
    MidiSender sender;
    auto input = NewInput();
    ASSERT_TRUE(Linked(sender));
    sender.NoteOn(60);
    sender.NoteOn(64);
    sender.NoteOn(67);
    QThread::msleep(150);
    sender.NoteOn(62);
    sender.NoteOn(62);
    QThread::msleep(150);
    sender.NoteOn(65);
    ASSERT_TRUE(KeysReach(3));
    testing_support::Pump(100);
    EXPECT_EQ(keys, (std::vector<int>{60, 62, 65}));
}

TEST_F(MidiInputTest, APortThatAppearsAfterStartIsOpenedWithinTwoSeconds) {
    auto input = NewInput();
    ASSERT_TRUE(Looked(*input));
    EXPECT_EQ(input->OpenPorts(), 0u);
    MidiSender sender("late-keyboard");
    ASSERT_TRUE(testing_support::PumpUntil([&] { return input->OpenPorts() == 1; }, 3500));
    ASSERT_TRUE(Linked(sender));
    sender.NoteOn(70);
    ASSERT_TRUE(KeysReach(1));
    EXPECT_EQ(keys, std::vector<int>{70});
}

TEST_F(MidiInputTest, ASenderThatGoesAndComesBackIsOpenedAgain) {
    auto sender = std::make_unique<MidiSender>();
    auto input = NewInput(60000);
    ASSERT_TRUE(Looked(*input));
    ASSERT_EQ(input->OpenPorts(), 1u);
    sender.reset(); // unplugged
    ASSERT_TRUE(PollNow(*input));
    EXPECT_EQ(input->OpenPorts(), 0u);
    sender = std::make_unique<MidiSender>(); // plugged in again
    ASSERT_TRUE(PollNow(*input));
    ASSERT_EQ(input->OpenPorts(), 1u);
    ASSERT_TRUE(Linked(*sender));
    sender->NoteOn(48);
    ASSERT_TRUE(KeysReach(1));
    EXPECT_EQ(keys, std::vector<int>{48});
}

TEST_F(MidiInputTest, APortThatGoesAndComesBackWithinOneLookIsOpenedAgain) {
    auto sender = std::make_unique<MidiSender>("blink");
    auto input = NewInput(60000);
    ASSERT_TRUE(Looked(*input));
    ASSERT_EQ(input->OpenPorts(), 1u);
    const std::vector<std::string> names = input->CurrentStatus().ports;
    ASSERT_TRUE(Linked(*sender));
    sender.reset();
    sender = std::make_unique<MidiSender>("blink"); // the same port name, before any look
    ASSERT_TRUE(PollNow(*input));
    EXPECT_EQ(input->CurrentStatus().ports, names);
    ASSERT_TRUE(Linked(*sender)) << "the port that came back is not heard";
    sender->NoteOn(50);
    ASSERT_TRUE(KeysReach(1));
    EXPECT_EQ(keys, std::vector<int>{50});
}

TEST_F(MidiInputTest, TheStatusTellsTheSystemAndThePortsOnTheInterfaceThread) {
    auto input = NewInput(60000);
    std::vector<practice::MidiInput::Status> told;
    input->SetStatusHandler([&](const practice::MidiInput::Status& status) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        told.push_back(status);
    });
    ASSERT_TRUE(Looked(*input));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].systemFound);
    EXPECT_TRUE(told[0].ports.empty());
    ASSERT_TRUE(PollNow(*input));
    EXPECT_EQ(told.size(), 1u) << "nothing changed, nothing told";
    {
        MidiSender sender("status");
        ASSERT_TRUE(PollNow(*input));
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[1].ports,
                  std::vector<std::string>{"status-" + std::to_string(::getpid()) + ":out"});
    }
    ASSERT_TRUE(PollNow(*input));
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[2].systemFound);
    EXPECT_TRUE(told[2].ports.empty());
}

TEST(NoMidiSystem, OneLineSaysSoOnStandardError) {
    // A process of its own, pointed at a JACK server that does not exist.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("solvaret-no-such-server"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(MIDI_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_TRUE(out.startsWith(QStringLiteral("available=0 "))) << out.toStdString();
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("MIDI"))) << err.toStdString();
}

// Answers from the sender in the drill view, each with its line and its row.
class MidiAnswerTest : public PracticeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestJack() && TestJack()->Running()) << "jackd did not start";
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
    }
    int RightKey() const { return practice::KeyOfNote(view->m_nNote); }
    // A natural key near middle C of another letter than the note's.
    int WrongKey() const { return RightKey() % 12 == 62 % 12 ? 64 : 62; }
    bool LineBecomes(const QString& start) {
        return testing_support::PumpUntil([&] { return Mode()->SecondLine().startsWith(start); },
                                          3000);
    }
    // The sender's port opens (on the input's own thread).
    bool PortOpens() {
        return testing_support::PumpUntil([&] { return Mode()->Midi()->OpenPorts() == 1; }, 10000);
    }
    // The next note, more than one touch (50 ms) after the key before.
    void NextNote() {
        testing_support::Pump(100);
        Tick();
    }
    MidiSender sender;
};

TEST_F(MidiAnswerTest, RightWrongChordLateAndMissingAnswers) {
    StorePractice(kAnswerTime, 1000);
    ActivateWith(100000, 0);
    ASSERT_TRUE(PortOpens());
    // Right.
    NextNote();
    sender.NoteOn(RightKey());
    ASSERT_TRUE(LineBecomes(QString(QChar(0x25CB))));
    EXPECT_FALSE(Mode()->Waiting());
    // Wrong, then right.
    NextNote();
    const int wrong = WrongKey();
    sender.NoteOn(wrong);
    ASSERT_TRUE(LineBecomes(QString(QChar(0xD7))))
        << Mode()->SecondLine().toStdString() << " waiting " << Mode()->Waiting() << " note "
        << view->m_nNote << " key " << wrong;
    EXPECT_EQ(Mode()->SecondLine(),
              QString(QChar(0xD7)) + " " + QString::fromStdString(practice::NameOfKey(wrong)));
    EXPECT_TRUE(Mode()->Waiting());
    QThread::msleep(60);
    sender.NoteOn(RightKey());
    ASSERT_TRUE(LineBecomes(QString(QChar(0x25CB))));
    // A chord with a wrong note first: the right note in it does not count.
    NextNote();
    sender.NoteOn(WrongKey());
    sender.NoteOn(RightKey());
    ASSERT_TRUE(LineBecomes(QString(QChar(0xD7))));
    testing_support::Pump(100);
    EXPECT_TRUE(Mode()->Waiting());
    // Missing, then late: the time is up first, the key after it changes nothing.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
    NextNote();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
    const QString timeUp = QString::fromUtf8(u8"時間切れ");
    EXPECT_EQ(Mode()->SecondLine(), timeUp);
    sender.NoteOn(RightKey());
    testing_support::Pump(200);
    EXPECT_EQ(Mode()->SecondLine(), timeUp);
    // The note with no answer is recorded once the next one is answered.
    NextNote();
    sender.NoteOn(RightKey());
    ASSERT_TRUE(LineBecomes(QString(QChar(0x25CB))));

    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].input, "midi");
    EXPECT_TRUE(rows[0].right);
    EXPECT_EQ(rows[0].answer,
              QString::fromStdString(practice::KeyText(practice::KeyOfNote(rows[0].note))));
    EXPECT_EQ(rows[1].input, "midi");
    EXPECT_FALSE(rows[1].right);
    EXPECT_EQ(rows[1].answer, QString::fromStdString(practice::KeyText(wrong)));
    EXPECT_EQ(rows[2].input, "midi");
    EXPECT_FALSE(rows[2].right);
    EXPECT_EQ(rows[3].input, "none");
    EXPECT_EQ(rows[3].ms, -1);
    EXPECT_FALSE(rows[3].absent);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(rows[std::size_t(i)].ms, 0);
        EXPECT_LT(rows[std::size_t(i)].ms, 3000);
    }
}

// With a keyboard connected the hint names it, and the record window names each keyboard once,
// when it first appears; the ALSA sequencer's loopback ("Midi Through") is no keyboard.
TEST_F(MidiAnswerTest, AConnectedKeyboardIsInTheHintAndNamedOnceInTheRecordWindow) {
    ActivateWith(100000, 0);
    ASSERT_TRUE(PortOpens());
    const std::string pid = std::to_string(::getpid());
    const auto named = [&](const char* client) {
        return QString::fromUtf8(u8"鍵盤「") + QString::fromStdString(client + ("-" + pid)) +
               QString::fromUtf8(u8":out」がつながりました。");
    };
    const QString first = named("keyboard");
    EXPECT_EQ(Mode()->StatusLine(), first);
    EXPECT_EQ(Mode()->SecondLine(), QString::fromUtf8(u8"鍵盤かcdefgabで回答"));
    view->OnPracticeRecord();
    EXPECT_EQ(Mode()->Window()->StatusLine()->text(), first);
    const auto portsBecome = [&](std::size_t n) {
        Mode()->Midi()->Poll();
        return testing_support::PumpUntil(
            [&] { return Mode()->Midi()->OpenPorts() == n && !Mode()->Midi()->PollPending(); },
            10000);
    };
    {
        MidiSender piano("piano");
        ASSERT_TRUE(portsBecome(2));
        EXPECT_EQ(Mode()->Window()->StatusLine()->text(), named("piano"));
    }
    ASSERT_TRUE(portsBecome(1));
    MidiSender organ("organ");
    ASSERT_TRUE(portsBecome(2));
    EXPECT_EQ(Mode()->Window()->StatusLine()->text(), named("organ"));
    // The piano comes back: it was named already.
    MidiSender piano("piano");
    ASSERT_TRUE(portsBecome(3));
    EXPECT_EQ(Mode()->Window()->StatusLine()->text(), named("organ"));
}

TEST_F(MidiAnswerTest, TurningTheModeOffClosesThePortsAndOnOpensThemAgain) {
    ActivateWith(100000, 0);
    ASSERT_NE(Mode()->Midi(), nullptr);
    EXPECT_TRUE(PortOpens());
    view->OnPracticeMode();
    EXPECT_EQ(Mode()->Midi(), nullptr);
    view->OnPracticeMode();
    ASSERT_NE(Mode()->Midi(), nullptr);
    EXPECT_TRUE(PortOpens());
    testing_support::Pump(100); // the server's graph takes the new connection
    NextNote();
    sender.NoteOn(RightKey());
    EXPECT_TRUE(LineBecomes(QString(QChar(0x25CB))));
}

TEST_F(MidiAnswerTest, WithAnswerModeOffNoPortIsOpenedAndKeysLeaveThePassiveCycle) {
    StorePractice(kAnswerMode, 0);
    ActivateWith(100000, 0);
    EXPECT_EQ(Mode()->Midi(), nullptr);
    kbgm_recorder::Reset();
    for (int i = 0; i < 5; ++i) {
        Tick();
        sender.NoteOn(RightKey());
        testing_support::Pump(50);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        expected.insert(expected.end(), {"KBGMStop", "KBGMPlay"});
    }
    EXPECT_EQ(kbgm_recorder::Names(), expected);
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

} // namespace
} // namespace practice_test
