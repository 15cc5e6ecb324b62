#include "FrameExtents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace afx {
namespace {
// How long the window manager may take to answer (a round trip, normally).
constexpr auto kAnswerTime = std::chrono::milliseconds(200);

template <class T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window manager lists atom among what it supports.
bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == atom) {
            return true;
        }
    }
    return false;
}

// The window's _NET_FRAME_EXTENTS, if set.
std::optional<QMargins> ReadExtents(xcb_connection_t* c, xcb_window_t id, xcb_atom_t extents) {
    if (c == nullptr) {
        return std::nullopt;
    }
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left right top bottom
    }
    return std::nullopt;
}

// Sends _NET_REQUEST_FRAME_EXTENTS for window id and waits briefly for the
// window manager to set its extents; empty margins if it does not.
QMargins AskForExtents(xcb_connection_t* c, xcb_window_t id, xcb_atom_t extents) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (screen == nullptr || request == XCB_ATOM_NONE || !Supported(c, screen->root, request)) {
        return {};
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    do {
        if (const std::optional<QMargins> frame = ReadExtents(c, id, extents)) {
            return *frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

xcb_connection_t* X11Connection();

// Watches the PropertyNotify events of one window for its _NET_FRAME_EXTENTS.
class FrameExtentsWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameExtentsWatch(QWidget* window, xcb_window_t id, xcb_atom_t extents,
                      std::function<void(const QMargins&)> changed)
        : QObject(window), m_id(id), m_extents(extents), m_changed(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window == m_id && notify->atom == m_extents) {
                // Qt reads the new frame as it handles this event: call back after it.
                // Read once the event is through, outside Qt's own handling of it.
                QMetaObject::invokeMethod(
                    this, [this] { Report(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void Report() {
        if (const std::optional<QMargins> frame = ReadExtents(X11Connection(), m_id, m_extents)) {
            m_changed(*frame);
        }
    }

    xcb_window_t m_id;
    xcb_atom_t m_extents;
    std::function<void(const QMargins&)> m_changed;
};

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}
} // namespace

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

void CentreOver(QWidget* window, const QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : window->screen();
    const QRect avail = screen != nullptr ? screen->availableGeometry() : QRect();
    const QPoint centre = owner != nullptr ? owner->frameGeometry().center() : avail.center();
    QMargins margins = FrameMargins(window);
    if (margins.isNull() && owner != nullptr) {
        margins = FrameMargins(owner);
    }
    const QSize size = window->size().grownBy(margins);
    QPoint topLeft(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    if (avail.isValid()) {
        topLeft.setX(std::clamp(topLeft.x(), avail.left(),
                                std::max(avail.left(), avail.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), avail.top(),
                                std::max(avail.top(), avail.bottom() + 1 - size.height())));
    }
    window->move(topLeft); // a window's position is that of its frame
}

QMargins RequestFrameExtents(QWidget* window, std::function<void(const QMargins&)> changed) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return {};
    }
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) {
        return {};
    }
    const QMargins frame = AskForExtents(c, id, extents);
    new FrameExtentsWatch(window, id, extents, std::move(changed));
    return frame;
}
} // namespace afx
