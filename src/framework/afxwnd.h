// Windows: the base window, the main frame and the view. Each wraps a Qt
// widget; window events reach the virtual On... handlers below, commands
// travel through OnCmdMsg.
#pragma once

#include "afxobject.h"
#include "afxstr.h"

#include <map>
#include <vector>

class QWidget;
class QImage;
class CDC;
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
struct CCreateContext;

namespace afx {
class WndBridge;
}

// A window's menu (a frame's menu bar), as far as the program changes it while it runs.
class CMenu {
public:
    // Puts a check mark on the item of command nIDCheckItem or takes it away
    // (MF_BYCOMMAND with MF_CHECKED or MF_UNCHECKED). Returns the item's previous
    // state (MF_CHECKED or MF_UNCHECKED), or UINT(-1) when no item has that command.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);

private:
    friend class CWnd;
    friend class CFrameWnd;
    QWidget* m_pBar = nullptr;
};

// Whether a key is down as of the key message being handled: negative when
// it is (VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN), 0 otherwise.
SHORT GetKeyState(int nVirtKey);

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The Qt widget behind this window, or nullptr before creation/after destruction.
    QWidget* GetWidget() const { return m_pWidget; }

    // Timers: ticks arrive as OnTimer(nIDEvent). The period is clamped to
    // [10, 0x7FFFFFFF] ms; setting an id that runs replaces it. Ticks go on
    // inside modal loops. lpfnTimer must be nullptr (no callbacks).
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Marks (the whole of) the client area for repainting; the repaint comes
    // later, or at once through UpdateWindow. Rectangles are not tracked: any
    // invalidation repaints the whole window.
    void InvalidateRect(const RECT* lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
    // Runs a pending repaint now; before the window system has exposed the
    // window, the repaint waits for the expose. An expose over a window
    // repaints it in whole, with its background erased.
    virtual void UpdateWindow();

    BOOL ShowWindow(int nCmdShow);
    // Supports the z-order band (pWndInsertAfter == &wndTopMost or &wndNoTopMost),
    // moving and sizing of the outer window, and the SWP_ flags of afxtypes.h.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    void SetWindowText(const char* text); // code page 932
    // The window's menu (a frame's menu bar), or nullptr when it has none.
    CMenu* GetMenu() { return m_menu.m_pBar != nullptr ? &m_menu : nullptr; }
    CWnd* GetParent() const { return m_pParent; }
    BOOL DestroyWindow();

    // The image a repaint draws on (views), or nullptr.
    virtual QImage* GetPaintSurface() { return nullptr; }
    // Called after each drawing operation on the paint surface.
    virtual void OnSurfaceChanged() {}

    // Window events, called by the framework.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual int OnCreate(CREATESTRUCT* lpCreateStruct);
    virtual void OnDestroy();
    virtual void OnTimer(UINT_PTR nIDEvent);
    // A key went down while the window has the keyboard focus: nChar is its
    // virtual-key code ('A'..'Z' for letters, '0'..'9' for digits), nRepCnt 1,
    // nFlags KF_REPEAT when the key was down already (an auto-repeat). As on
    // Windows, keys pressed with Alt are the menus' and do not come here.
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // The left mouse button went down in the window's client area, at point
    // (client coordinates); nFlags is 0. The default does nothing.
    virtual void OnLButtonDown(UINT nFlags, POINT point);
    virtual void OnPaint();
    virtual void OnClose();
    virtual void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    // After the window is gone; the default does nothing (frames delete themselves).
    virtual void PostNcDestroy();

protected:
    // Creates the Qt widget (through CreateWidget) and runs PreCreateWindow, OnCreate.
    BOOL CreateWnd(CWnd* pParent, DWORD style, CCreateContext* pContext);
    // Makes the widget that stands for this window; overridden by frames and views.
    virtual QWidget* CreateWidget(QWidget* parent);
    // TRUE once per invalidation that asked for the background to be erased.
    BOOL TakeEraseRequest();
    // The context of the creation in progress, for OnCreate of frames.
    CCreateContext* m_pCreateContext = nullptr;
    // The menu bar of a frame.
    CMenu m_menu;

private:
    friend class afx::WndBridge;
    void DispatchPaint();
    void DestroyChildren();

    std::vector<CWnd*> m_children;
    bool m_bPaintPending = false;
    bool m_bPaintPosted = false;
    bool m_bEraseBackground = false;

    QWidget* m_pWidget = nullptr;
    CWnd* m_pParent = nullptr;
    afx::WndBridge* m_pBridge = nullptr;
    // A running timer: Qt's id for it and its period in milliseconds.
    struct RunningTimer {
        int qtId;
        UINT period;
    };
    std::map<UINT_PTR, RunningTimer> m_timers;
};

