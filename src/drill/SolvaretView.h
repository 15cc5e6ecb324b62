// The drill view: the drill's state, its timer, the sound library's set-up
// and release, the timed cycle, and the repaint that presents the note.
#pragma once

#include "drill/Practice.h"
#include "drill/StaffNotation.h"
#include "framework/afxwin.h"

#include <functional>
#include <memory>

struct NoteEntry;

inline constexpr UINT_PTR NOTE_TIMER_ID = 35615;

// The view also offers answer mode what it may ask of the drill (drill::CPracticeHost).
class CSolvaretView : public CView, public drill::CPracticeHost {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    CSolvaretView();
    ~CSolvaretView() override;

    // Reads the five settings and restarts the drill timer with the interval.
    void LoadSettings();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnDraw(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    // Keys typed into the view go to answer mode.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // Clicks on the view go to answer mode.
    void OnLButtonDown(UINT nFlags, POINT point) override;

    // The Options command: the Options dialog, then the settings reloaded.
    void OnOptions();
    // Answer mode's commands: the mode on or off, and the record window.
    void OnPracticeMode();
    void OnPracticeRecord();
    void OnPracticeListen();
    // Standard notation's choices: their dialog, then the settings reloaded.
    void OnNotation();

    // Ends the sound that plays and, with the sound on, plays the row's; a play that fails says
    // so in a box, one box at a time. Whether the row's sound plays.
    bool PlayNoteSound(const NoteEntry& row);
    // Text in black in the label's place under the staff.
    static void DrawLabel(CDC* pDC, const char* text);
    // The answer part of a repaint in answer mode: the label (with names on) and the line under it.
    void DrawAnswer(CDC* pDC, const drill::AnswerLines& lines) const;

    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

    // Drill state (32-bit values).
    BOOL m_bFirstActivate;
    BOOL m_bSoundOn;
    BOOL m_bWordOn;
    BOOL m_bUpNoteOnly;
    UINT m_nInterval;
    int m_nNote;
    UINT m_nSinterval;

    // Answer mode, which the application attaches after start-up (none: the
    // drill alone); the drill asks it what to pick and leaves the answer to it
    // only while the mode is on. It lives until the view is destroyed.
    void SetPractice(std::unique_ptr<drill::CPractice> practice);
    std::unique_ptr<drill::CPractice> m_pPractice;

    // Standard notation, which the application attaches after start-up (none: the drill's own
    // picture); while it is on it picks, draws and labels the notes instead of the note table.
    void SetNotation(std::unique_ptr<drill::CStaffNotation> notation);
    std::unique_ptr<drill::CStaffNotation> m_pNotation;
    // The application's sizing of the window: told whenever standard notation turns on (the
    // learner may resize the window) or off (its pinned size).
    void SetResizeHandler(std::function<void(bool)> handler) { m_onResizable = std::move(handler); }

    // drill::CPracticeHost
    UINT Interval() const override { return m_nInterval; }
    UINT Pause() const override { return m_nSinterval; }
    bool PlayNote(int note) override;
    void StopSound() override;
    void Redraw() override;
    void StartTick(UINT ms) override;
    void StopTick() override;
    CWnd& Window() override { return *this; }

private:
    bool NotationOn() const { return m_pNotation && m_pNotation->IsOn(); }
    // The repaint in standard notation: its picture, the pause, the sound and the label.
    void DrawNotation(CDC* pDC);
    // Reads standard notation's settings again and tells the sizing when it turned on or off;
    // with tellPractice, answer mode hears of the note shown when that changed.
    void LoadNotation(bool tellPractice);

    std::function<void(bool)> m_onResizable;
};
