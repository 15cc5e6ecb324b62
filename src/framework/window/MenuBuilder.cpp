#include "MenuBuilder.h"

#include "afxstr.h"
#include "afxwnd.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace afx {
namespace {
template <class Menu>
void AddMenuItems(Menu* menu, std::span<const MenuItemTemplate> items,
                  const std::function<void(UINT)>& onCommand, const std::function<void()>& onOpen) {
    for (const MenuItemTemplate& item : items) {
        if (!item.popup.empty()) {
            QMenu* popup = menu->addMenu(FromResource(item.text));
            QObject::connect(popup, &QMenu::aboutToShow, popup, onOpen);
            AddMenuItems(popup, item.popup, onCommand, onOpen);
        } else if (item.text == nullptr) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(FromResource(item.text));
            const UINT id = item.id;
            action->setData(id);
            QObject::connect(action, &QAction::triggered, action,
                             [onCommand, id] { onCommand(id); });
        }
    }
}

// The Qt key of a virtual-key code, or Qt::Key_unknown.
Qt::Key KeyOfVirtualKey(WORD vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return Qt::Key(vk); // Qt's codes for letters and digits are the same
    }
    if (vk >= 0x70 && vk <= 0x87) {
        return Qt::Key(Qt::Key_F1 + (vk - 0x70)); // F1..F24
    }
    switch (vk) {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}
} // namespace

void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu,
                  const std::function<void(UINT)>& onCommand, const std::function<void()>& onOpen) {
    AddMenuItems(bar, menu.items, onCommand, onOpen);
}

void BuildAccelerators(QWidget* window, const AccelTable& table,
                       const std::function<void(UINT)>& onCommand) {
    for (const AccelEntry& entry : table.entries) {
        const Qt::Key key = KeyOfVirtualKey(entry.key);
        if (!(entry.fVirt & FVIRTKEY) || key == Qt::Key_unknown) {
            continue; // only virtual-key entries are supported
        }
        Qt::KeyboardModifiers modifiers;
        modifiers.setFlag(Qt::ControlModifier, entry.fVirt & FCONTROL);
        modifiers.setFlag(Qt::ShiftModifier, entry.fVirt & FSHIFT);
        modifiers.setFlag(Qt::AltModifier, entry.fVirt & FALT);
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifiers, key)), window,
                                       nullptr, nullptr, Qt::WindowShortcut);
        const UINT id = entry.cmd;
        QObject::connect(shortcut, &QShortcut::activated, shortcut,
                         [onCommand, id] { onCommand(id); });
    }
}

} // namespace afx

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    UINT previous = UINT(-1);
    if (m_pBar == nullptr) {
        return previous;
    }
    // Each command item holds its id as its action's data (BuildMenuBar).
    for (QAction* action : m_pBar->findChildren<QAction*>()) {
        if (action->data().isValid() && action->data().toUInt() == nIDCheckItem) {
            previous = action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
            action->setCheckable(true);
            action->setChecked((nCheck & MF_CHECKED) != 0);
        }
    }
    return previous;
}
