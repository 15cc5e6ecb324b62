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

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndTheProgramThroughItsNormalShutdown) {
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("PROBE_MODAL", GetParam().modal);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(SIGNAL_PROBE, {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    QByteArray out;
    while (!out.contains("ready\n") && probe.waitForReadyRead(20000))
        out += probe.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready\n")) << "never ready: " << out.toStdString();

    ASSERT_EQ(::kill(pid_t(probe.processId()), GetParam().signal), 0);
    const bool ended = probe.waitForFinished(20000);
    if (!ended)
        probe.kill();
    ASSERT_TRUE(ended) << "still running 20 s after the signal";
    out += probe.readAllStandardOutput();
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_TRUE(out.contains("frees 29 closes 1 last KBGMClose\n")) << out.toStdString();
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
