// The frame window: a QMainWindow with the menu bar, accelerators and icon of
// its resource, the view as its central widget, the caption, the outer size
// limits, and the command route view -> document -> frame -> application.
#include "FrameExtents.h"
#include "MenuBuilder.h"
#include "WndBridge.h"
#include "afxapp.h"
#include "afxdoc.h"
#include "afxres.h"
#include "afxwnd.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace afx {

class FrameWidget : public QMainWindow {
public:
    explicit FrameWidget(CFrameWnd* frame) : m_frame(frame) {
        m_appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    const bool active = state == Qt::ApplicationActive;
                    if (m_frame != nullptr && active != m_appActive) {
                        m_appActive = active;
                        m_frame->OnActivateApp(active);
                    }
                });
    }
    // The frame's window is being destroyed: nothing reaches it any more.
    void Detach() { m_frame = nullptr; }

    // Runs a command once the menu or key event that issued it is through.
    void PostCommand(UINT id) {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (m_frame != nullptr) {
                    m_frame->OnCmdMsg(id);
                }
            },
            Qt::QueuedConnection);
    }

    // Menu items are enabled when some target on the route handles them.
    void UpdateMenuItems() {
        if (m_frame == nullptr) {
            return;
        }
        for (QAction* action : findChildren<QAction*>()) {
            if (action->data().isValid()) {
                action->setEnabled(m_frame->IsCommandHandled(action->data().toUInt()));
            }
        }
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QMainWindow::event(event);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // The window manager's frame becomes known only after the window is mapped.
            if (m_frame != nullptr) {
                m_frame->RecalcSizeLimits();
            }
            break;
        default:
            break;
        }
        return handled;
    }

private:
    CFrameWnd* m_frame;
    bool m_appActive = false;
};

namespace {
// Outer size of a new frame before its size limits apply.
constexpr QSize kDefaultSize(320, 240);

QIcon IconOf(const IconResource& resource) {
    QIcon icon;
    for (const IconImage& image : resource.images) {
        icon.addPixmap(QPixmap(image.xpm));
    }
    return icon;
}

int ClientExtent(LONG outer, int frame) {
    if (outer >= QWIDGETSIZE_MAX) {
        return QWIDGETSIZE_MAX;
    }
    return std::clamp(int(outer) - frame, 0, QWIDGETSIZE_MAX);
}

// What a frame adds to the client's width and height.
SIZE FrameSize(const QMargins& frame) {
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}
} // namespace
} // namespace afx

const CRuntimeClass CFrameWnd::runtimeClass{"CFrameWnd", &AfxCreateObject<CFrameWnd>,
                                            &CObject::runtimeClass};
const AFX_MSGMAP CFrameWnd::messageMap{&CCmdTarget::messageMap, {}};

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    m_dwStyle = dwDefaultStyle;
    const QString docString = afx::FromResource(afx::LoadString(nIDResource));
    m_strTitle = afx::ToCp932(docString.section('\n', 0, 0));
    if (!CreateWnd(pParentWnd, dwDefaultStyle, pContext)) {
        return FALSE;
    }
    SetWindowText(m_strTitle);
    RecalcSizeLimits();
    return TRUE;
}

QWidget* CFrameWnd::CreateWidget(QWidget*) {
    auto* widget = new afx::FrameWidget(this);
    widget->resize(afx::kDefaultSize);
    const auto post = [widget](UINT id) { widget->PostCommand(id); };
    if (const MenuTemplate* menu = afx::FindMenu(m_nIDHelp)) {
        // The menu bar is part of the window, as its outer size counts it.
        widget->menuBar()->setNativeMenuBar(false);
        afx::BuildMenuBar(widget->menuBar(), *menu, post, [widget] { widget->UpdateMenuItems(); });
        m_menu.m_pBar = widget->menuBar();
    }
    if (const AccelTable* accelerators = afx::FindAccelerators(m_nIDHelp)) {
        afx::BuildAccelerators(widget, *accelerators, post);
    }
    if (const IconResource* icon = afx::FindIcon(m_nIDHelp)) {
        widget->setWindowIcon(afx::IconOf(*icon));
    }
    return widget;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CWnd::PreCreateWindow(cs);
}

