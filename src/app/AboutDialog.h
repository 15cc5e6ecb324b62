// The About box (template 100): the icon, the version line, and the home-page
// address in a read-only edit box whose text can be selected and copied.
#pragma once

#include "framework/afxwin.h"

class CAboutDialog : public CDialog {
public:
    CAboutDialog();
    ~CAboutDialog() override;

    CString m_strHomePage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
