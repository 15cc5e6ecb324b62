// The Options dialog: shows the five stored settings, checks the two times
// and writes the settings on OK.
#pragma once

#include "framework/afxwin.h"

class COptionsDialog : public CDialog {
public:
    explicit COptionsDialog(CWnd* pParent = nullptr);
    ~COptionsDialog() override;

    // Members in the order of the exchange.
    BOOL m_bWordOn;
    BOOL m_bSoundOn;
    UINT m_nInterval;
    BOOL m_bUpNoteOnly;
    UINT m_nSinterval;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Stores the on/off values, then the interval and the pause each only when
    // in range; closes only when both are. Stops at once, writing nothing,
    // when a box holds no number.
    void OnOK() override;
};
