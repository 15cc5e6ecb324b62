// SIGTERM, SIGINT and SIGHUP end the program through its normal shutdown, also while a modal
// dialog or message box is open: status 0, every sound freed and the sound library closed last.
// The program is the real application object over the recording sound library (SignalProbe).
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

struct SignalCase {
    int signal;
    const char* modal; // what is open when it comes (see SignalProbe.cpp)
};

std::string NameOf(const SignalCase& c) {
    const std::string signal = c.signal == SIGTERM ? "Term" : c.signal == SIGINT ? "Int" : "Hup";
    return signal + "With_" + c.modal;
}

// The probe, started with this modal to open and run until it says it is ready.
class Probe {
public:
    explicit Probe(const char* modal, int ignoredSignal = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", m_config.path());
        env.insert("PROBE_MODAL", modal);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (ignoredSignal != 0) // as nohup starts a program
            m_process.setChildProcessModifier(
                [ignoredSignal] { std::signal(ignoredSignal, SIG_IGN); });
        m_process.start(SIGNAL_PROBE, {});
        m_process.waitForStarted(5000);
        while (!m_out.contains("ready\n") && m_process.waitForReadyRead(20000))
            m_out += m_process.readAllStandardOutput();
    }
    ~Probe() {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool Ready() const { return m_out.contains("ready\n"); }
    std::string Out() const { return m_out.toStdString(); }
    bool Send(int signal) { return ::kill(pid_t(m_process.processId()), signal) == 0; }
    bool Ended(int ms) {
        const bool ended = m_process.waitForFinished(ms);
        m_out += m_process.readAllStandardOutput();
        return ended;
    }
    QProcess& Process() { return m_process; }

private:
    QTemporaryDir m_config;
    QProcess m_process;
    QByteArray m_out;
};

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndTheProgramThroughItsNormalShutdown) {
    Probe probe(GetParam().modal);
    ASSERT_TRUE(probe.Ready()) << "never ready: " << probe.Out();
    ASSERT_TRUE(probe.Send(GetParam().signal));
    ASSERT_TRUE(probe.Ended(20000)) << "still running 20 s after the signal";
    ASSERT_EQ(probe.Process().exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(probe.Process().exitCode(), 0);
    EXPECT_NE(probe.Out().find("frees 29 closes 1 last KBGMClose\n"), std::string::npos)
        << probe.Out();
}

// A signal that was ignored when the program started (nohup) is still ignored; the others
// still end it.
TEST(SignalsIgnoredAtStart, StayIgnored) {
    Probe probe("none", SIGHUP);
    ASSERT_TRUE(probe.Ready()) << "never ready: " << probe.Out();
    ASSERT_TRUE(probe.Send(SIGHUP));
    EXPECT_FALSE(probe.Ended(500)) << "SIGHUP ended it";
    ASSERT_TRUE(probe.Send(SIGTERM));
    ASSERT_TRUE(probe.Ended(20000));
    EXPECT_EQ(probe.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.Process().exitCode(), 0);
}

const char* const kModals[] = {"none", "options", "warning", "about", "save", "three"};
std::vector<SignalCase> AllCases() {
    std::vector<SignalCase> cases;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        for (const char* modal : kModals)
            cases.push_back({signal, modal});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Probe, Signals, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
