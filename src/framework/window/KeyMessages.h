// Private to the framework: key presses of a window's widget as key-down
// messages. Qt marks an auto-repeated press only when it finds the repeat's
// press queued behind the release that X sends with it; when the press has not
// been read yet, both come as a real release and a real press. So a press is
// also a repeat when the key is held (no release seen since its last press), or
// when it comes at the very time of the same key's release (X stamps the two
// of a repeat alike).
#pragma once

#include "afxtypes.h"

#include <Qt>
#include <QtGlobal>

#include <optional>
#include <set>

class QKeyEvent;

namespace afx {

class KeyMessages {
public:
    // The virtual-key code and flags of a press (KF_REPEAT for a repeat), or
    // nothing when it makes no key-down message (pressed with Alt; a key with no code).
    struct KeyDown {
        UINT nChar;
        UINT nFlags;
    };
    std::optional<KeyDown> Pressed(const QKeyEvent& event);
    void Released(const QKeyEvent& event);
    // The window lost the focus: releases go elsewhere, so no key counts as held.
    void Forget();

private:
    std::set<quint64> m_down;
    quint64 m_lastReleased = 0;
    quint64 m_lastReleaseTime = 0;
};

// The virtual-key code of a Qt key, or 0.
UINT VirtualKeyOf(int qtKey);

// While it lives, GetKeyState answers with the modifiers of this key event.
class KeyStateScope {
public:
    explicit KeyStateScope(const QKeyEvent& event);
    ~KeyStateScope();
    KeyStateScope(const KeyStateScope&) = delete;
    KeyStateScope& operator=(const KeyStateScope&) = delete;

private:
    std::optional<Qt::KeyboardModifiers> m_before;
};

} // namespace afx
