#include "DialogBuilder.h"
#include "afxapp.h"
#include "afxres.h"
#include "afxwnd.h"
#include "window/FrameExtents.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {
// A message box opens centred over the main window once that is on screen,
// else centred on the screen. A main window just shown may not have been
// placed by the window manager yet, nor the box framed: the box follows
// until both are on screen (a second at most).
class CentredBox : public QMessageBox {
public:
    CentredBox(QWidget* parent, QWidget* main) : QMessageBox(parent), m_main(main) {
        m_follow.setInterval(20);
        connect(&m_follow, &QTimer::timeout, this, [this] { Follow(); });
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event); // gives the box its final size
        m_over =
            m_main != nullptr && m_main->isVisible() && !m_main->isMinimized() ? m_main : nullptr;
        afx::CentreOver(this, m_over);
        m_ticks = 0;
        if (m_over != nullptr && !(Placed(m_over) && Placed(this))) {
            m_follow.start();
        }
    }

private:
    void Follow() {
        const bool placed = m_over != nullptr && Placed(m_over) && Placed(this);
        if (m_over != nullptr) {
            afx::CentreOver(this, m_over);
        }
        if (placed || m_over == nullptr || ++m_ticks >= kMaxTicks) {
            m_follow.stop();
        }
    }

    // Whether the window manager has put window on screen, framed.
    static bool Placed(const QWidget* window) {
        const QWindow* handle = window->windowHandle();
        return handle == nullptr || (handle->isExposed() && !afx::FrameMargins(window).isNull());
    }

    static constexpr int kMaxTicks = 50;
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_over;
    QTimer m_follow;
    int m_ticks = 0;
};

QString AppName() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pszAppName != nullptr ? afx::FromCp932(app->m_pszAppName)
                                                          : QString();
}

QMessageBox::Icon IconOf(UINT nType) {
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        // A plain OK box gets the exclamation icon, as the framework always gave it.
        return (nType & MB_TYPEMASK) == MB_OK ? QMessageBox::Warning : QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    int id;
    QMessageBox::ButtonRole role;
    const char8_t* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT nType) {
    static const ButtonSpec ok{IDOK, QMessageBox::AcceptRole, u8"OK"};
    static const ButtonSpec cancel{IDCANCEL, QMessageBox::RejectRole, u8"キャンセル"};
    static const ButtonSpec yes{IDYES, QMessageBox::YesRole, u8"はい(&Y)"};
    static const ButtonSpec no{IDNO, QMessageBox::NoRole, u8"いいえ(&N)"};
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    default:
        return {ok};
    }
}
} // namespace

int afx::MessageBox(const QString& text, UINT nType) {
    CWnd* main = AfxGetMainWnd();
    QWidget* mainWidget = main != nullptr ? main->GetWidget() : nullptr;
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) {
        parent = mainWidget;
    }
    CentredBox box(parent, mainWidget);
    // The dialogs' Japanese font, one face for the whole text.
    box.setFont(afx::UiFont());
    box.setWindowTitle(AppName());
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(nType));
    const std::vector<ButtonSpec> specs = ButtonsOf(nType);
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (const ButtonSpec& spec : specs) {
        buttons.emplace_back(box.addButton(afx::FromResource(spec.text), spec.role), spec.id);
    }
    box.setDefaultButton(buttons.front().first);
    // Escape answers Cancel where there is one, else the only button.
    box.setEscapeButton(specs.size() == 1 || specs.back().id == IDCANCEL ? buttons.back().first
                                                                         : nullptr);
    box.exec();
    for (const auto& [button, id] : buttons) {
        if (box.clickedButton() == button) {
            return id;
        }
    }
    return specs.back().id;
}

int AfxMessageBox(const char* lpszText, UINT nType, UINT) {
    return afx::MessageBox(afx::FromCp932(lpszText != nullptr ? lpszText : ""), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
    return afx::MessageBox(afx::FromResource(afx::LoadString(nIDPrompt)), nType);
}
