// The command line: the options the program knows (--help, --version, --),
// the one file it may open, and the application's ParseCommandLine over it.
#include "afxapp.h"

#include <string>
#include <string_view>

void CCommandLineInfo::ParseArguments(int argc, char** argv) {
    bool filesOnly = false;
    const auto fail = [this](std::u8string_view what, std::string_view arg) {
        if (m_strError.empty()) {
            m_strError = std::string(what.begin(), what.end()) + std::string(arg);
        }
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!filesOnly && arg == "--") {
            filesOnly = true;
        } else if (!filesOnly && (arg == "-h" || arg == "--help")) {
            m_bShowHelp = true;
        } else if (!filesOnly && arg == "--version") {
            m_bShowVersion = true;
        } else if (!filesOnly && arg.size() > 1 && arg[0] == '-') {
            fail(u8"認識できないオプションです: ", arg);
        } else if (m_nShellCommand == FileOpen) {
            fail(u8"開くファイルは一つだけ指定できます: ", arg);
        } else {
            m_strFileName = arg;
            m_nShellCommand = FileOpen;
        }
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    rCmdInfo.ParseArguments(m_argc, m_argv);
}
