// The drill's two interfaces with answer mode. The view calls CPractice: is
// the mode on, which note to show, a note has been shown, what the answer part
// of the repaint shows, the keys typed into the view, and the menu's commands.
// Answer mode calls CPracticeHost, which the view offers: the drill's times,
// play a note, stop the sound, repaint, start or stop the tick, and the view's
// window. With the mode off (or none attached) the view runs its own cycle.
// (Kept free of Qt: the view's sources are compiled for code page 932.)
#pragma once

#include "framework/afxtypes.h"

#include <functional>
#include <string>
#include <vector>

class CWnd;

namespace drill {

// The answer part of a repaint, under the notehead.
struct AnswerLines {
    bool note = true;   // the note on the staff; false: the staff alone
    bool label = false; // the note's label (when names are on)
    std::string second; // the line under it, in code page 932; empty: none
};

// A note as standard notation writes it: the MIDI key that sounds (F sharp and G flat are one
// key), the letter written ('C' .. 'B'), and what the record keeps of it. note is the drill's
// number 1..29 when it is one of the drill's own naturals, else 0.
struct WrittenNote {
    int key = 0;
    char letter = 0;
    int note = 0;
    std::string spelling; // "F#4", "Bb3", "C4"
    int clef = 0;         // 0 grand staff, 1 treble, 2 bass, 3 alto, 4 tenor
    int keySignature = 0; // -7..7, flats negative
};

// A note standard notation may show, as the record window draws it: its diatonic step (middle C
// is 28, 7 per octave), the sign before it (-1 flat, 0 none, +1 sharp), the steps of the ledger
// lines it needs, its spelling ("F#4") and its name as the label writes it (code page 932).
struct RangeNote {
    int step = 0;
    int alter = 0;
    std::vector<int> ledgers;
    std::string spelling;
    std::string label;
    friend bool operator==(const RangeNote&, const RangeNote&) = default;
};

// The notes standard notation picks from: the clef (0 grand staff, 1 treble, 2 bass, 3 alto,
// 4 tenor), the step of each staff's bottom line (the upper staff first) and every spelling its
// range, accidentals and key may show (under any key, with a random one), highest first. No
// notes: the drill's own picture.
struct WrittenRange {
    int clef = 0;
    std::vector<int> staffBottoms;
    std::vector<RangeNote> notes;
    friend bool operator==(const WrittenRange&, const WrittenRange&) = default;
};

// The weak-note pick's weight of a written note (larger: picked more often).
using WrittenWeight = std::function<double(const WrittenNote&)>;

class CPractice {
public:
    virtual ~CPractice() = default;
    virtual bool IsOn() const = 0;
    // While the mode is on, answer mode sets the pace: a tick shows a note only
    // when it says so, and the drill's interval does not bring the next tick.
    virtual bool WantsNote() = 0;
    // A note shown waits for its answer.
    virtual bool Waiting() const = 0;
    // The note a tick shows: 1..count, or 0 for the drill's own pick.
    virtual int PickNote(int count) = 0;
    // The weights standard notation picks its notes by; empty: each note as likely.
    virtual WrittenWeight WrittenWeights() const = 0;
    // Standard notation's range as chosen now (read at the start and after its dialog).
    virtual void RangeChosen(const WrittenRange& range) = 0;
    // A tick has shown note (of count notes): the wait for the answer begins.
    virtual void NoteShown(int note, int count) = 0;
    // A tick in standard notation has shown a written note: as NoteShown, judged as written.
    virtual void WrittenShown(const WrittenNote& written) = 0;
    // What the repaint draws after the notehead while the mode is on.
    virtual AnswerLines Lines() const = 0;
    // A key went down in the view (OnKeyDown's arguments).
    virtual void KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) = 0;
    // The left button went down on the view.
    virtual void Click() = 0;
    // The menu's commands.
    virtual void ToggleMode() = 0;
    // Answers from the microphone on or off (on turns the mode on too).
    virtual void ToggleListen() = 0;
    virtual void ShowRecordWindow() = 0;
};

class CPracticeHost {
public:
    virtual ~CPracticeHost() = default;
    // The drill's interval and pause, as the settings give them (milliseconds).
    virtual UINT Interval() const = 0;
    virtual UINT Pause() const = 0;
    // Ends the sound that plays and, with the sound on, plays note 1..29's; whether it plays.
    virtual bool PlayNote(int note) = 0;
    // Ends the sound that plays.
    virtual void StopSound() = 0;
    // Asks for a repaint of the view (the answer part has changed).
    virtual void Redraw() = 0;
    // The next tick comes ms from now, instead of a full interval.
    virtual void StartTick(UINT ms) = 0;
    // No tick comes until StartTick.
    virtual void StopTick() = 0;
    // The view's window: its key hook and its frame's menu.
    virtual CWnd& Window() = 0;

protected:
    CPracticeHost() = default;
};

} // namespace drill
