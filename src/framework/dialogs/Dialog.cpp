#include "DialogBuilder.h"
#include "window/FrameExtents.h"

#include "afxapp.h"
#include "afxdlg.h"
#include "afxres.h"

#include <QDialog>
#include <QEventLoop>

namespace {

// The Qt window of a dialog: Escape (reject) goes to the dialog's OnCancel.
class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* dlg, QWidget* owner) : QDialog(owner), m_dlg(dlg) {}
    void reject() override { m_dlg->OnCancel(); }
    void accept() override { m_dlg->OnButton(IDOK); }

private:
    CDialog* m_dlg;
};

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

QWidget* CDialog::CreateWidget(QWidget*) {
    CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    QWidget* ownerWidget =
        owner != nullptr && owner->GetWidget() != nullptr ? owner->GetWidget()->window() : nullptr;
    auto* widget = new DialogWidget(this, ownerWidget);
    // Fixed size, caption and close box; no resizing, no help button.
    widget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    widget->setWindowTitle(afx::FromResource(m_pTemplate->caption));
    widget->setFont(afx::DialogFont(*m_pTemplate));
    const afx::DialogBaseUnits units = afx::BaseUnitsOf(widget->font());
    widget->setFixedSize(afx::MapDialogRect(units, 0, 0, m_pTemplate->cx, m_pTemplate->cy).size());
    m_controls = afx::BuildDialogControls(widget, *m_pTemplate, [this](int id) { OnButton(id); });
    return widget;
}

int CDialog::DoModal() {
    m_pTemplate = afx::FindDialog(m_nIDHelp);
    if (m_pTemplate == nullptr || !CreateWnd(nullptr, m_pTemplate->style, nullptr)) {
        return -1;
    }
    QWidget* widget = GetWidget();
    m_bEnded = false;
    m_nModalResult = -1;
    if (OnInitDialog()) {
        for (const auto& [id, control] : m_controls) {
            if (control->focusPolicy() & Qt::TabFocus) {
                control->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    if (!m_bEnded) {
        widget->setWindowModality(Qt::ApplicationModal);
        afx::CentreOver(widget, widget->parentWidget());
        widget->show();
        widget->activateWindow();
        QEventLoop loop;
        m_pModalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_pModalLoop = nullptr;
    }
    m_controls.clear();
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    if (GetWidget() != nullptr) {
        GetWidget()->hide();
    }
    if (m_pModalLoop != nullptr) {
        m_pModalLoop->exit(0);
    }
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnClose() {
    OnCancel();
}

void CDialog::OnButton(int nID) {
    if (m_bEnded) {
        return;
    }
    if (nID == IDOK) {
        OnOK();
    } else if (nID == IDCANCEL) {
        OnCancel();
    } else {
        OnCmdMsg(UINT(nID));
    }
}

QWidget* CDialog::GetDlgItem(int nID) const {
    for (const auto& [id, control] : m_controls) {
        if (id == nID) {
            return control;
        }
    }
    return nullptr;
}
