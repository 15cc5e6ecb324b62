// The main window: stays above all other windows, and its outer size is
// pinned to 140 x 200 pixels. In standard notation the learner may resize it
// (not below that size); its size in that mode is kept in [Practice].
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
    void OnDestroy() override;

    // Whether the learner may resize the window. Turned on, the window takes the size kept for
    // the mode; turned off, it keeps that size for the next time and goes back to 140 x 200.
    void SetResizable(bool resizable);
    BOOL IsResizable() const { return m_bResizable; }

    // Options: the view handles it first, so this one never runs.
    void OnOptions() {}

    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

private:
    void SaveSize();

    BOOL m_bResizable = FALSE;
    // The kept size being restored (0 x 0: none): the window is held at it until it is shown
    // at it, so that it comes out right once the window manager's frame is known.
    SIZE m_restore{};
};
