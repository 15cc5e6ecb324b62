// Standard notation, as the drill view sees it: while it is on, a tick asks it for the next
// note, and the repaint leaves the picture to it and plays and labels the note it gives. The
// application makes it (it reads its own settings and samples) and hands it to the view; with
// it off, or none attached, the view draws and picks as it always has.
// (Kept free of Qt: the view's sources are compiled for code page 932.)
#pragma once

#include "drill/Practice.h"

class CDC;
struct NoteEntry;

namespace drill {

class CStaffNotation {
public:
    virtual ~CStaffNotation() = default;
    virtual bool IsOn() const = 0;
    // Reads the settings again (after the view's own, at the first activation and after a
    // dialog); the samples of every written pitch are loaded the first time it is on. True when
    // it is on and the choices changed: a new note of them is shown.
    virtual bool LoadSettings() = 0;
    // The command of the File menu: the dialog of its choices (the settings are stored there).
    virtual void ShowDialog() = 0;
    // A tick: the next note of the chosen range, by the weights (empty: each as likely).
    virtual void PickNote(const WrittenWeight& weight) = 0;
    // The notes it picks from while it is on; none while it is off.
    virtual WrittenRange Range() const = 0;
    // The note shown now, as answer mode judges and records it.
    virtual WrittenNote Written() const = 0;
    // The staff, the clef, the key signature and (with note) the note, filling the view.
    virtual void Draw(CDC* pDC, bool note) = 0;
    // The note's label as written and its sound.
    virtual const NoteEntry& Row() const = 0;
    // Text in the label's place (and a second line in the place of answers).
    virtual void DrawLabel(CDC* pDC, const char* label, const char* secondLine) = 0;
};

} // namespace drill
