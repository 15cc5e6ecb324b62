// The application object: its name, its document templates, the shell command
// it carries out, the standard file commands, and its message loop.
#include "afxapp.h"
#include "afxdoc.h"
#include "afxres.h"
#include "afxwnd.h"
#include "dialogs/FileDialogs.h"

#include <QCoreApplication>

namespace {
CWinApp* g_app = nullptr;

const AFX_MSGMAP_ENTRY kAppCommands[] = {
    ON_COMMAND<&CWinApp::OnAppExit>(ID_APP_EXIT),
};
} // namespace

CWinApp* AfxGetApp() {
    return g_app;
}
CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

const AFX_MSGMAP CWinApp::messageMap{&CCmdTarget::messageMap, kAppCommands};

CWinApp::CWinApp(const char* lpszAppName) {
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName.c_str();
    }
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

void CWinApp::LoadAppName() {
    if (m_pszAppName != nullptr) {
        return;
    }
    if (const char8_t* title = afx::LoadString(AFX_IDS_APP_TITLE)) {
        m_strAppName = afx::ToCp932(afx::FromResource(title));
        m_pszAppName = m_strAppName.c_str();
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    if (!m_bQuitRequested) {
        m_bInMessageLoop = true;
        const int code = QCoreApplication::exec();
        m_bInMessageLoop = false;
        if (m_nExitCode == 0) {
            m_nExitCode = code;
        }
    }
    return FinishInstance();
}

int CWinApp::FinishInstance() {
    // Still there when the loop was ended by EndSession, or when start-up failed.
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->DestroyWindow();
    }
    return ExitInstance();
}

void CWinApp::EndSession() {
    m_bQuitRequested = true;
    // Ends the message loop and every modal loop running inside it; a modal
    // loop that starts while they return ends at once.
    QCoreApplication::exit(0);
}

void CWinApp::EndMessageLoop() {
    m_bQuitRequested = true;
    // Only the running loop may be told: a request to Qt with no loop running
    // would end every later (modal) loop at once.
    if (m_bInMessageLoop) {
        QCoreApplication::exit(0);
    }
}

int CWinApp::ExitInstance() {
    return m_nExitCode;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    m_templates.emplace_back(pTemplate);
}

CDocTemplate* CWinApp::GetDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    if (!rCmdInfo.m_strError.empty() || rCmdInfo.m_bShowHelp || rCmdInfo.m_bShowVersion) {
        return FALSE;
    }
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW)) {
            OnFileNew();
        }
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) != nullptr;
    }
    return FALSE;
}

void CWinApp::OnFileNew() {
    if (CDocTemplate* docTemplate = GetDocTemplate()) {
        docTemplate->OpenDocumentFile(nullptr);
    }
}

void CWinApp::OnFileOpen() {
    if (const std::optional<std::string> path = afx::PromptOpenFileName()) {
        OpenDocumentFile(path->c_str());
    }
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->OnClose();
    }
}

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName) {
    CDocTemplate* docTemplate = GetDocTemplate();
    return docTemplate != nullptr ? docTemplate->OpenDocumentFile(lpszFileName) : nullptr;
}
