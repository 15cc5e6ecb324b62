// The drill view: the drill's state, its timer, the sound library's set-up
// and release, the timed cycle, and the repaint that presents the note.
#pragma once

#include "framework/afxwin.h"

#include <memory>

namespace practice {
class CPractice;
}
class CStaffNotation;
struct NoteEntry;

inline constexpr UINT_PTR NOTE_TIMER_ID = 35615;

class CSolvaretView : public CView {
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

    // The Options command: the Options dialog, then the settings reloaded.
    void OnOptions();
    // Answer mode's commands: the mode on or off, and the record window.
    void OnPracticeMode();
    void OnPracticeRecord();
    // Standard notation's choices: their dialog, then the settings reloaded.
    void OnNotation();

    // Ends the sound that plays and, with the sound on, plays the row's; a play that fails says
    // so in a box, one box at a time.
    void PlayNoteSound(const NoteEntry& row);
    // Text in black in the label's place under the staff.
    static void DrawLabel(CDC* pDC, const char* text);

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

    // Answer mode (from the first activation to destruction); the drill asks it
    // what to pick and leaves the answer to it only while the mode is on.
    std::unique_ptr<practice::CPractice> m_pPractice;
    // Standard notation (from the first activation to destruction); while it is on it picks,
    // draws and labels the notes instead of the note table.
    std::unique_ptr<CStaffNotation> m_pNotation;

private:
    // The repaint in standard notation: its picture, the pause, the sound and the label.
    void DrawNotation(CDC* pDC);
};
