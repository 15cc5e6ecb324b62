#include "Numbers.h"
#include "afxapp.h"
#include "afxdlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <optional>

namespace {

// Shown when an edit box for an unsigned number holds anything else.
constexpr char8_t kNotAnUnsigned[] = u8"0 以上 4294967295 以下の整数を半角数字で入力して下さい。";

// Puts text into an edit box showing its beginning, as edit boxes on Windows
// do when given a text.
void SetEditText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

} // namespace

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_pLastControl != nullptr) {
        // As on Windows, focusing a control brings its window
        // back to the front (a message box over it may just have closed).
        m_pLastControl->window()->activateWindow();
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl)) {
            edit->selectAll();
        }
    }
    throw CUserException();
}

QWidget* CDataExchange::PrepareCtrl(int nIDC) {
    QWidget* control = m_pDlgWnd->GetDlgItem(nIDC);
    if (control == nullptr) {
        Fail();
    }
    m_pLastControl = control;
    return control;
}

QLineEdit* CDataExchange::PrepareEditCtrl(int nIDC) {
    auto* edit = qobject_cast<QLineEdit*>(PrepareCtrl(nIDC));
    if (edit == nullptr) {
        Fail();
    }
    return edit;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    auto* box = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(nIDC));
    if (box == nullptr) {
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate) {
        value = box->isChecked() ? 1 : 0;
    } else {
        box->setChecked(value != 0);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    QLineEdit* edit = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        SetEditText(edit, QString::number(value));
        return;
    }
    // Spaces before and after the digits are allowed.
    const std::optional<UINT> parsed = afx::ParseUnsigned32(edit->text().trimmed());
    if (!parsed) {
        afx::MessageBox(afx::FromResource(kNotAnUnsigned), MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    value = *parsed;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    QLineEdit* edit = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = afx::ToCp932(edit->text());
    } else {
        SetEditText(edit, afx::FromCp932(value));
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    auto* box = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nIDC));
    if (box == nullptr) {
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate) {
        index = box->currentIndex();
    } else {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
}
