// The MIDI input never holds the user-interface thread, whatever JACK does: a
// server stopped (SIGSTOP) when the input starts, while it runs and when it
// ends; a server killed and started again; sixty ports at once; and, in a
// process of its own, a damaged JACK store that holds every client's open.
// A timer on the interface thread measures the longest stall.
#include "MidiFixture.h"
#include "UiStallWatch.h"

#include "res/Resources.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <unistd.h>

namespace practice_test {
namespace {

using testing_support::Pump;
using testing_support::PumpUntil;

// Far above a healthy look's share of the interface thread (none), far below a JACK
// call held by a stopped server (for good) or a damaged store (18 s).
constexpr qint64 kStallMs = 300;

class MidiFreezeTest : public MidiInputTest {
protected:
    void SetUp() override {
        afx::SetResources(&SolvaretResources());
        MidiInputTest::SetUp();
    }
    // A test that fails halfway leaves no stopped or ended server to the next.
    void TearDown() override {
        TestJack()->Resume();
        if (!TestJack()->Running()) {
            TestJack()->Start();
        }
    }
    bool PortsOpen(const practice::MidiInput& input, std::size_t n, int timeoutMs = 15000) {
        return PumpUntil([&] { return input.OpenPorts() == n; }, timeoutMs);
    }
    // A key played now reaches the handler, alone.
    void Heard(MidiSender& sender, int key) {
        ASSERT_TRUE(Linked(sender));
        sender.NoteOn(key);
        ASSERT_TRUE(KeysReach(1));
        EXPECT_EQ(keys, std::vector<int>{key});
    }
};

TEST_F(MidiFreezeTest, AServerStoppedAtStartHoldsNeitherTheStartNorTheEndAndIsHeardOnceItGoesOn) {
    MidiSender sender;
    ASSERT_TRUE(sender.Ok());
    TestJack()->Pause();
    UiStallWatch stalls;
    auto input = NewInput(300); // several looks while the server is stopped
    Pump(1000);
    EXPECT_EQ(input->OpenPorts(), 0u);
    input.reset(); // answer mode turned off, the server still stopped
    Pump(100);
    input = NewInput(300); // and on again
    Pump(500);
    EXPECT_LT(stalls.LongestMs(), kStallMs);
    TestJack()->Resume();
    ASSERT_TRUE(PortsOpen(*input, 1));
    Heard(sender, 60);
}

TEST_F(MidiFreezeTest, AServerStoppedWhileTheInputRunsHoldsNoLookAndIsHeardOnceItGoesOn) {
    MidiSender sender;
    auto input = NewInput(300);
    ASSERT_TRUE(PortsOpen(*input, 1));
    ASSERT_TRUE(Linked(sender));
    TestJack()->Pause();
    UiStallWatch stalls;
    input->Poll();
    Pump(1500);
    EXPECT_LT(stalls.LongestMs(), kStallMs);
    TestJack()->Resume();
    Heard(sender, 64);
}

TEST_F(MidiFreezeTest, EndingTheInputWhileTheServerIsStoppedReturnsAtOnce) {
    MidiSender sender;
    auto input = NewInput();
    ASSERT_TRUE(PortsOpen(*input, 1));
    TestJack()->Pause();
    UiStallWatch stalls;
    input.reset();
    Pump(200);
    EXPECT_LT(stalls.LongestMs(), kStallMs);
    TestJack()->Resume();
    // The inputs left behind close once the server answers; a new input is heard.
    input = NewInput();
    ASSERT_TRUE(PortsOpen(*input, 1));
    Heard(sender, 67);
}

TEST_F(MidiFreezeTest, AServerKilledAndStartedAgainIsHeardAgainWithoutTurningTheInputOffAndOn) {
    auto input = NewInput();
    {
        MidiSender before;
        ASSERT_TRUE(PortsOpen(*input, 1));
        TestJack()->Kill();
        ASSERT_TRUE(PumpUntil([&] { return !input->Available(); }, 10000))
            << "the server's end is seen";
        EXPECT_EQ(input->OpenPorts(), 0u);
    }
    ASSERT_TRUE(TestJack()->Start());
    MidiSender sender;
    ASSERT_TRUE(sender.Ok());
    ASSERT_TRUE(PortsOpen(*input, 1));
    EXPECT_TRUE(input->Available());
    Heard(sender, 62);
}

// Closing a client, JACK's library cancels its threads wherever they are; one cancelled while it
// reports its server's end (strerror holds the C library's locale lock) leaves the lock taken,
// and the process hangs in its exit. In the probe, every client but the port list's takes its
// time over that report (JackReportWatch): none may be closed before it is done.
TEST_F(MidiFreezeTest, AServerThatEndsHasNoInputClosedWhileItReportsTheEnd) {
    constexpr int kPorts = 3;
    MidiSender sender("reporting", kPorts);
    ASSERT_TRUE(sender.Ok());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(JACK_REPORT_WATCH));
    // The sanitizers' runtime then comes second in the process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":verify_asan_link_order=0"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(MIDI_PROBE), {QStringLiteral("--for"), QStringLiteral("4000"),
                                             QStringLiteral("--ports"), QString::number(kPorts)});
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains("open\n") && waited.elapsed() < 30000 && probe.waitForReadyRead(1000)) {
        out += probe.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("open\n")) << probe.readAllStandardError().toStdString();
    TestJack()->Kill();
    ASSERT_TRUE(probe.waitForFinished(30000)) << "the probe did not end";
    out += probe.readAllStandardOutput();
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
    const auto watch =
        QRegularExpression(QStringLiteral("reports-delayed=(\\d+) cancelled-mid-report=(\\d+)"))
            .match(err);
    ASSERT_TRUE(watch.hasMatch()) << err.toStdString();
    EXPECT_EQ(watch.captured(1).toInt(), kPorts)
        << "each input's client, and the port list's not, is slow to report the end";
    EXPECT_EQ(watch.captured(2).toInt(), 0) << "clients closed while they reported the end";
    EXPECT_TRUE(out.contains("stall=")) << out.toStdString();
}

