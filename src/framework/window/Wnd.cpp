#include "FrameExtents.h"
#include "MenuBits.h"
#include "ServerExposure.h"
#include "ViewWidget.h"
#include "WndBridge.h"
#include "afx_testing.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QVariant>
#include <QWindow>

#include <algorithm>

namespace afx {
namespace {
const char* const kWndProperty = "afxWnd";
}

WndBridge::WndBridge(CWnd* wnd, QWidget* widget) : QObject(widget), m_wnd(wnd), m_widget(widget) {
    widget->setProperty(kWndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(wnd)));
    widget->installEventFilter(this);
    WatchServerExposures();
}

WndBridge::~WndBridge() = default;

CWnd* WndBridge::FromWidget(const QWidget* widget) {
    const QVariant v = widget != nullptr ? widget->property(kWndProperty) : QVariant();
    return v.isValid() ? reinterpret_cast<CWnd*>(v.value<quintptr>()) : nullptr;
}

bool WndBridge::eventFilter(QObject* watched, QEvent* event) {
    if (m_wnd == nullptr) {
        return false;
    }
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Close:
            // The window decides itself whether and how it goes away.
            event->ignore();
            m_wnd->OnClose();
            return true;
        case QEvent::KeyPress:
            if (const auto down = m_keys.Pressed(*static_cast<QKeyEvent*>(event))) {
                const KeyStateScope state(*static_cast<QKeyEvent*>(event));
                m_wnd->OnKeyDown(down->nChar, 1, down->nFlags);
            }
            break;
        case QEvent::KeyRelease:
            m_keys.Released(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseButtonPress:
            if (const auto* mouse = static_cast<QMouseEvent*>(event);
                mouse->button() == Qt::LeftButton) {
                const QPoint at = mouse->position().toPoint();
                m_wnd->OnLButtonDown(0, POINT{at.x(), at.y()});
            }
            break;
        case QEvent::FocusOut:
            m_keys.Forget();
            break;
        case QEvent::Show:
            WatchExposure();
            if (m_wnd->m_bPaintPending) {
                m_wnd->InvalidateRect(nullptr, FALSE);
            }
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Expose) {
        Exposed(static_cast<QWindow*>(watched), static_cast<QExposeEvent*>(event));
    }
    return false;
}

void WndBridge::WatchExposure() {
    if (QWindow* handle = m_widget->window()->windowHandle()) {
        handle->installEventFilter(this); // once: a second install replaces the first
        WatchMenus();
    }
}

void WndBridge::Exposed(const QWindow* handle, const QExposeEvent* event) {
    // The window system shows a part of the window again (first mapped,
    // restored from the task bar, uncovered by another window) and has lost
    // what was there: as on Windows, the window is invalid with its background
    // to be erased. One expose, however many rectangles it gathers, makes one
    // repaint; a restore comes with its expose, so it needs nothing else. What
    // a menu of this program uncovered has not been lost (see MenuBits.h).
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRegion region = OutsideMenus(handle, event->region());
    QT_WARNING_POP
    const QRect mine(m_widget->mapTo(m_widget->window(), QPoint()), m_widget->size());
    if (handle->isExposed() && m_widget->isVisible() && region.intersects(mine)) {
        // A view's picture is erased at once, as Windows erases what it uncovers: the
        // window system then shows the background, not the last picture, until the
        // repaint has drawn the note again.
        if (auto* view = dynamic_cast<ViewWidget*>(m_widget)) {
            view->Erase();
        }
        m_wnd->InvalidateRect(nullptr, TRUE);
    }
}

void WndBridge::timerEvent(QTimerEvent* event) {
    if (m_wnd == nullptr) {
        return;
    }
    for (const auto& [id, timer] : m_wnd->m_timers) {
        if (timer.qtId == event->timerId()) {
            m_wnd->OnTimer(id);
            return;
        }
    }
}

bool WndBridge::event(QEvent* event) {
    if (event->type() == PaintRequestEvent) {
        if (m_wnd != nullptr) {
            m_wnd->m_bPaintPosted = false;
            m_wnd->DispatchPaint();
        }
        return true;
    }
    return QObject::event(event);
}

} // namespace afx

const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_pBridge != nullptr) {
        m_pBridge->Detach();
    }
    if (m_pParent != nullptr) {
        std::erase(m_pParent->m_children, this);
    }
    for (CWnd* child : m_children) {
        child->m_pParent = nullptr;
    }
    delete m_pWidget;
}

QWidget* CWnd::CreateWidget(QWidget* parent) {
    return new QWidget(parent);
}

BOOL CWnd::CreateWnd(CWnd* pParent, DWORD style, CCreateContext* pContext) {
    CREATESTRUCT cs;
    cs.style = style;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy(); // as after a failed creation: frames and views delete themselves
        return FALSE;
    }
    m_pParent = pParent;
    m_pWidget = CreateWidget(pParent != nullptr ? pParent->GetWidget() : nullptr);
    m_pBridge = new afx::WndBridge(this, m_pWidget);
    if (pParent != nullptr) {
        pParent->m_children.push_back(this);
    }
    m_pCreateContext = pContext;
    const int result = OnCreate(&cs);
    m_pCreateContext = nullptr;
    if (result == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}
