#include "ViewWidget.h"
#include "afxapp.h"
#include "afxdoc.h"
#include "afxgdi.h"
#include "afxres.h"
#include "afxwnd.h"

#include <QPaintEvent>
#include <QPainter>

namespace afx {
namespace {
// Logical size the surface covers at least: the view's drawings reach to
// 200 pixels even where the window is smaller.
constexpr int kMinSurfaceSide = 200;
} // namespace

ViewWidget::ViewWidget(CWnd* view, QWidget* parent) : QWidget(parent), m_view(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ViewWidget::SurfaceFits() const {
    if (m_surface.isNull() || m_surface.devicePixelRatio() != devicePixelRatioF()) {
        return false;
    }
    const QSizeF logical = m_surface.deviceIndependentSize();
    return logical.width() >= width() && logical.height() >= height();
}

QImage* ViewWidget::Surface(bool askRepaint) {
    if (!SurfaceFits()) {
        const qreal dpr = devicePixelRatioF();
        const int w = std::max(width(), kMinSurfaceSide);
        const int h = std::max(height(), kMinSurfaceSide);
        m_surface = QImage(QSize(qCeil(w * dpr), qCeil(h * dpr)), QImage::Format_RGB32);
        m_surface.setDevicePixelRatio(dpr);
        Erase();
        if (askRepaint && m_view != nullptr) {
            m_view->InvalidateRect(nullptr, TRUE);
        }
    }
    return &m_surface;
}

void ViewWidget::Erase() {
    m_surface.fill(palette().color(QPalette::Base));
}

void ViewWidget::Present() {
    repaint();
}

void ViewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(QPointF(0, 0), *Surface(true));
}

} // namespace afx

const CRuntimeClass CView::runtimeClass{"CView", nullptr, &CObject::runtimeClass};

const AFX_MSGMAP_ENTRY CView::commandEntries[] = {
    ON_COMMAND<&CView::OnNextPaneCmd>(ID_NEXT_PANE),
    ON_COMMAND<&CView::OnNextPaneCmd>(ID_PREV_PANE),
};
const AFX_MSGMAP CView::messageMap{&CCmdTarget::messageMap, CView::commandEntries};

CView::CView() = default;
CView::~CView() {
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this);
    }
}

QWidget* CView::CreateWidget(QWidget* parent) {
    return new afx::ViewWidget(this, parent);
}

int CView::OnCreate(CREATESTRUCT* lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    if (m_pCreateContext != nullptr && m_pCreateContext->m_pCurrentDoc != nullptr) {
        m_pCreateContext->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

void CView::PostNcDestroy() {
    delete this;
}

BOOL CView::OnCmdMsg(UINT nID) {
    if (DispatchCommand(nID)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID);
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}
void CView::OnUpdate(CView*, long, CObject*) {
    Invalidate(TRUE);
}
void CView::OnActivateView(BOOL, CView*, CView*) {}

QImage* CView::GetPaintSurface() {
    auto* widget = static_cast<afx::ViewWidget*>(GetWidget());
    return widget != nullptr ? widget->Surface() : nullptr;
}

void CView::OnSurfaceChanged() {
    if (QWidget* widget = GetWidget()) {
        widget->update();
    }
}

void CView::OnPaint() {
    auto* widget = static_cast<afx::ViewWidget*>(GetWidget());
    widget->Surface();
    if (TakeEraseRequest()) {
        widget->Erase();
    }
    // What OnDraw has drawn goes on screen before it sleeps.
    {
        afx::BeforeSleepScope present([widget] { widget->Present(); });
        CPaintDC dc(this);
        OnDraw(&dc);
    }
    if (GetWidget() == widget) {
        widget->update();
    }
}
