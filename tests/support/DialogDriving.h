// Small helpers for driving a dialog's real widgets from a ModalDriver action.
#pragma once

#include "TestSupport.h"

#include "framework/afxdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace options_testing {

// Runs f from the event loop once the current action has returned, so that a
// modal box it opens is answered by the driver's next action.
inline void Later(std::function<void()> f) {
    QTimer::singleShot(0, qApp, std::move(f));
}

inline void ClickLater(QAbstractButton* button) {
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

inline void KeyLater(QWidget* target, Qt::Key key) {
    Later([target, key] { QTest::keyClick(target, key); });
}

// Waits until the window has the keyboard focus (after it opened, or after
// a box over it closed).
inline bool WaitActive(QWidget* window) {
    return testing_support::PumpUntil([window] { return window->isActiveWindow(); }, 2000);
}

// Ends a dialog that a faulty test run leaves open (no box came, or the
// dialog did not close), so that the test fails instead of hanging.
class Watchdog {
public:
    explicit Watchdog(CDialog& dlg, int ms = 10000) {
        m_timer.setInterval(ms);
        QObject::connect(&m_timer, &QTimer::timeout, [&dlg] {
            ADD_FAILURE() << "a modal window was still open";
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->buttons().front()->click();
            } else {
                dlg.EndDialog(-2);
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Replaces a line edit's text by typing, as a user would: ASCII by keys,
// other text (full-width digits) as an input method commits it.
inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(edit, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(ch);
            QApplication::sendEvent(edit, &commit);
        }
    }
}

} // namespace options_testing
