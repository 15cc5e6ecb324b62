// MIDI input against a private JACK server with the dummy driver: a sender
// plays keys into the ports the program opens. The input on its own (any
// channel, note-ons only, chords and doubles once, ports appearing later,
// a sender going and coming back, no MIDI system), then answers in the view.
#include "JackServer.h"
#include "PracticeFixture.h"

#include "practice/MidiInput.h"
#include "practice/PracticeSettings.h"
#include "practice/core/NoteNames.h"

#include <QFile>
#include <QProcess>
#include <QThread>

namespace practice_test {
namespace {

using practice::MidiInput;

std::unique_ptr<JackServer> g_jack;

class JackEnvironment : public ::testing::Environment {
public:
    void SetUp() override { g_jack = std::make_unique<JackServer>(); }
    void TearDown() override { g_jack.reset(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new JackEnvironment);

class MidiInputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_jack && g_jack->Running()) << "jackd did not start"; }
    std::unique_ptr<MidiInput> NewInput(int pollMs = 2000) {
        return std::make_unique<MidiInput>([this](int key, qint64) { keys.push_back(key); },
                                           pollMs);
    }
    bool KeysReach(std::size_t n) {
        return testing_support::PumpUntil([&] { return keys.size() >= n; }, 3000);
    }
    // The server's graph takes a new connection a few cycles after the connect, later on a
    // busy machine: keys sent before then are lost. Plays A0, a key no test expects, until it
    // comes through, then forgets it.
    bool Linked(MidiSender& sender) {
        const bool through = testing_support::PumpUntil(
            [&] {
                sender.NoteOn(kProbeKey);
                testing_support::Pump(60); // more than one touch apart, so never a double
                return !keys.empty();
            },
            10000);
        testing_support::Pump(100);
        keys.clear();
        return through;
    }
    static constexpr int kProbeKey = 21;
    std::vector<int> keys;
};

TEST_F(MidiInputTest, APortPresentAtStartIsOpenedAndNoteOnsOfAnyChannelCount) {
    MidiSender sender;
    ASSERT_TRUE(sender.Ok());
    auto input = NewInput();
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
    ASSERT_EQ(input->OpenPorts(), 1u);
    sender.reset(); // unplugged
    input->Poll();
    EXPECT_EQ(input->OpenPorts(), 0u);
    sender = std::make_unique<MidiSender>(); // plugged in again
    input->Poll();
    ASSERT_EQ(input->OpenPorts(), 1u);
    ASSERT_TRUE(Linked(*sender));
    sender->NoteOn(48);
    ASSERT_TRUE(KeysReach(1));
    EXPECT_EQ(keys, std::vector<int>{48});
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
    EXPECT_EQ(out.trimmed(), QStringLiteral("available=0"));
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("MIDI"))) << err.toStdString();
}

// Answers from the sender in the drill view, each with its line and its row.
class MidiAnswerTest : public PracticeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_jack && g_jack->Running()) << "jackd did not start";
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
    }
    int RightKey() const { return practice::KeyOfNote(view->m_nNote); }
    // A natural key that is not the note's, near middle C.
    int WrongKey() const { return RightKey() == 62 ? 64 : 62; }
    bool LineBecomes(const QString& start) {
        return testing_support::PumpUntil([&] { return Mode()->SecondLine().startsWith(start); },
                                          3000);
    }
    // The next note, more than one touch (50 ms) after the key before.
    void NextNote() {
        testing_support::Pump(100);
        Tick();
    }
    MidiSender sender;
};

TEST_F(MidiAnswerTest, RightWrongChordLateAndMissingAnswers) {
    ActivateWith(100000, 800);
    ASSERT_EQ(Mode()->Midi()->OpenPorts(), 1u);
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
    // Missing, then late: the wait ends first, the key after it changes nothing.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
    NextNote();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Mode()->Waiting(); }, 3000));
    EXPECT_EQ(Mode()->SecondLine(), QString(QChar(0x2212)));
    sender.NoteOn(RightKey());
    testing_support::Pump(200);
    EXPECT_EQ(Mode()->SecondLine(), QString(QChar(0x2212)));

    const auto rows = RowsOnDisk();
    ASSERT_EQ(rows.size(), 4u);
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
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(rows[std::size_t(i)].ms, 0);
        EXPECT_LT(rows[std::size_t(i)].ms, 3000);
    }
}

TEST_F(MidiAnswerTest, TurningTheModeOffClosesThePortsAndOnOpensThemAgain) {
    ActivateWith(100000, 0);
    ASSERT_NE(Mode()->Midi(), nullptr);
    EXPECT_EQ(Mode()->Midi()->OpenPorts(), 1u);
    view->OnPracticeMode();
    EXPECT_EQ(Mode()->Midi(), nullptr);
    view->OnPracticeMode();
    ASSERT_NE(Mode()->Midi(), nullptr);
    EXPECT_EQ(Mode()->Midi()->OpenPorts(), 1u);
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
