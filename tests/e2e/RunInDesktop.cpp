// solvaret_run_in_desktop COMMAND [ARGS...]: runs a command inside a fresh private desktop
// (Xvfb, openbox, PulseAudio null sink recorded) and ends the desktop afterwards; exits with
// the command's status. The command finds the session through its environment: DISPLAY,
// XDG_RUNTIME_DIR (sound server), XDG_CONFIG_HOME (settings), and SOLVARET_E2E_DIR, the
// session's folder, whose cap.raw holds what reached the sink (s16le, 48000 Hz, mono).
#include "DesktopSession.h"

#include <iostream>
#include <sys/wait.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " COMMAND [ARGS...]\n";
        return 2;
    }
    try {
        e2e::DesktopSession desktop;
        e2e::Environment env = desktop.Env();
        env.Set("SOLVARET_E2E_DIR", desktop.Dir().string());
        e2e::Process command(std::vector<std::string>(argv + 1, argv + argc), env,
                             {.cwd = {}, .outputPath = "-", .errorPath = "-"});
        while (!command.Wait(std::chrono::hours(1)))
            ;
        const int status = command.Stop();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 125;
    }
}
