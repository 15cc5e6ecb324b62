#include "app/SolvaretApp.h"

#include "app/AboutDialog.h"
#include "app/MainFrame.h"
#include "app/SolvaretDoc.h"
#include "drill/SolvaretView.h"
#include "practice/AnswerModeFactory.h"
#include "practice/notation/NotationFactory.h"
#include "res/resource.h"

const AFX_MSGMAP_ENTRY CSolvaretApp::commandEntries[] = {
    ON_COMMAND<&CSolvaretApp::OnAppAbout>(ID_APP_ABOUT),
    ON_COMMAND<&CWinApp::OnFileNew>(ID_FILE_NEW),
    ON_COMMAND<&CWinApp::OnFileOpen>(ID_FILE_OPEN),
};
const AFX_MSGMAP CSolvaretApp::messageMap{&CWinApp::messageMap, CSolvaretApp::commandEntries};

// No name: the framework takes it from string 57344.
CSolvaretApp::CSolvaretApp() = default;

BOOL CSolvaretApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControls();

    SetRegistryKey("Solvaret");
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RuntimeClassOf<CSolvaretDoc>(),
                                          RuntimeClassOf<CMainFrame>(),
                                          RuntimeClassOf<CSolvaretView>()));

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }
    // Every command line that succeeds here made the main window.
    if (m_pMainWnd == nullptr) {
        return FALSE;
    }
    // Answer mode and standard notation join the drill view once the view has set itself up.
    if (auto* view =
            dynamic_cast<CSolvaretView*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveView())) {
        view->SetPractice(practice::CreateAnswerMode(*view));
        if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) {
            view->SetResizeHandler([frame](bool resizable) { frame->SetResizable(resizable); });
        }
        view->SetNotation(notation::CreateStaffNotation(*view));
    }
    // The first repaint, before the message loop starts.
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CSolvaretApp::OnAppAbout() {
    CAboutDialog aboutDlg;
    aboutDlg.DoModal();
}