TEST_F(MidiFreezeTest, SixtyPortsOpenWithoutHoldingTheInterfaceAndEachIsHeard) {
    constexpr int kPorts = 60;
    MidiSender sender("many", kPorts);
    ASSERT_TRUE(sender.Ok());
    UiStallWatch stalls;
    auto input = NewInput();
    ASSERT_TRUE(PortsOpen(*input, kPorts, 60000)) << input->OpenPorts() << " open";
    EXPECT_LT(stalls.LongestMs(), kStallMs);
    for (int port : {0, 37, kPorts - 1}) {
        ASSERT_TRUE(Linked(sender, port)) << "port " << port;
        sender.Send({0x90, 72, 90}, port);
        ASSERT_TRUE(KeysReach(1)) << "port " << port;
        EXPECT_EQ(keys, std::vector<int>{72});
        keys.clear();
        Pump(60);
    }
    input.reset();
    Pump(100);
    EXPECT_LT(stalls.LongestMs(), kStallMs) << "closing sixty ports";
}

// A JACK store left damaged by a client killed at the wrong moment, in a mount namespace of its
// own with a fresh /dev/shm: every jack_client_open there takes 18 s to fail.
TEST(MidiDamagedJackStore, TheInputNeitherWaitsOnItNorHoldsTheProcessEnd) {
    const QString damage =
        QStringLiteral("mount -t tmpfs tmpfs /dev/shm && mkdir -p /dev/shm/jack_db-$(id -u) && "
                       ": > /dev/shm/jack_db-$(id -u)/__db.001 && exec \"$0\" --for 2000");
    // Root gets the namespace as it is; anyone else through a user namespace.
    const QStringList args = {::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"),
                              QStringLiteral("sh"), QStringLiteral("-c"), damage,
                              QStringLiteral(MIDI_PROBE)};
    QProcess probe;
    probe.start(QStringLiteral("unshare"), args);
    ASSERT_TRUE(probe.waitForFinished(12000)) << "the probe is still held by JACK";
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    const auto stall = QRegularExpression(QStringLiteral("stall=(\\d+)")).match(out);
    ASSERT_TRUE(stall.hasMatch()) << out.toStdString() << err.toStdString();
    EXPECT_LT(stall.captured(1).toLongLong(), kStallMs);
}

} // namespace
} // namespace practice_test
