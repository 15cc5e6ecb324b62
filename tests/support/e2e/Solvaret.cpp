#include "Solvaret.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {

void WriteSettings(const DesktopSession& desktop, const DrillSettings& settings) {
    const std::filesystem::path dir = desktop.ConfigHome() / "Solvaret";
    std::filesystem::create_directories(dir);
    std::ofstream ini(dir / "Solvaret.ini");
    ini << "[Setting]\n"
        << "SoundOn=" << settings.soundOn << "\n"
        << "WordOn=" << settings.wordOn << "\n"
        << "UpNoteOnly=" << settings.upNoteOnly << "\n"
        << "Interval=" << settings.interval << "\n"
        << "Sinterval=" << settings.sinterval << "\n";
    if (settings.answerMode != 0) {
        ini << "[Practice]\n"
            << "AnswerMode=" << settings.answerMode << "\n";
        if (settings.answerTime >= 0)
            ini << "AnswerTime=" << settings.answerTime << "\n";
    }
}

std::string SolvaretProgram() {
    const char* chosen = std::getenv("SOLVARET_E2E_PROGRAM");
    return chosen != nullptr && *chosen != '\0' ? chosen : SOLVARET_PROGRAM;
}

std::string BuildDir() {
    return SOLVARET_BUILD_DIR;
}

Process StartSolvaret(const DesktopSession& desktop, const Launch& launch) {
    std::vector<std::string> argv{launch.program.empty() ? SolvaretProgram() : launch.program};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    Environment env = desktop.Env();
    for (const auto& [name, value] : launch.env) {
        if (value)
            env.Set(name, *value);
        else
            env.Unset(name);
    }
    return Process(argv, env,
                   {.cwd = launch.cwd.empty() ? BuildDir() : launch.cwd,
                    .outputPath = (desktop.Dir() / "solvaret.out").string(),
                    .errorPath = (desktop.Dir() / "solvaret.err").string()});
}

std::string SolvaretLog(const DesktopSession& desktop) {
    std::ifstream in(desktop.Dir() / "solvaret.err");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<XWindow> WaitForMainWindow(const DesktopSession& desktop, Process& app,
                                         std::string& failure) {
    std::optional<XWindow> window = XWindow::WaitForWindowOf(desktop, app.Pid(), 20s);
    if (!window)
        failure =
            "no window mapped; program " + DescribeStatus(app.Stop()) + "\n" + SolvaretLog(desktop);
    return window;
}

std::string StartToMainWindow(const DesktopSession& desktop, const DrillSettings& settings,
                              Process& app, std::optional<XWindow>& window, const Launch& launch) {
    WriteSettings(desktop, settings);
    app = StartSolvaret(desktop, launch);
    std::string failure;
    window.reset();
    if (std::optional<XWindow> found = WaitForMainWindow(desktop, app, failure))
        window.emplace(*found);
    return failure;
}

std::optional<XWindow> OpenOptions(const DesktopSession& desktop, const Process& app,
                                   const XWindow& main) {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 3; ++attempt) {
        main.Xdotool({"windowactivate", "--sync", "%w"});
        main.Xdotool({"key", "alt+f"});
        std::this_thread::sleep_for(300ms);
        main.Xdotool({"key", "Return"});
        if (auto dialog = XWindow::WaitForCaptioned(desktop, app.Pid(), "オプション", 3s))
            return dialog;
        main.Xdotool({"key", "Escape"});
    }
    return std::nullopt;
}

} // namespace e2e
