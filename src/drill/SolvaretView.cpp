// The drill view's state and cycle: construction, the set-up at the first
// activation (settings, timer, sound library, samples), the timed pick of a
// new note, the reading of the settings and the release at destruction.
#include "drill/SolvaretView.h"

#include "drill/NoteTable.h"
#include "kbgm/KBGM.h"
#include "res/resource.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
// Note numbers 1..29 in the normal mode, 1..19 in the upper-staff mode.
constexpr int kAllNotes = 29;
constexpr int kUpperNotes = 19;
// The sample path buffer, "Data\" + stem + ".mid" and its NUL.
constexpr std::size_t kPathSize = 260;
// The view takes the interval before the upper-staff mode.
constexpr const SettingKey* kReadOrder[] = {&kSoundOn, &kWordOn, &kInterval, &kUpNoteOnly,
                                            &kSinterval};
} // namespace

const CRuntimeClass CSolvaretView::runtimeClass{"CSolvaretView", &AfxCreateObject<CSolvaretView>,
                                                &CView::runtimeClass};

const AFX_MSGMAP_ENTRY CSolvaretView::commandEntries[] = {
    ON_COMMAND<&CSolvaretView::OnOptions>(ID_OPTIONS),
    ON_COMMAND<&CSolvaretView::OnPracticeMode>(ID_PRACTICE_MODE),
    ON_COMMAND<&CSolvaretView::OnPracticeRecord>(ID_PRACTICE_RECORD),
    ON_COMMAND<&CSolvaretView::OnNotation>(ID_NOTATION),
    ON_COMMAND<&CSolvaretView::OnPracticeListen>(ID_PRACTICE_LISTEN),
};
const AFX_MSGMAP CSolvaretView::messageMap{&CView::messageMap, CSolvaretView::commandEntries};

CSolvaretView::CSolvaretView()
    : m_bFirstActivate(TRUE), m_bSoundOn(kSoundOn.defaultValue), m_bWordOn(kWordOn.defaultValue),
      m_bUpNoteOnly(kUpNoteOnly.defaultValue), m_nInterval(kInterval.defaultValue), m_nNote(1),
      m_nSinterval(kSinterval.defaultValue) {
    std::srand(unsigned(std::time(nullptr)));
}

CSolvaretView::~CSolvaretView() = default;

BOOL CSolvaretView::PreCreateWindow(CREATESTRUCT& cs) {
    return CView::PreCreateWindow(cs);
}

void CSolvaretView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    if (m_bFirstActivate && bActivate) {
        m_bFirstActivate = FALSE;
        LoadSettings();
        if (KBGMOpen(10, -1) != 0) {
            AfxMessageBox("1", MB_OK);
        }
        for (NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
            char path[kPathSize];
            // At most 250 bytes of stem fit with "Data\" and ".mid" (all stems are 2).
            std::snprintf(path, sizeof path, "Data\\%.250s.mid", row->file);
            if (KBGMLoadFile(&row->sound, path) != 0) {
                AfxMessageBox("2", MB_OK);
            }
        }
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CSolvaretView::OnTimer(UINT_PTR nIDEvent) {
    KillTimer(NOTE_TIMER_ID);
    // In answer mode the next note follows the answer, at the mode's own pace.
    const bool answering = m_pPractice && m_pPractice->IsOn();
    if (answering && !m_pPractice->WantsNote()) {
        CView::OnTimer(nIDEvent);
        return;
    }
    if (NotationOn()) {
        // Standard notation picks from its own range, and answer mode judges it as written.
        m_pNotation->PickNote(m_pPractice ? m_pPractice->WrittenWeights() : drill::WrittenWeight());
        if (m_pPractice) {
            m_pPractice->WrittenShown(m_pNotation->Written());
        }
    } else {
        const int count = m_bUpNoteOnly ? kUpperNotes : kAllNotes;
        const int pick = m_pPractice ? m_pPractice->PickNote(count) : 0;
        m_nNote = pick != 0 ? pick : std::rand() % count + 1;
        if (m_pPractice) {
            m_pPractice->NoteShown(m_nNote, count);
        }
    }
    InvalidateRect(nullptr, TRUE);
    if (!answering) {
        SetTimer(NOTE_TIMER_ID, m_nInterval, nullptr);
    }
    CView::OnTimer(nIDEvent);
}

void CSolvaretView::LoadSettings() {
    const DrillSettings stored = ReadSettings(kReadOrder);
    m_bSoundOn = BOOL(stored.soundOn);
    m_bWordOn = BOOL(stored.wordOn);
    m_nInterval = stored.interval;
    m_bUpNoteOnly = BOOL(stored.upNoteOnly);
    m_nSinterval = stored.sinterval;
    KillTimer(NOTE_TIMER_ID);
    SetTimer(NOTE_TIMER_ID, m_nInterval, nullptr);
    if (m_pNotation) {
        LoadNotation(true);
    }
}

void CSolvaretView::LoadNotation(bool tellPractice) {
    const bool before = NotationOn();
    const bool picked = m_pNotation->LoadSettings();
    if (NotationOn() != before && m_onResizable) {
        m_onResizable(NotationOn());
    }
    if (m_pPractice) {
        m_pPractice->RangeChosen(m_pNotation->Range());
    }
    if (!tellPractice || !m_pPractice || !m_pPractice->IsOn() || !m_pPractice->Waiting()) {
        return;
    }
    // Another note is on the staff now (new choices, or the drill's own picture back) while
    // answer mode waits: answers are judged against it from now on.
    if (picked) {
        m_pPractice->WrittenShown(m_pNotation->Written());
    } else if (before && !NotationOn()) {
        m_pPractice->NoteShown(m_nNote, m_bUpNoteOnly ? kUpperNotes : kAllNotes);
    }
}

void CSolvaretView::SetPractice(std::unique_ptr<drill::CPractice> practice) {
    m_pPractice = std::move(practice);
}

void CSolvaretView::SetNotation(std::unique_ptr<drill::CStaffNotation> notation) {
    m_pNotation = std::move(notation);
    LoadNotation(false); // its first note waits for the first tick, as the drill's own does
}

void CSolvaretView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (m_pPractice) {
        m_pPractice->KeyDown(nChar, nRepCnt, nFlags);
    }
    CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSolvaretView::OnLButtonDown(UINT nFlags, POINT point) {
    if (m_pPractice) {
        m_pPractice->Click();
    }
    CView::OnLButtonDown(nFlags, point);
}

void CSolvaretView::StartTick(UINT ms) {
    SetTimer(NOTE_TIMER_ID, ms, nullptr);
}

void CSolvaretView::StopTick() {
    KillTimer(NOTE_TIMER_ID);
}

void CSolvaretView::Redraw() {
    InvalidateRect(nullptr, TRUE);
}

void CSolvaretView::OnPracticeMode() {
    if (m_pPractice) {
        m_pPractice->ToggleMode();
    }
}

void CSolvaretView::OnPracticeListen() {
    if (m_pPractice) {
        m_pPractice->ToggleListen();
    }
}

void CSolvaretView::OnPracticeRecord() {
    if (m_pPractice) {
        m_pPractice->ShowRecordWindow();
    }
}

void CSolvaretView::OnNotation() {
    if (m_pNotation) {
        m_pNotation->ShowDialog();
        // Whichever button closed it, take up what is stored now.
        LoadSettings();
    }
}

void CSolvaretView::OnDestroy() {
    CView::OnDestroy();
    m_pPractice.reset(); // closes the record and the MIDI input
    m_pNotation.reset(); // frees its samples before the library closes
    for (NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        KBGMFree(row->sound);
    }
    KBGMClose();
}
