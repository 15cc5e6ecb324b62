#include "app/MainFrame.h"

#include "res/resource.h"

const CRuntimeClass CMainFrame::runtimeClass{"CMainFrame", &AfxCreateObject<CMainFrame>,
                                             &CFrameWnd::runtimeClass};

const AFX_MSGMAP_ENTRY CMainFrame::commandEntries[] = {
    ON_COMMAND<&CMainFrame::OnOptions>(ID_OPTIONS),
};
const AFX_MSGMAP CMainFrame::messageMap{&CFrameWnd::messageMap, CMainFrame::commandEntries};

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(CREATESTRUCT* lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    // Outer pixels: caption, menu bar and borders included.
    lpMMI->ptMaxSize = {kMainFrameWidth, kMainFrameHeight};
    lpMMI->ptMaxTrackSize = {kMainFrameWidth, kMainFrameHeight};
    lpMMI->ptMinTrackSize = {kMainFrameWidth, kMainFrameHeight};
    CFrameWnd::OnGetMinMaxInfo(lpMMI);
}
