#include "MenuBits.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <vector>

namespace afx {
namespace {

// An application event filter: it sees a menu shown or hidden, and each expose
// before the expose reaches the window's own filters.
class MenuWatch : public QObject {
public:
    explicit MenuWatch(QObject* app) : QObject(app) { app->installEventFilter(this); }

    QRegion Outside(const QWindow* window, const QRegion& region) const {
        QRegion rest = region;
        const QPoint origin = window->mapToGlobal(QPoint());
        for (const QPointer<QMenu>& menu : m_open) {
            if (menu != nullptr) {
                rest -= menu->geometry().translated(-origin);
            }
        }
        if (const auto it = m_exposing.find(window); it != m_exposing.end()) {
            for (const QRect& closed : it->second) {
                rest -= closed.translated(-origin);
            }
        }
        return rest;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && menu->isWindow()) {
                m_open.emplace_back(menu);
            }
            break;
        case QEvent::Hide:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && menu->isWindow()) {
                std::erase_if(
                    m_open, [menu](const QPointer<QMenu>& m) { return m == nullptr || m == menu; });
                m_closed.push_back(menu->geometry());
            }
            break;
        case QEvent::Expose:
            // A popup's own exposes (a menu un-exposed as it unmaps, another menu
            // mapping over the same place) uncover nothing under a closed menu.
            if (auto* window = qobject_cast<const QWindow*>(watched);
                window != nullptr && window->type() != Qt::Popup) {
                Exposing(window);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The menus closed over window since its last expose are what this expose
    // uncovers; the window's filters ask about them while it is delivered.
    void Exposing(const QWindow* window) {
        const QRect area = window->geometry();
        std::vector<QRect>& uncovered = m_exposing[window];
        uncovered.clear();
        std::erase_if(m_closed, [&](const QRect& closed) {
            if (!closed.intersects(area)) {
                return false;
            }
            uncovered.push_back(closed);
            return true;
        });
    }

    std::vector<QPointer<QMenu>> m_open;
    std::vector<QRect> m_closed;
    std::map<const QWindow*, std::vector<QRect>> m_exposing;
};

QPointer<MenuWatch>& Watch() {
    static QPointer<MenuWatch> watch;
    return watch;
}

} // namespace

void WatchMenus() {
    if (Watch() == nullptr && QCoreApplication::instance() != nullptr) {
        Watch() = new MenuWatch(QCoreApplication::instance());
    }
}

QRegion OutsideMenus(const QWindow* window, const QRegion& region) {
    return Watch() != nullptr ? Watch()->Outside(window, region) : region;
}

} // namespace afx
