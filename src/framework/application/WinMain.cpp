// The program's entry: the options answered before Qt starts (--help,
// --version), the window system and the Qt application, then the application
// object's InitInstance and Run.
#include "Platform.h"
#include "SignalShutdown.h"
#include "afxapp.h"
#include "afxres.h"
#include "afxwnd.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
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
        afx::PrintNoWindowSystem();
        std::_Exit(1);
    }
}

// --help and --version need no window system, so they are answered before Qt
// starts; the exit code when one of them was given.
std::optional<int> RunEarlyOption(int argc, char** argv, const std::string& program) {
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
    return std::nullopt;
}

// The program speaks Japanese whatever the locale: so do Qt's own dialogs
// (the file dialogs' columns and buttons).
void InstallQtJapanese(QTranslator& translator) {
    if (translator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&translator);
    }
}

// The application object gets the command line Qt left and its name.
void NameApplication(CWinApp& app, int argc, char** argv) {
    app.m_argc = argc;
    app.m_argv = argv;
    app.LoadAppName();
    if (app.m_pszAppName != nullptr) {
        QCoreApplication::setApplicationName(afx::FromCp932(app.m_pszAppName));
    }
}

int ReportCommandLineError(const std::string& program, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    std::fprintf(stderr, reinterpret_cast<const char*>(u8"'%s --help' で使い方を表示します。\n"),
                 program.c_str());
    return 2;
}

// InitInstance, then the message loop; a failed start-up still runs
// ExitInstance and never ends with 0.
int RunInstance(CWinApp& app) {
    if (!app.InitInstance()) {
        const int code = app.FinishInstance();
        return code != 0 ? code : 1;
    }
    return app.Run();
}
} // namespace

int AfxWinMain(int argc, char** argv, const ResourceTable& resources) {
    afx::SetResources(&resources);
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fputs("no application object\n", stderr);
        return 1;
    }
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    if (const std::optional<int> code = RunEarlyOption(argc, argv, program)) {
        return *code;
    }

    if (!afx::ChooseWindowSystem(argc, argv)) {
        return 1;
    }
    g_qtHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication qtApp(argc, argv); // takes Qt's own options out of argv
    qInstallMessageHandler(g_qtHandler);
    afx::ReportWindowSystemLimits();
    QApplication::setQuitOnLastWindowClosed(false); // the main frame ends the loop
    const afx::SignalShutdown signalShutdown;
    QTranslator qtJapanese;
    InstallQtJapanese(qtJapanese);
    NameApplication(*app, argc, argv);

    CCommandLineInfo cmdInfo;
    app->ParseCommandLine(cmdInfo);
    if (!cmdInfo.m_strError.empty()) {
        return ReportCommandLineError(program, cmdInfo.m_strError);
    }

    const int code = RunInstance(*app);
    // Windows destroyed last go away with the Qt application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
