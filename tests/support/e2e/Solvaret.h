// Starting the real program inside a DesktopSession, with settings of the test's choosing.
//
//     e2e::DesktopSession desktop;
//     e2e::Process app;
//     std::optional<e2e::XWindow> window;
//     std::string failure = e2e::StartToMainWindow(desktop, {.interval = 60000}, app, window);
//     // no window: failure says how the program ended
#pragma once

#include "DesktopSession.h"
#include "XWindow.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The five drill settings, written as the program's per-user profile of the session, and answer
// mode, written only when on.
struct DrillSettings {
    unsigned soundOn = 1;
    unsigned wordOn = 1;
    unsigned upNoteOnly = 1;
    unsigned interval = 60000; // long, so that the first note stays
    unsigned sinterval = 0;
    unsigned answerMode = 0;
    int answerTime = -1; // answer mode's time to answer in ms; -1: not written
};

void WriteSettings(const DesktopSession& desktop, const DrillSettings& settings);

// The program under test: SOLVARET_E2E_PROGRAM if set, else the one of this build tree.
std::string SolvaretProgram();

// Which program to start, where, with what arguments.
struct Launch {
    std::string program{};           // empty: SolvaretProgram()
    std::string cwd{};               // empty: the build folder, where Data/ holds the samples
    std::vector<std::string> args{}; // after the program's name
    // Set on top of the session's environment; a name without a value is removed from it.
    std::vector<std::pair<std::string, std::optional<std::string>>> env{};
};

// Starts the program; its output goes to solvaret.out and solvaret.err in the session's folder.
Process StartSolvaret(const DesktopSession& desktop, const Launch& launch = {});

// The program's main window once it is mapped (20 s at most). When none comes, the program is
// stopped and `failure` says how it ended and what it printed.
std::optional<XWindow> WaitForMainWindow(const DesktopSession& desktop, Process& app,
                                         std::string& failure);

// WriteSettings, StartSolvaret and WaitForMainWindow in one: the program goes into `app` and its
// main window into `window`. When no window comes, `window` is empty and the result says how the
// program ended.
std::string StartToMainWindow(const DesktopSession& desktop, const DrillSettings& settings,
                              Process& app, std::optional<XWindow>& window,
                              const Launch& launch = {});

// The caption of the program's About box.
inline constexpr const char* kAboutCaption = "Solvaretのﾊﾞｰｼﾞｮﾝ情報";

// The build folder of this tree.
std::string BuildDir();

// The program's standard error so far, for failure messages.
std::string SolvaretLog(const DesktopSession& desktop);

// Opens the Options dialog through the menu ("ﾌｧｲﾙ(&F)", first item) and returns it; none when
// three tries brought no dialog.
std::optional<XWindow> OpenOptions(const DesktopSession& desktop, const Process& app,
                                   const XWindow& main);

} // namespace e2e
