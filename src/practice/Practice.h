// Answer mode, as the drill view sees it: the view asks whether the mode is
// on and which note to show, tells when a tick has shown a note, and leaves
// the answer part of the repaint to it; answers reach it from the letter keys
// and MIDI keyboards. With the mode off the view runs its own cycle.
// (Kept free of Qt: the view's sources are compiled for code page 932.)
#pragma once

#include <memory>

class CDC;
class CSolvaretView;

namespace practice {

class CPractice {
public:
    virtual ~CPractice() = default;
    virtual bool IsOn() const = 0;
    // The note a tick shows: 1..count, or 0 for the drill's own pick.
    virtual int PickNote(int count) = 0;
    // A tick has shown note (of count notes): the wait for the answer begins.
    virtual void NoteShown(int note, int count) = 0;
    // The answer part of a repaint (label and the line under it), after the notehead.
    virtual void Draw(CDC* pDC) = 0;
    // The menu's commands.
    virtual void ToggleMode() = 0;
    virtual void ShowRecordWindow() = 0;
};

// Reads the mode from the profile; opens the record and the MIDI input when it is on.
std::unique_ptr<CPractice> CreatePractice(CSolvaretView& view);

} // namespace practice
