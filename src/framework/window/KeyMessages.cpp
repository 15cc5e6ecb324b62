#include "KeyMessages.h"

#include "afxwnd.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace afx {
namespace {
// The modifiers of the key message being handled, if one is.
std::optional<Qt::KeyboardModifiers> g_messageModifiers;

// A key's identity: the X key code where the window system gives one, else Qt's key.
quint64 IdOf(const QKeyEvent& event) {
    return event.nativeScanCode() != 0 ? event.nativeScanCode()
                                       : (quint64(1) << 32) | quint64(unsigned(event.key()));
}
} // namespace

UINT VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return UINT(qtKey); // Qt's codes for letters and digits are the virtual-key codes
    }
    if (qtKey == Qt::Key_Space) {
        return VK_SPACE;
    }
    return 0;
}

std::optional<KeyMessages::KeyDown> KeyMessages::Pressed(const QKeyEvent& event) {
    const quint64 id = IdOf(event);
    // 0: a time the event does not know (events made by the program itself).
    const bool atRelease =
        event.timestamp() != 0 && id == m_lastReleased && event.timestamp() == m_lastReleaseTime;
    const bool repeat = event.isAutoRepeat() || m_down.contains(id) || atRelease;
    m_down.insert(id);
    const UINT vk = VirtualKeyOf(event.key());
    if (vk == 0 || event.modifiers().testFlag(Qt::AltModifier)) {
        return std::nullopt;
    }
    return KeyDown{vk, repeat ? KF_REPEAT : 0};
}

void KeyMessages::Released(const QKeyEvent& event) {
    if (event.isAutoRepeat()) {
        return; // the key stays down: its repeat's press follows
    }
    const quint64 id = IdOf(event);
    m_down.erase(id);
    m_lastReleased = id;
    m_lastReleaseTime = event.timestamp();
}

void KeyMessages::Forget() {
    m_down.clear();
}

KeyStateScope::KeyStateScope(const QKeyEvent& event) : m_before(g_messageModifiers) {
    g_messageModifiers = event.modifiers();
}

KeyStateScope::~KeyStateScope() {
    g_messageModifiers = m_before;
}

} // namespace afx

SHORT GetKeyState(int nVirtKey) {
    const Qt::KeyboardModifiers held =
        afx::g_messageModifiers.value_or(QGuiApplication::keyboardModifiers());
    Qt::KeyboardModifier modifier;
    switch (nVirtKey) {
    case VK_SHIFT:
        modifier = Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        modifier = Qt::ControlModifier;
        break;
    case VK_MENU:
        modifier = Qt::AltModifier;
        break;
    case VK_LWIN:
        modifier = Qt::MetaModifier;
        break;
    default:
        return 0;
    }
    return held.testFlag(modifier) ? SHORT(-0x8000) : SHORT(0);
}
