// The main window: stays above all other windows, and its outer size is
// pinned to 140 x 200 pixels.
#pragma once

#include "framework/afxwin.h"

inline constexpr int kMainFrameWidth = 140;
inline constexpr int kMainFrameHeight = 200;

class CMainFrame : public CFrameWnd {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(CREATESTRUCT* lpCreateStruct) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;

    // Options: the view handles it first, so this one never runs.
    void OnOptions() {}

    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
