// Starting the real program inside a DesktopSession, with settings of the test's choosing.
//
//     e2e::DesktopSession desktop;
//     e2e::WriteSettings(desktop, {.interval = 60000});
//     e2e::Process app = e2e::StartSolvaret(desktop);
//     auto window = e2e::XWindow::WaitForWindowOf(desktop, app.Pid(), 20s);
#pragma once

#include "DesktopSession.h"

#include <string>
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

// Starts the program from its build folder (where Data/ holds the samples); its output goes
// to solvaret.out and solvaret.err in the session's folder.
Process StartSolvaret(const DesktopSession& desktop, const std::vector<std::string>& args = {});

// The program's standard error so far, for failure messages.
std::string SolvaretLog(const DesktopSession& desktop);

} // namespace e2e
