// The program's entry: the command line's own options (--help, --version),
// the Qt application, and the application object's InitInstance and Run.
#include "SignalShutdown.h"
#include "afxapp.h"
#include "afxres.h"
#include "afxwnd.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
std::string Utf8(const char8_t* text) {
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string ProgramName(const char* argv0) {
    const std::string_view path = argv0 != nullptr ? argv0 : "";
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string("solvaret") : std::string(name);
}

// "1, 0, 0, 1" -> "1.0.0.1"
std::string DottedVersion(const char8_t* text) {
    std::string dotted;
    for (const char c : Utf8(text)) {
        if (c == ',') {
            dotted += '.';
        } else if (c != ' ') {
            dotted += c;
        }
    }
    return dotted;
}

void PrintUsage(const std::string& program) {
    const std::string title = Utf8(afx::LoadString(AFX_IDS_APP_TITLE));
    std::printf(reinterpret_cast<const char*>(
                    u8"使い方: %s [オプション] [ファイル]\n"
                    u8"%s を起動します。ファイルを指定すると、そのファイルを開いて始めます。\n"
                    u8"\n"
                    u8"  -h, --help     この説明を表示して終了します\n"
                    u8"      --version  バージョン情報を表示して終了します\n"
                    u8"  --             これより後ろはファイル名として扱います\n"
                    u8"\n"
                    u8"Qt の標準オプション (-platform、-display など) も使えます。\n"),
                program.c_str(), title.c_str());
}

void PrintVersion(const std::string& program) {
    const VersionInfo* version =
        afx::GetResources() != nullptr ? afx::GetResources()->version : nullptr;
    if (version == nullptr) {
        std::printf("%s\n", program.c_str());
        return;
    }
    std::printf("%s (%s) %s\n", Utf8(version->originalFilename).c_str(),
                Utf8(version->productName).c_str(), DottedVersion(version->fileVersion).c_str());
    if (const std::string legal = Utf8(version->legalCopyright); !legal.empty()) {
        std::printf("%s\n", legal.c_str());
    }
}

// Qt ends the process when it cannot reach the window system; while the Qt
// application starts, that becomes a plain failure with a word of our own.
QtMessageHandler g_qtHandler = nullptr;
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (g_qtHandler != nullptr) {
        g_qtHandler(type == QtFatalMsg ? QtCriticalMsg : type, context, message);
    }
    if (type == QtFatalMsg) {
        std::fputs(reinterpret_cast<const char*>(
                       u8"ウィンドウ システムに接続できないため、起動できません。\n"),
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
}
} // namespace

void CCommandLineInfo::ParseArguments(int argc, char** argv) {
    bool filesOnly = false;
    const auto fail = [this](const char8_t* what, std::string_view arg) {
        if (m_strError.empty()) {
            m_strError = Utf8(what) + std::string(arg);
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

int AfxWinMain(int argc, char** argv, const ResourceTable& resources) {
    afx::SetResources(&resources);
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fputs("no application object\n", stderr);
        return 1;
    }
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    {
        // These two need no window system, so they come before Qt starts.
        CCommandLineInfo early;
        early.ParseArguments(argc, argv);
        if (early.m_bShowHelp) {
            PrintUsage(program);
            return 0;
        }
        if (early.m_bShowVersion) {
            PrintVersion(program);
            return 0;
        }
    }

    g_qtHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication qtApp(argc, argv); // takes Qt's own options out of argv
    qInstallMessageHandler(g_qtHandler);
    QApplication::setQuitOnLastWindowClosed(false); // the main frame ends the loop
    const afx::SignalShutdown signalShutdown;
    // The program speaks Japanese whatever the locale: so do Qt's own dialogs
    // (the file dialogs' columns and buttons).
    QTranslator qtJapanese;
    if (qtJapanese.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtJapanese);
    }
    app->m_argc = argc;
    app->m_argv = argv;
    app->LoadAppName();
    if (app->m_pszAppName != nullptr) {
        QCoreApplication::setApplicationName(afx::FromCp932(app->m_pszAppName));
    }

    CCommandLineInfo cmdInfo;
    app->ParseCommandLine(cmdInfo);
    if (!cmdInfo.m_strError.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), cmdInfo.m_strError.c_str());
        std::fprintf(stderr,
                     reinterpret_cast<const char*>(u8"'%s --help' で使い方を表示します。\n"),
                     program.c_str());
        return 2;
    }

    int code = 0;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->DestroyWindow();
        }
        code = app->ExitInstance();
        if (code == 0) {
            code = 1; // start-up failed
        }
    } else {
        code = app->Run();
    }
    // Windows destroyed last go away with the Qt application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
