// Answer mode in the real program while JACK does not answer: with a damaged JACK store (in a
// mount namespace of its own, every JACK client open there takes 18 s) and with a jackd that is
// stopped (SIGSTOP), the drill is drawn and a letter answer shows its label within a second, and
// SIGTERM ends the program at once and cleanly.
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

// The letter keys of note numbers 1..29 (C6 down to C2).
char LetterOfNote(int note) {
    return "cbagfed"[(note - 1) % 7];
}

// The first tick comes this long after the start; then the note waits for its answer.
constexpr unsigned kIntervalMs = 300;

// From the window's mapping: the staff with a waiting note within 1 s after the first tick,
// then the label within 1 s of the right letter. The program stays, for the caller to end.
void DrawsAndAnswers(const DesktopSession& desktop, const Launch& launch, Process& app) {
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(
        desktop,
        {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = kIntervalMs, .answerMode = 1}, app,
        window, launch);
    ASSERT_TRUE(window) << failure;
    window->Xdotool({"windowactivate", "--sync", "%w"});
    std::optional<int> note;
    Image shot;
    std::optional<Point> origin;
    const auto drawnBy =
        std::chrono::steady_clock::now() + 1s + std::chrono::milliseconds(kIntervalMs);
    while (!note && std::chrono::steady_clock::now() < drawnBy) {
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        if (origin && !LabelLineShown(shot, *origin)) { // the hint may show under the note
            note = NoteShown(shot, *origin);
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(note) << "no staff with a waiting note within 1 s\n" << SolvaretLog(desktop);
    ASSERT_TRUE(window->PressKey(std::string(1, LetterOfNote(*note))));
    bool answered = false;
    const auto answeredBy = std::chrono::steady_clock::now() + 1s;
    while (!answered && std::chrono::steady_clock::now() < answeredBy) {
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        answered = origin && LabelLineShown(shot, *origin);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(answered) << "no label within 1 s of the right letter\n"
                          << window->Describe() << SolvaretLog(desktop);
}

// SIGTERM ends the program within 2 s with status 0 (no crash while a MIDI thread is held).
void EndsOnSigterm(Process& app) {
    ASSERT_EQ(::kill(app.Pid(), SIGTERM), 0);
    const std::optional<int> status = app.Wait(2s);
    ASSERT_TRUE(status) << "SIGTERM unanswered";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

TEST(MidiFreezeE2e, ADamagedJackStoreHoldsNeitherTheDrillNorTheEnd) {
    DesktopSession desktop;
    // Root gets a mount namespace as it is; anyone else through a user namespace.
    const std::string damage =
        "mount -t tmpfs tmpfs /dev/shm && mkdir -p /dev/shm/jack_db-$(id -u) && "
        ": > /dev/shm/jack_db-$(id -u)/__db.001 && exec \"$0\"";
    const Launch launch{
        .program = "/usr/bin/unshare",
        .args = {::geteuid() == 0 ? "-m" : "-rm", "sh", "-c", damage, SolvaretProgram()},
        .env = {{"JACK_DEFAULT_SERVER", "solvaret-e2e-no-server"}}};
    Process app;
    DrawsAndAnswers(desktop, launch, app);
    EndsOnSigterm(app);
}

TEST(MidiFreezeE2e, AStoppedJackdHoldsNeitherTheDrillNorTheEnd) {
    DesktopSession desktop;
    const std::string server = "solvaret-e2e-" + std::to_string(::getpid());
    Environment env = desktop.Env();
    env.Set("JACK_DEFAULT_SERVER", server);
    env.Set("JACK_NO_AUDIO_RESERVATION", "1");
    Process jackd({"jackd", "-n", server, "-r", "-d", "dummy", "-r", "48000", "-p", "256"}, env);
    bool answers = false;
    for (int i = 0; i < 100 && !answers; ++i) {
        answers = e2e::Run({"jack_lsp"}, env, 5s).Succeeded();
        if (!answers) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(answers) << "jackd did not start";
    ASSERT_EQ(::kill(jackd.Pid(), SIGSTOP), 0);
    Process app;
    DrawsAndAnswers(desktop, {.env = {{"JACK_DEFAULT_SERVER", server}}}, app);
    EndsOnSigterm(app);
    ::kill(jackd.Pid(), SIGCONT);
}

} // namespace
} // namespace e2e
