// Private to the framework: connects a CWnd to its Qt widget. It filters the
// widget's events into the CWnd's On... handlers and owns the CWnd's timers.
#pragma once

#include "KeyMessages.h"
#include "afxwnd.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

class QExposeEvent;
class QWindow;

namespace afx {

// Posted to run a pending repaint (the counterpart of a paint message).
inline const QEvent::Type PaintRequestEvent = QEvent::Type(QEvent::User + 1);

class WndBridge : public QObject {
public:
    WndBridge(CWnd* wnd, QWidget* widget);
    ~WndBridge() override;
    CWnd* Wnd() const { return m_wnd; }
    // The CWnd a widget stands for, or nullptr.
    static CWnd* FromWidget(const QWidget* widget);
    void Detach() { m_wnd = nullptr; }
    // The running period of wnd's timer nIDEvent, or 0 (afx::GetTimerPeriod for tests).
    static UINT TimerPeriod(const CWnd& wnd, UINT_PTR nIDEvent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Follows the exposes of the top-level window the widget lies in.
    void WatchExposure();
    void Exposed(const QWindow* handle, const QExposeEvent* event);

    CWnd* m_wnd;
    QWidget* m_widget;
    KeyMessages m_keys;
};

} // namespace afx
