/*
 * Lets a test drive modal widgets that block in their own event loops. ModalDriver polls from a
 * timer, which keeps firing inside such a nested loop, and answers each new modal widget with the
 * next queued action or a default. Actions must therefore be queued before the call that opens the
 * widget. PumpUntil and Pump run the event loop for the test itself, and TempConfig redirects the
 * settings to a temporary folder.
 */
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

namespace testing_support {

ModalDriver::ModalDriver() : m_timer(new QTimer) {
    m_timer->setInterval(5);
    QObject::connect(m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer->start();
}

ModalDriver::~ModalDriver() {
    // Deleting the timer also ends its connection, whose lambda holds this object's address.
    delete m_timer;
}

void ModalDriver::Then(std::function<void(QWidget*)> action) {
    m_actions.push_back(std::move(action));
}

void ModalDriver::ThenClick(const QString& buttonText) {
    Then([buttonText](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << buttonText.toStdString() << " in the modal widget";
    });
}

void ModalDriver::ThenChooseFile(const QString& path) {
    Then([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_last || !modal->isVisible()) {
        return;
    }
    // Set before answering, because an action may run an event loop in which the timer calls Poll
    // again; the same widget must not be answered twice.
    m_last = modal;
    ++m_modalsSeen;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        m_boxes.push_back({box->windowTitle(), box->text(), int(box->icon())});
    }
    // Becomes null if answering deletes the widget, so the check at the end never touches a
    // dangling pointer.
    QPointer<QWidget> guard(modal);
    if (!m_actions.empty()) {
        // Taken off the queue before it runs, so that a nested Poll for a second modal widget gets
        // the following action.
        auto action = std::move(m_actions.front());
        m_actions.pop_front();
        action(modal);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* button = box->defaultButton();
        if (button == nullptr && !box->buttons().isEmpty()) {
            button = box->buttons().first();
        }
        if (button != nullptr) {
            button->click();
        }
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    }
    if (guard.isNull() || !guard->isVisible()) {
        m_last = nullptr; // the same address may be reused by the next box
    }
}

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) {
            // One last check, as the final round of events may have made the condition true.
            return pred();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

TempConfig::TempConfig() {
    // Affects only QSettings objects created afterwards, so this object must exist before the
    // program opens its settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
}

TempConfig::~TempConfig() = default;

QString TempConfig::SettingsFile() const {
    return m_dir.path() + "/Solvaret/Solvaret.ini";
}

void TempConfig::WriteFile(const std::string& content) const {
    QDir().mkpath(m_dir.path() + "/Solvaret");
    QFile file(SettingsFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content.data(), qint64(content.size()));
    }
}

} // namespace testing_support
