// Helpers for tests that drive the real widgets: answering modal boxes,
// waiting on the event loop, and a private settings folder.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QWidget;
class QTimer;

namespace testing_support {

// Every whole number from first to last, both included.
template <class T> std::set<T> Range(T first, T last) {
    std::set<T> all;
    for (T n = first; n <= last; ++n) {
        all.insert(n);
    }
    return all;
}

// What a message box showed.
struct SeenBox {
    QString title;
    QString text;
    int icon = 0; // QMessageBox::Icon
};

// Answers modal widgets (message boxes, dialogs, file dialogs) as they come
// up, in order: each queued action runs on the next new modal widget. When
// no action is queued, a message box is answered with its default button
// (or OK) and any other modal widget is rejected. Every message box is recorded.
class ModalDriver {
public:
    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void Then(std::function<void(QWidget*)> action);
    // Clicks the button with this text (QAbstractButton) in the next modal widget.
    void ThenClick(const QString& buttonText);
    // Chooses `path` in the next modal widget, a file dialog, and accepts it.
    void ThenChooseFile(const QString& path);
    const std::vector<SeenBox>& Boxes() const { return m_boxes; }
    int ModalsSeen() const { return m_modalsSeen; }
    void Clear() {
        m_boxes.clear();
        m_modalsSeen = 0;
    }

private:
    void Poll();
    QTimer* m_timer;
    QWidget* m_last = nullptr;
    std::deque<std::function<void(QWidget*)>> m_actions;
    std::vector<SeenBox> m_boxes;
    int m_modalsSeen = 0;
};

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the event loop for ms milliseconds.
void Pump(int ms);

// A fresh, private per-user settings folder for the INI store, made current
// for as long as the object lives.
class TempConfig {
public:
    TempConfig();
    ~TempConfig();
    QString Dir() const { return m_dir.path(); }
    // Path of the store's file for organization/application "Solvaret".
    QString SettingsFile() const;
    void WriteFile(const std::string& content) const;

private:
    QTemporaryDir m_dir;
};

} // namespace testing_support
