// The program as a process: its own options, unknown ones, no window system,
// and the exit status of a start-up that failed or of a run that ended.
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs a program to its end; env adds or (empty value) removes variables.
Outcome RunProgram(const QString& program, const QStringList& args,
                   const std::vector<std::pair<QString, QString>>& env = {}) {
    static QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [name, value] : env) {
        if (value.isEmpty()) {
            environment.remove(name);
        } else {
            environment.insert(name, value);
        }
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    Outcome outcome;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "did not end: " << program.toStdString();
        return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

const QString kProgram = QStringLiteral(SOLVARET_PROGRAM);
const QString kProbe = QStringLiteral(START_PROBE);

TEST(Program, VersionComesFromTheVersionResource) {
    const Outcome run = RunProgram(kProgram, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(u8"solvaret (Solvaret ｱﾌﾟﾘｹｰｼｮﾝ) 1.0.0.1\n")))
        << run.out.toStdString();
}

TEST(Program, HelpAndVersionNeedNoWindowSystem) {
    for (const char* option : {"--help", "-h", "--version"}) {
        const Outcome run =
            RunProgram(kProgram, {option},
                       {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_FALSE(run.out.isEmpty()) << option;
        EXPECT_TRUE(run.err.isEmpty()) << option << ": " << run.err.toStdString();
    }
    EXPECT_TRUE(RunProgram(kProgram, {"--help"}).out.contains("--version"));
}

TEST(Program, WithoutWindowSystemItSaysSoAndFails) {
    const Outcome run = RunProgram(
        kProgram, {}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(u8"ウィンドウ システム")))
        << run.err.toStdString();
}

struct BadArgs {
    QStringList args;
    const char* named; // what the message names
};

void PrintTo(const BadArgs& c, std::ostream* os) {
    *os << '"' << c.args.join(' ').toStdString() << '"';
}

class BadCommandLine : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadCommandLine, GetsAClearMessageAndStatus2) {
    const Outcome run = RunProgram(kProgram, GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(GetParam().named)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--help")) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(UnknownOptionOrTwoFiles, BadCommandLine,
                         ::testing::Values(BadArgs{{"--bogus"}, "--bogus"}, BadArgs{{"-q"}, "-q"},
                                           BadArgs{{"one", "two"}, "two"}));

TEST(Program, PathThatCannotBeOpenedEndsWithTheMessageAndStatus1) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.txt");
    const Outcome run = RunProgram(kProbe, {missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("box: Solvaret | " + missing)) << run.out.toStdString();
}

TEST(Program, ClosingTheWindowEndsWithStatus0) {
    QTemporaryDir dir;
    const QString readable = dir.filePath("readable.txt");
    QFile file(readable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QStringList& args : {QStringList{}, QStringList{readable}}) {
        const Outcome run = RunProgram(kProbe, args, {{"PROBE_CLOSE", "1"}});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("box:")) << run.out.toStdString();
    }
}

} // namespace