int CWnd::OnCreate(CREATESTRUCT*) {
    return 0;
}
void CWnd::OnDestroy() {}
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnLButtonDown(UINT, POINT) {}
void CWnd::OnPaint() {}
void CWnd::OnClose() {
    DestroyWindow();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {}
void CWnd::PostNcDestroy() {}

void CWnd::DestroyChildren() {
    // Children hear of their destruction after their parent, as on Windows.
    std::vector<CWnd*> children = m_children;
    for (CWnd* child : children) {
        child->DestroyWindow();
    }
}

BOOL CWnd::DestroyWindow() {
    if (m_pWidget == nullptr) {
        return FALSE;
    }
    OnDestroy();
    DestroyChildren();
    for (const auto& [id, timer] : m_timers) {
        m_pBridge->killTimer(timer.qtId);
    }
    m_timers.clear();
    m_pBridge->Detach();
    m_menu.m_pBar = nullptr;
    m_pBridge = nullptr;
    QWidget* widget = m_pWidget;
    m_pWidget = nullptr;
    widget->hide();
    // The widget may be in the middle of delivering an event: let Qt delete it.
    widget->setParent(nullptr);
    widget->deleteLater();
    if (m_pParent != nullptr) {
        std::erase(m_pParent->m_children, this);
        m_pParent = nullptr;
    }
    PostNcDestroy();
    return TRUE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    if (m_pWidget == nullptr) {
        return 0;
    }
    const UINT period = std::clamp<UINT>(nElapse, 10u, 0x7FFFFFFFu);
    KillTimer(nIDEvent);
    const int qtId = m_pBridge->startTimer(int(period), Qt::PreciseTimer);
    if (qtId == 0) {
        return 0;
    }
    m_timers[nIDEvent] = {qtId, period};
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end()) {
        return FALSE;
    }
    m_pBridge->killTimer(it->second.qtId);
    m_timers.erase(it);
    return TRUE;
}

UINT afx::WndBridge::TimerPeriod(const CWnd& wnd, UINT_PTR nIDEvent) {
    auto it = wnd.m_timers.find(nIDEvent);
    return it == wnd.m_timers.end() ? 0 : it->second.period;
}

UINT afx::GetTimerPeriod(const CWnd& wnd, UINT_PTR nIDEvent) {
    return WndBridge::TimerPeriod(wnd, nIDEvent);
}

void CWnd::InvalidateRect(const RECT*, BOOL bErase) {
    if (m_pWidget == nullptr) {
        return;
    }
    m_bPaintPending = true;
    m_bEraseBackground = m_bEraseBackground || bErase;
    if (!m_bPaintPosted) {
        m_bPaintPosted = true;
        QCoreApplication::postEvent(m_pBridge, new QEvent(afx::PaintRequestEvent),
                                    Qt::LowEventPriority);
    }
    m_pWidget->update();
}

BOOL CWnd::TakeEraseRequest() {
    const BOOL erase = m_bEraseBackground;
    m_bEraseBackground = false;
    return erase;
}

void CWnd::DispatchPaint() {
    if (m_pWidget == nullptr || !m_bPaintPending) {
        return;
    }
    // Hidden or minimized windows are not painted; the repaint waits for them.
    // So it does until the window system has exposed the window (on X11: the
    // server's Expose, after a restore too): before that, nothing drawn reaches
    // the screen, and a pause inside the repaint would hold back the expose
    // itself. The expose runs the waiting repaint, once.
    const QWindow* handle = m_pWidget->window()->windowHandle();
    if (!m_pWidget->isVisible() || m_pWidget->window()->isMinimized() || handle == nullptr ||
        !handle->isExposed() || !afx::ServerExposed(handle)) {
        return;
    }
    m_bPaintPending = false;
    OnPaint();
}

void CWnd::UpdateWindow() {
    DispatchPaint();
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (m_pWidget == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = m_pWidget->isVisible();
    switch (nCmdShow) {
    case SW_HIDE:
        m_pWidget->hide();
        break;
    case SW_SHOWMINIMIZED:
        m_pWidget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        m_pWidget->showMaximized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        m_pWidget->showNormal();
        break;
    default:
        m_pWidget->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    if (m_pWidget == nullptr) {
        return FALSE;
    }
    if (!(nFlags & SWP_NOZORDER) &&
        (pWndInsertAfter == &wndTopMost || pWndInsertAfter == &wndNoTopMost)) {
        const bool top = pWndInsertAfter == &wndTopMost;
        if (m_pWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top) {
            const bool visible = m_pWidget->isVisible();
            m_pWidget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
            if (visible) {
                m_pWidget->show(); // changing window flags hides a window
            }
        }
    }
    if (!(nFlags & SWP_NOMOVE)) {
        m_pWidget->move(x, y);
    }
    if (!(nFlags & SWP_NOSIZE)) {
        const QMargins frame = m_pWidget->isWindow() ? afx::FrameMargins(m_pWidget) : QMargins();
        m_pWidget->resize(cx - frame.left() - frame.right(), cy - frame.top() - frame.bottom());
    }
    return TRUE;
}

void CWnd::SetWindowText(const char* text) {
    if (m_pWidget != nullptr) {
        m_pWidget->setWindowTitle(afx::FromCp932(text));
    }
}
