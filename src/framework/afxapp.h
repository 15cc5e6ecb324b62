// The application object, its profile (per-user settings store), message
// boxes, Sleep, and the program's entry.
#pragma once

#include "afxobject.h"
#include "afxstr.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QString;
class CWnd;
class CFrameWnd;
class CDocTemplate;
class CDocument;
class CRecentFileList;
struct ResourceTable;

// The parsed command line: a file to open, or nothing (New).
class CCommandLineInfo {
public:
    enum Shell { FileNew, FileOpen };
    Shell m_nShellCommand = FileNew;
    std::string m_strFileName; // file-system path as given
    bool m_bShowHelp = false;
    bool m_bShowVersion = false;
    std::string m_strError; // not empty: the command line could not be understood

    // Reads the program's arguments (argv[0] is the program): -h/--help,
    // --version, "--" (only files follow), at most one file. Anything else
    // that starts with '-' is an error; parsing goes on after one, so that a
    // later --help or --version is still seen.
    void ParseArguments(int argc, char** argv);
};

class CWinApp : public CCmdTarget {
public:
    // name nullptr: the name comes from string AFX_IDS_APP_TITLE.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;
    // Takes the name from string AFX_IDS_APP_TITLE when none was given
    // (AfxWinMain does this once the resources are in place).
    void LoadAppName();

    // The default does nothing and succeeds.
    virtual BOOL InitInstance();
    // Qt's widgets have their three-dimensional look already: nothing to do.
    BOOL Enable3dControls() { return TRUE; }
    // Returns the exit status of the message loop.
    virtual int ExitInstance();
    // Runs the message loop until the main window is gone, then ExitInstance.
    // Every way out passes the same end: the main window is destroyed (its
    // views free what they hold), then ExitInstance runs.
    virtual int Run();
    // The common end of Run and of a failed start-up: destroys the main window
    // if it is still there, then returns what ExitInstance returns.
    int FinishInstance();
    // Ends the program from outside (the session ends, a signal came): every
    // modal loop returns as if cancelled, the message loop ends, and Run
    // destroys the main window before ExitInstance, without asking anything.
    void EndSession();

    // Profile: organization = registry key, application = m_pszAppName.
    // Stored in QSettings' INI file; values are unsigned 32-bit, missing or
    // unreadable values give nDefault.
    void SetRegistryKey(const char* lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
    BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
    // Text values, in UTF-8; a missing or unreadable value gives lpszDefault.
    CString GetProfileString(const char* lpszSection, const char* lpszEntry,
                             const char* lpszDefault = "");
    BOOL WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
    // The recent-file list (at most nMaxMRU entries, newest first), of
    // file-system paths (UTF-8) as documents give them.
    void AddToRecentFileList(const char* lpszPathName);
    std::vector<CString> GetRecentFileList();

    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetDocTemplate() const;

    // Parses m_argc/m_argv (Qt's own options already taken out).
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // New or Open as the command line asks. FALSE when that failed, when no
    // main window resulted from New, or when the command line is not one to
    // carry out (an error, --help, --version).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Standard commands. New and Open go to the (first) document template;
    // Open asks for the file first; Exit closes the main window as its close box does.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    // lpszFileName: file-system path; nullptr for a new document.
    virtual CDocument* OpenDocumentFile(const char* lpszFileName);

    // The main window is gone: Run's message loop ends, or Run, when it has
    // not started yet, returns at once.
    void EndMessageLoop();

    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

    const char* m_pszAppName = nullptr;     // code page 932
    const char* m_pszRegistryKey = nullptr; // code page 932
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOW;
    int m_argc = 0;
    char** m_argv = nullptr;

protected:
    std::string m_strAppName;
    std::string m_strRegistryKey;
    UINT m_nMaxMRU = 0;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    int m_nExitCode = 0;
    bool m_bInMessageLoop = false;
    bool m_bQuitRequested = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// A modal message box captioned with the application name; text in code page
// 932. An OK-only box that names no icon gets the exclamation icon.
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The same for a string-table entry.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = 0);

// Blocks the calling thread. Inside a view's repaint, what has been drawn so
// far is on screen before it blocks.
void Sleep(DWORD dwMilliseconds);

namespace afx {
// AfxMessageBox for the framework's own (Unicode) texts.
int MessageBox(const QString& text, UINT nType = MB_OK);

// Called by Sleep before it blocks (the painting view presents its drawing).
// The scope restores the hook that was set before it (repaints can nest).
class BeforeSleepScope {
public:
    explicit BeforeSleepScope(std::function<void()> hook);
    ~BeforeSleepScope();
    BeforeSleepScope(const BeforeSleepScope&) = delete;
    BeforeSleepScope& operator=(const BeforeSleepScope&) = delete;

private:
    std::function<void()> m_prev;
};
} // namespace afx

// Harmless no-ops here: the program's dialogs host no ActiveX controls and
// Qt's widgets already have their three-dimensional look.
inline void AfxEnableControlContainer() {}

// Runs the application object: Qt application, InitInstance, message loop,
// ExitInstance. Returns the process exit status.
int AfxWinMain(int argc, char** argv, const ResourceTable& resources);
