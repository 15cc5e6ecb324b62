// Private to the framework: turns a dialog template (dialog units) into Qt
// widgets laid out by the dialog font's base units.
#pragma once

#include "afxres.h"

#include <QFont>
#include <QRect>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace afx {

// Average character width and height of a dialog font, in pixels.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// The template's font at its point size; a font that is not installed is
// replaced by an installed one of the same kind (the Japanese proportional
// Gothic by IPAPGothic).
QFont DialogFont(const DialogTemplate& tmpl);
// The Japanese UI font of the program's dialogs, for text outside a dialog
// template (message boxes).
QFont UiFont();
// Width: the average advance of A-Z a-z, rounded; height: the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);
// Dialog units to pixels: x * baseX / 4, y * baseY / 8, rounded.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// Creates the template's controls on dialog in template order, which is also
// the tab order (only WS_TABSTOP controls take the focus by Tab). Push
// buttons call onButton with their id. Returns (id, control) in template order.
std::vector<std::pair<int, QWidget*>> BuildDialogControls(QWidget* dialog,
                                                          const DialogTemplate& tmpl,
                                                          const std::function<void(int)>& onButton);

} // namespace afx
