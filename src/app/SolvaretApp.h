// The application object: start-up (settings location, the one document
// template, the command line, the first repaint) and the About command.
#pragma once

#include "framework/afxwin.h"

class CSolvaretApp : public CWinApp {
public:
    CSolvaretApp();

    BOOL InitInstance() override;

    // The About command: the modal About box.
    void OnAppAbout();

    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
