#include "app/MainFrame.h"

#include "practice/PracticeSettings.h"
#include "practice/notation/NotationSettings.h"
#include "res/resource.h"

namespace {
// A kept size beyond this is no size a screen shows: the default is taken.
constexpr int kLargestKeptSize = 16384;
} // namespace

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
    if (m_bResizable) {
        RECT outer;
        GetWindowRect(&outer);
        if (IsWindowVisible() && outer.right - outer.left == m_restore.cx &&
            outer.bottom - outer.top == m_restore.cy) {
            m_restore = {}; // restored: the learner may resize it from now on
        }
        if (m_restore.cx != 0) {
            // Held at the kept size, as the pinned size is held, until it is shown at it.
            lpMMI->ptMaxTrackSize = {m_restore.cx, m_restore.cy};
            lpMMI->ptMinTrackSize = {m_restore.cx, m_restore.cy};
        } else {
            // As large as the screen allows (the framework's default), never below pinned.
            lpMMI->ptMinTrackSize = {kMainFrameWidth, kMainFrameHeight};
        }
        CFrameWnd::OnGetMinMaxInfo(lpMMI);
        return;
    }
    lpMMI->ptMaxSize = {kMainFrameWidth, kMainFrameHeight};
    lpMMI->ptMaxTrackSize = {kMainFrameWidth, kMainFrameHeight};
    lpMMI->ptMinTrackSize = {kMainFrameWidth, kMainFrameHeight};
    CFrameWnd::OnGetMinMaxInfo(lpMMI);
}

void CMainFrame::SetResizable(bool resizable) {
    if (BOOL(resizable) == m_bResizable) {
        return;
    }
    if (!resizable) {
        SaveSize();
        m_bResizable = FALSE;
        m_restore = {};
        RecalcSizeLimits(); // back to the pinned size
        return;
    }
    m_bResizable = TRUE;
    CWinApp* app = AfxGetApp();
    const int width = int(app->GetProfileInt(kPracticeSection, notation::kWidthKey, 0));
    const int height = int(app->GetProfileInt(kPracticeSection, notation::kHeightKey, 0));
    if (width >= kMainFrameWidth && height >= kMainFrameHeight && width <= kLargestKeptSize &&
        height <= kLargestKeptSize) {
        // The framework turns the outer size into the client's with the window manager's
        // frame as it knows it, again whenever that changes.
        m_restore = {width, height};
    }
    RecalcSizeLimits();
}

void CMainFrame::SaveSize() {
    if (!m_bResizable) {
        return;
    }
    RECT outer;
    GetWindowRect(&outer);
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kPracticeSection, notation::kWidthKey, int(outer.right - outer.left));
    app->WriteProfileInt(kPracticeSection, notation::kHeightKey, int(outer.bottom - outer.top));
}

void CMainFrame::OnDestroy() {
    SaveSize(); // the size in standard notation, for the next start
    CFrameWnd::OnDestroy();
}