int CFrameWnd::OnCreate(CREATESTRUCT* lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    if (m_pCreateContext != nullptr && m_pCreateContext->m_pNewViewClass != nullptr &&
        CreateView(m_pCreateContext) == nullptr) {
        return -1;
    }
    return 0;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext) {
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    if (view == nullptr) {
        delete object;
        return nullptr;
    }
    if (!view->CreateWnd(this, WS_CHILD | WS_VISIBLE, pContext)) {
        return nullptr; // the view has deleted itself
    }
    static_cast<QMainWindow*>(GetWidget())->setCentralWidget(view->GetWidget());
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    CView* view = m_pViewActive;
    if (view == nullptr) {
        auto* window = static_cast<QMainWindow*>(GetWidget());
        view = dynamic_cast<CView*>(afx::WndBridge::FromWidget(window->centralWidget()));
        if (view != nullptr) {
            SetActiveView(view, FALSE);
        }
    }
    // The caption is right from the window's first appearance on.
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) {
        if (view != nullptr) {
            view->OnInitialUpdate();
        }
        int nCmdShow = -1;
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
            nCmdShow = app->m_nCmdShow; // the start-up's request, used once
            app->m_nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        if (view != nullptr) {
            view->OnActivateView(TRUE, view, view);
        }
    }
    if (auto* widget = dynamic_cast<afx::FrameWidget*>(GetWidget())) {
        widget->UpdateMenuItems();
    }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (!m_bFrameAsked && GetWidget() != nullptr && GetWidget()->isWindow()) {
        // Sized right from the first appearance: learn the frame before mapping.
        m_bFrameAsked = true;
        // A frame changed later (decorations off, fullscreen) is allowed for at once;
        // Qt may keep the old frame for a while.
        const QMargins frame =
            afx::RequestFrameExtents(GetWidget(), [this](const QMargins& changed) {
                m_announcedFrame = afx::FrameSize(changed);
                m_bFrameChanged = true;
                RecalcSizeLimits();
            });
        m_announcedFrame = afx::FrameSize(frame);
        RecalcSizeLimits();
    }
    if (nCmdShow == -1) {
        nCmdShow = GetWidget() != nullptr && GetWidget()->isMinimized() ? SW_RESTORE : SW_SHOW;
    }
    ShowWindow(nCmdShow);
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pViewActive;
    if (pViewNew == old) {
        return;
    }
    if (bNotify && old != nullptr) {
        old->OnActivateView(FALSE, pViewNew, old);
    }
    m_pViewActive = pViewNew;
    if (pViewNew != nullptr) {
        if (QWidget* widget = pViewNew->GetWidget()) {
            widget->setFocus();
        }
        if (bNotify) {
            pViewNew->OnActivateView(TRUE, pViewNew, old);
        }
    }
}

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CString caption = m_strTitle;
    if (CDocument* doc = GetActiveDocument();
        doc != nullptr && bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE)) {
        caption = doc->GetTitle() + " - " + m_strTitle;
    }
    SetWindowText(caption);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID) {
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID)) {
        return TRUE; // the view, then its document
    }
    if (DispatchCommand(nID)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID);
}

BOOL CFrameWnd::IsCommandHandled(UINT nID) const {
    const CCmdTarget* route[] = {m_pViewActive, GetActiveDocument(), this, AfxGetApp()};
    return std::any_of(std::begin(route), std::end(route), [nID](const CCmdTarget* target) {
        return target != nullptr && target->HasCommandHandler(nID);
    });
}

void CFrameWnd::OnDestroy() {
    if (auto* widget = dynamic_cast<afx::FrameWidget*>(GetWidget())) {
        widget->Detach();
    }
    CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
    if (CDocument* doc = GetActiveDocument(); doc != nullptr && !doc->SaveModified()) {
        return;
    }
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        app->EndMessageLoop();
    }
    delete this;
}

void CFrameWnd::UpdateWindow() {
    CWnd::UpdateWindow();
    if (m_pViewActive != nullptr) {
        m_pViewActive->UpdateWindow();
    }
}

void CFrameWnd::OnActivateApp(BOOL bActive) {
    if (m_pViewActive != nullptr) {
        m_pViewActive->OnActivateView(bActive, m_pViewActive, m_pViewActive);
    }
}

void CFrameWnd::RecalcSizeLimits() {
    QWidget* widget = GetWidget();
    if (widget == nullptr || !widget->isWindow()) {
        return;
    }
    // The window manager's frame around the client area: as it last changed it,
    // else as the window system reports it, else as announced, else 0.
    const QMargins margins = afx::FrameMargins(widget);
    QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (frame.isNull() || m_bFrameChanged) {
        frame = QSize(m_announcedFrame.cx, m_announcedFrame.cy);
    }
    const QScreen* screen = widget->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    MINMAXINFO info{};
    info.ptMaxSize = {area.width(), area.height()};
    info.ptMaxPosition = {area.x(), area.y()};
    info.ptMinTrackSize = {frame.width(), frame.height()};
    info.ptMaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    OnGetMinMaxInfo(&info);
    // Qt takes limits of the client area; maximizing stays within the largest
    // tracking size, so ptMaxSize and ptMaxPosition are the window manager's.
    const QSize minimum(afx::ClientExtent(info.ptMinTrackSize.x, frame.width()),
                        afx::ClientExtent(info.ptMinTrackSize.y, frame.height()));
    const QSize maximum = QSize(afx::ClientExtent(info.ptMaxTrackSize.x, frame.width()),
                                afx::ClientExtent(info.ptMaxTrackSize.y, frame.height()))
                              .expandedTo(minimum);
    if (widget->minimumSize() != minimum) {
        widget->setMinimumSize(minimum);
    }
    if (widget->maximumSize() != maximum) {
        widget->setMaximumSize(maximum);
    }
    // Also where the window system sized the window itself (maximizing).
    if (const QSize bounded = widget->size().expandedTo(minimum).boundedTo(maximum);
        bounded != widget->size()) {
        widget->resize(bounded);
    }
}
