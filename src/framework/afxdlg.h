// Modal dialogs built from dialog templates, and dialog data exchange.
#pragma once

#include "afxwnd.h"

#include <stdexcept>
#include <utility>
#include <vector>

class QEventLoop;
class QLineEdit;
struct DialogTemplate;
class CDialog;

// Carries one exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CDialog* pDlg, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlg) {}
    // Ends the exchange as failed: the focus goes to the control last prepared.
    [[noreturn]] void Fail();
    QWidget* PrepareCtrl(int nIDC);       // the control with that id; fails if none
    QLineEdit* PrepareEditCtrl(int nIDC); // the edit box with that id; fails if none

    BOOL m_bSaveAndValidate; // TRUE: controls -> members
    CDialog* m_pDlgWnd;
    QWidget* m_pLastControl = nullptr;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct CUserException : std::exception {};

// Members -> control: ticked for any nonzero value. Control -> member: 1 when
// ticked, 0 when not.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// An unsigned decimal number that fits in 32 bits; anything else (empty,
// letters, a sign, inner spaces, too large) shows a message and fails.
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The chosen entry of a drop-down list, 0 for the first; -1: none chosen.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);

class CDialog : public CWnd {
public:
    // The template's id and the owner (nullptr: the application's main window).
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the dialog from its template, runs OnInitDialog (TRUE: the focus
    // goes to the first tab stop), shows it centred over the owner and runs
    // an application-modal loop; timers and repaints go on meanwhile. Returns
    // the code given to EndDialog (IDOK, IDCANCEL), or -1 if it could not be
    // built. The window is gone when it returns.
    virtual int DoModal();
    // Ends the modal loop with nResult; DoModal then destroys the window.
    void EndDialog(int nResult);

    // TRUE: controls -> members (validating); FALSE: members -> controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    // Default: shows the members (UpdateData(FALSE)) and returns TRUE.
    virtual BOOL OnInitDialog();
    // Default: UpdateData(TRUE), then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();

    // The control with that id, or nullptr.
    QWidget* GetDlgItem(int nID) const;

    // A push button was pressed: IDOK -> OnOK, IDCANCEL -> OnCancel, other
    // ids go through the command tables.
    void OnButton(int nID);
    // The close box and the Escape key cancel.
    void OnClose() override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

    UINT m_nIDHelp;     // the template's id
    CWnd* m_pParentWnd; // the owner given, or nullptr

private:
    const DialogTemplate* m_pTemplate = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls; // id -> control, template order
    QEventLoop* m_pModalLoop = nullptr;
    int m_nModalResult = -1;
    bool m_bEnded = false;
};
