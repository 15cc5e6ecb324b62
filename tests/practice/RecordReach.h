// Whether a control of the record window can be reached with the pointer where the window lies
// on its screen now, and a click on it as the pointer makes it.
#pragma once

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace practice_test {

// Whether a click on the middle of widget, where it lies on window's screen now, reaches it.
inline bool Reachable(const QWidget& window, const QWidget& widget) {
    const QPoint middle = widget.mapTo(&window, widget.rect().center());
    const QWidget* hit = window.childAt(middle);
    return window.screen()->availableGeometry().contains(window.mapToGlobal(middle)) &&
           hit != nullptr && (hit == &widget || widget.isAncestorOf(hit));
}

// Clicks the middle of widget through window, as the pointer would.
inline void Click(const QWidget& window, const QWidget& widget) {
    const QPoint middle = widget.mapTo(&window, widget.rect().center());
    QWidget* hit = window.childAt(middle);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, middle));
}

} // namespace practice_test
