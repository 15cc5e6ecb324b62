/*
 * Shows modal message boxes with Qt and returns the ID of the button chosen. The type word is
 * split by masks: one part picks the icon, another the buttons. Both AfxMessageBox forms only turn
 * their text into a QString and end in the same function.
 */
#include "afxapp.h"
#include "afxres.h"
#include "afxwnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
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

// The order matters to the caller: the first button becomes the default, and the last one's ID is
// the answer when no button was clicked. Types not listed get a lone OK.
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
    // An open modal dialog comes before the main window as parent, so that the box appears above
    // the dialog. With neither, the box has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr && main != nullptr) {
        parent = main->GetWidget();
    }
    QMessageBox box(parent);
    box.setWindowTitle(AppName());
    box.setText(text);
    // Without this Qt guesses the format, and a file name such as "<b>x</b>" could be taken for
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(nType));
    const std::vector<ButtonSpec> specs = ButtonsOf(nType);
    std::vector<std::pair<QPushButton*, int>> buttons;
    // Each button is kept with its ID, because exec's own result is not one of the ID values
    // callers compare with.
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
    // Reached when clickedButton matches none of the buttons: Cancel, No or the lone OK, depending
    // on the type.
    return specs.back().id;
}

int AfxMessageBox(const char* lpszText, UINT nType, UINT) {
    return afx::MessageBox(afx::FromCp932(lpszText != nullptr ? lpszText : ""), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
    return afx::MessageBox(afx::FromResource(afx::LoadString(nIDPrompt)), nType);
}
