#include "ServerExposure.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <unordered_set>

namespace afx {
namespace {

// Sees every event of the application's X connection before Qt handles it.
class ExposureWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ExposureWatch(QCoreApplication* app) : QObject(app) {
        app->installNativeEventFilter(this);
    }

    bool Exposed(xcb_window_t id) const { return m_exposed.contains(id); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Only the server's own events count: one another client sent has bit 0x80 set.
        switch (event->response_type) {
        case XCB_EXPOSE:
            m_exposed.insert(static_cast<const xcb_expose_event_t*>(message)->window);
            break;
        case XCB_UNMAP_NOTIFY: // what the window showed is gone
            m_exposed.erase(static_cast<const xcb_unmap_notify_event_t*>(message)->window);
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::unordered_set<xcb_window_t> m_exposed;
};

QPointer<ExposureWatch>& Watch() {
    static QPointer<ExposureWatch> watch;
    return watch;
}

} // namespace

void WatchServerExposures() {
    // Only where Qt's windows are X windows: the offscreen platform may hold an X
    // connection too, for its GL, with no window of the application on it.
    if (Watch() == nullptr && qGuiApp != nullptr && QGuiApplication::platformName() == "xcb") {
        Watch() = new ExposureWatch(qGuiApp);
    }
}

bool ServerExposed(const QWindow* window) {
    return Watch() == nullptr || Watch()->Exposed(xcb_window_t(window->winId()));
}

} // namespace afx
