// Private to the framework: turns a menu template into a window's menu bar and
// an accelerator table into the window's keyboard shortcuts.
#pragma once

#include "afxres.h"

#include <functional>

class QMenuBar;
class QWidget;

namespace afx {

// Adds the template's menus to bar, in template order. Each command item holds
// its id as the action's data (for enabling it) and calls onCommand with it
// when chosen; each popup calls onOpen before it shows.
void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu,
                  const std::function<void(UINT)>& onCommand, const std::function<void()>& onOpen);

// Adds a shortcut on window for each virtual-key entry of table, calling
// onCommand with the entry's command; entries of other kinds, or of keys
// without a Qt key, are left out.
void BuildAccelerators(QWidget* window, const AccelTable& table,
                       const std::function<void(UINT)>& onCommand);

} // namespace afx
