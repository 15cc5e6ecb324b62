// Starting the real program inside a DesktopSession, with settings of the test's choosing.
//
//     e2e::DesktopSession desktop;
//     e2e::WriteSettings(desktop, {.interval = 60000});
//     e2e::Process app = e2e::StartSolvaret(desktop);
//     auto window = e2e::XWindow::WaitForWindowOf(desktop, app.Pid(), 20s);
#pragma once

#include "DesktopSession.h"

#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The five drill settings, written as the program's per-user profile of the session.
struct DrillSettings {
    unsigned soundOn = 1;
    unsigned wordOn = 1;
    unsigned upNoteOnly = 1;
    unsigned interval = 60000; // long, so that the first note stays
    unsigned sinterval = 0;
};

void WriteSettings(const DesktopSession& desktop, const DrillSettings& settings);

// The program under test: SOLVARET_E2E_PROGRAM if set, else the one of this build tree.
std::string SolvaretProgram();

// Which program to start, where, with what arguments.
struct Launch {
    std::string program{};           // empty: SolvaretProgram()
    std::string cwd{};               // empty: the build folder, where Data/ holds the samples
    std::vector<std::string> args{}; // after the program's name
    std::vector<std::pair<std::string, std::string>> env{}; // set on top of the session's
};

// Starts the program; its output goes to solvaret.out and solvaret.err in the session's folder.
Process StartSolvaret(const DesktopSession& desktop, const Launch& launch = {});

// The build folder of this tree.
std::string BuildDir();

// The program's standard error so far, for failure messages.
std::string SolvaretLog(const DesktopSession& desktop);

} // namespace e2e
