// The drill view's repaint: the grand staff, the ledger ticks and the current
// note, then after the pause the note's sound and its name.
#include "drill/SolvaretView.h"

#include "drill/NoteTable.h"
#include "drill/StaffNotation.h"
#include "kbgm/KBGM.h"
#include "settings/Settings.h"

#include <algorithm>
#include <string>

namespace {
constexpr COLORREF kBlack = RGB(0, 0, 0);
// True while the message of a failed play is open. Its modal loop goes on
// painting, and every tick's repaint would open one more box inside it, without
// end while nobody answers: the stack of nested boxes would grow until the
// program fails. A repaint (or an answer) under an open box plays and draws as usual but
// opens no second box.
bool g_playFailureShown = false;
} // namespace

void CSolvaretView::OnDraw(CDC* pDC) {
    if (NotationOn()) {
        DrawNotation(pDC);
        return;
    }
    const int y = 4 * m_nNote;
    const NoteEntry& row = g_noteTable[m_nNote - 1];
    // In answer mode, what the answer part shows; the note itself may be away (a pause).
    const bool answering = m_pPractice && m_pPractice->IsOn();
    const drill::AnswerLines lines = answering ? m_pPractice->Lines() : drill::AnswerLines{};

    CPen pen;
    if (!pen.CreatePen(PS_SOLID, 1, kBlack)) {
        return;
    }
    CPen* oldPen = pDC->SelectObject(&pen);
    for (int k = 0; k <= 10; ++k) {
        if (k == 5) {
            continue; // no long line at middle C
        }
        pDC->MoveTo(10, 20 + 8 * k);
        pDC->LineTo(120, 20 + 8 * k);
    }
    if (lines.note) {
        pDC->MoveTo(48, y);
        pDC->LineTo(48, y - 24);
    }
    for (int j = 1; j <= 29; j += 2) {
        pDC->MoveTo(30, 4 * j);
        pDC->LineTo(60, 4 * j);
    }
    pDC->SelectObject(oldPen);

    CBrush brush;
    if (!brush.CreateSolidBrush(kBlack)) {
        return;
    }
    CBrush* oldBrush = pDC->SelectObject(&brush);
    if (lines.note) {
        pDC->Ellipse(40, y - 3, 50, y + 4);
    }

    if (answering) {
        // The answer comes from the learner: no pause, and sound and label
        // when it came (or the wait ended).
        DrawAnswer(pDC, lines);
        pDC->SelectObject(oldBrush);
        return;
    }

    if ((m_bWordOn || m_bSoundOn) && m_nSinterval != 0) {
        // A longer pause stored by other means than the Options dialog would
        // freeze the window for its whole length: cut it to the longest the
        // dialog accepts.
        Sleep(std::min(m_nSinterval, kLongestPause));
    }
    PlayNoteSound(row);
    if (m_bWordOn) {
        // The current row as it stands now: a tick may have picked a new note
        // while the message of a failed play was open, and a nested repaint drew it.
        DrawLabel(pDC, g_noteTable[m_nNote - 1].label);
    }
    pDC->SelectObject(oldBrush);
    // The brush's wrapper goes first, then the pen's, each deleting its object.
}

void CSolvaretView::DrawNotation(CDC* pDC) {
    // As the drill's own repaint: the note, then after the pause its sound and its label.
    const bool answering = m_pPractice && m_pPractice->IsOn();
    const drill::AnswerLines lines = answering ? m_pPractice->Lines() : drill::AnswerLines{};
    m_pNotation->Draw(pDC, lines.note); // the note may be away (a pause)
    if (answering) {
        // As in the drill's own picture: the answer part, sound and label when it came.
        m_pNotation->DrawLabel(pDC, m_bWordOn && lines.label ? m_pNotation->Row().label : nullptr,
                               lines.second.empty() ? nullptr : lines.second.c_str());
        return;
    }
    if ((m_bWordOn || m_bSoundOn) && m_nSinterval != 0) {
        Sleep(std::min(m_nSinterval, kLongestPause));
    }
    PlayNoteSound(m_pNotation->Row());
    if (m_bWordOn) {
        m_pNotation->DrawLabel(pDC, m_pNotation->Row().label, nullptr);
    }
}

bool CSolvaretView::PlayNoteSound(const NoteEntry& row) {
    KBGMStop();
    if (!m_bSoundOn) {
        return false;
    }
    if (KBGMPlay(row.sound, 0) == 0) {
        return true;
    }
    if (!g_playFailureShown) {
        g_playFailureShown = true;
        AfxMessageBox("3", MB_OK);
        g_playFailureShown = false;
    }
    return false;
}

bool CSolvaretView::PlayNote(int note) {
    // In standard notation the note answered is the written one shown now.
    return PlayNoteSound(NotationOn() ? m_pNotation->Row() : g_noteTable[note - 1]);
}

void CSolvaretView::StopSound() {
    KBGMStop();
}

void CSolvaretView::DrawAnswer(CDC* pDC, const drill::AnswerLines& lines) const {
    std::string text;
    if (m_bWordOn && lines.label) {
        text = g_noteTable[m_nNote - 1].label;
    }
    if (!lines.second.empty()) {
        text += "\n" + lines.second;
    }
    if (!text.empty()) {
        DrawLabel(pDC, text.c_str());
    }
}

void CSolvaretView::DrawLabel(CDC* pDC, const char* text) {
    pDC->SetTextColor(kBlack);
    RECT labelRect{20, 125, 180, 200};
    pDC->DrawText(text, -1, &labelRect, 0);
}
