// Modal dialogs built from dialog templates, and dialog data exchange.
#pragma once

#include "afxwnd.h"

#include <stdexcept>

struct DialogTemplate;
class CDialog;

// Carries one exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CDialog* pDlg, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlg) {}
    // Ends the exchange as failed: the focus goes to the control last prepared.
    [[noreturn]] void Fail();
    QWidget* PrepareCtrl(int nIDC);   // the control with that id; fails if none
    QWidget* PrepareEditCtrl(int nIDC);

    BOOL m_bSaveAndValidate; // TRUE: controls -> members
    CDialog* m_pDlgWnd;
    QWidget* m_pLastControl = nullptr;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct CUserException : std::exception {};

void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// An unsigned decimal number that fits in 32 bits; anything else (empty,
// letters, a sign, inner spaces, too large) shows a message and fails.
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

class CDialog : public CWnd {
public:
    // The template's id and the owner (nullptr: the application's main window).
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the dialog, runs OnInitDialog, and runs its modal loop. Returns
    // the code given to EndDialog (IDOK, IDCANCEL), or -1 if it could not be built.
    virtual int DoModal();
    void EndDialog(int nResult);

    // TRUE: controls -> members (validating); FALSE: members -> controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    // Default: shows the members and puts the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    // Default: UpdateData(TRUE), then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();

    // The control with that id, or nullptr.
    QWidget* GetDlgItem(int nID) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;
};
