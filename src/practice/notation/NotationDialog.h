// The dialog "出題の範囲": whether the drill shows standard notation, and with it the clef, the
// lowest and highest note (only those within five ledger lines of the clef's staff are
// offered), the accidentals, the key signature and whether the key changes every 12 notes.
// OK writes every choice to [Practice].
#pragma once

#include "framework/afxwin.h"
#include "practice/notation/NotationSettings.h"

#include <vector>

namespace notation {

class CNotationDialog : public CDialog {
public:
    explicit CNotationDialog(CWnd* pParent = nullptr);
    ~CNotationDialog() override;

    // Members in the order of the exchange; the lists' entries count from 0.
    BOOL m_bOn = FALSE;
    int m_nClef = 0;
    int m_nLow = 0;  // entry of the lowest note's list
    int m_nHigh = 0; // entry of the highest note's list
    int m_nAccidentals = 0;
    int m_nKey = 0; // entry of the key's list: 0 is seven flats, 7 none, 14 seven sharps
    BOOL m_bRandomKey = FALSE;

    // The natural notes the range lists offer for the clef chosen now, as MIDI keys.
    const std::vector<int>& RangeKeys() const { return m_rangeKeys; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Fills the two range lists with the clef's notes and chooses range in them.
    void FillRangeLists(Clef clef, Range range);
    int EntryOf(int key) const;

    std::vector<int> m_rangeKeys;
};

} // namespace notation