// What a frame needs to create its view and attach the document.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

class CView : public CWnd {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

    CDocument* GetDocument() const { return m_pDocument; }

    // Every repaint, whatever caused it, draws through OnDraw.
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnUpdate(CView* pSender, long lHint, CObject* pHint);

    // Routes a command: the view's own tables, then its document's.
    BOOL OnCmdMsg(UINT nID) override;
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

    void OnPaint() override;
    void PostNcDestroy() override; // views delete themselves
    QImage* GetPaintSurface() override;
    void OnSurfaceChanged() override;

protected:
    CView();
    ~CView() override;
    QWidget* CreateWidget(QWidget* parent) override;
    int OnCreate(CREATESTRUCT* lpCreateStruct) override;

    // Commands the base view handles (they switch panes of a split window,
    // and this view is never split: nothing happens).
    void OnNextPaneCmd() {}
    static const AFX_MSGMAP_ENTRY commandEntries[];

private:
    friend class CFrameWnd;
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

class CFrameWnd : public CWnd {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame from resource nIDResource (menu, accelerators, icon,
    // title) and, through the context, its view. FALSE: the frame is gone.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                           CCreateContext* pContext);
    // Makes the first view active, gives it its initial update, shows the
    // frame and activates the view; then refreshes the caption.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Shows the frame (nCmdShow -1: as it was, restored if minimized).
    virtual void ActivateFrame(int nCmdShow = -1);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    CDocument* GetActiveDocument() const;

    // Caption: document title, " - ", application title (with FWS_ADDTOTITLE).
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // Routes a command: active view (and its document), the frame, the application.
    BOOL OnCmdMsg(UINT nID) override;
    // TRUE when some target on the route has a handler for nID (menu items
    // are enabled by this).
    BOOL IsCommandHandled(UINT nID) const;
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(CREATESTRUCT* lpCreateStruct) override;
    void OnDestroy() override;
    // Closes the frame after its document agreed (SaveModified); closing the
    // main frame ends the application's message loop.
    void OnClose() override;
    void PostNcDestroy() override;
    // Runs the pending repaints of the frame and of its view now.
    void UpdateWindow() override;

    // The application's activation changed (another program became active or
    // this one came back): the active view hears it through OnActivateView.
    void OnActivateApp(BOOL bActive);

    // Asks OnGetMinMaxInfo for the outer size limits and applies them to the
    // window, less the window-manager frame as far as it is known. Runs at
    // creation and whenever the window is shown, moved or resized.
    void RecalcSizeLimits();

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    CView* CreateView(CCreateContext* pContext);

    UINT m_nIDHelp = 0; // the resource id the frame was loaded from
    CString m_strTitle; // application title, first field of the document string
    DWORD m_dwStyle = 0;

private:
    CView* m_pViewActive = nullptr;
    // The window manager's frame as it announced it before the window was
    // first shown (width and height added up), until the window system reports it.
    SIZE m_announcedFrame{};
    bool m_bFrameAsked = false;
    bool m_bFrameChanged = false; // m_announcedFrame: the window manager's latest frame
};
