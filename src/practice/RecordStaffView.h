// The record window's staff: the 29 notes of the grand staff side by side
// with treble and bass clefs (glyphs of the Noto Music font), each notehead
// coloured by its share of right first answers over its last 20 showings,
// its name and median time under it (in its tooltip where the columns are too
// narrow for them); and the legend of the colour scale. With standard notation
// on, the staff of its clef and every spelling of its range instead, a column
// each, sharps and flats drawn with their sign; a range wider than the window
// scrolls sideways under the clefs.
#pragma once

#include "drill/Practice.h"
#include "practice/NoteStats.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollBar;

namespace practice {

// The colour of a notehead for a share of right answers (none: never shown).
QColor ShareColour(std::optional<double> share);
// The name of note 1..29 as the drill shows it: "5A　ラ".
QString NoteName(int note);

// A note of the staff: its note of the statistics, its diatonic step (middle C is 28), the
// sign before it (-1 flat, +1 sharp), the steps of its ledger lines and its name.
struct StaffNote {
    NoteKey key;
    int step = 0;
    int alter = 0;
    std::vector<int> ledgers;
    QString name;
};

class RecordStaffView : public QWidget {
public:
    RecordStaffView(const NoteStats& stats, QWidget* parent);

    // Standard notation's range (its clef and notes); no notes: the drill's own 29.
    void SetRange(const drill::WrittenRange& range);
    // The notes from left to right; note n below is the n-th of them, from 1 (the drill's
    // own note number on its own staff).
    const std::vector<StaffNote>& Notes() const { return m_notes; }
    // The clef drawn: 0 the grand staff, 1 treble, 2 bass, 3 alto, 4 tenor.
    int Clef() const { return m_clef; }
    // The sideways scroll of a range wider than the view (hidden for the drill's own notes).
    QScrollBar* Scroll() const { return m_scroll; }

    // The centre of note n's notehead.
    QPoint NoteheadCentre(int note) const;
    // Where the name of note n and its median time go under the notehead.
    QRect NameRect(int note) const;
    QRect TimeRect(int note) const;
    // Whether the columns are wide enough for the names.
    bool NamesFit() const;
    // The note whose column holds pos, 0 for none.
    int NoteAt(const QPoint& pos) const;
    // The tooltip of note n: name, share right and median time.
    QString NoteTip(int note) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool Notation() const { return m_notation; }
    int Count() const { return int(m_notes.size()); }
    int Column() const;
    int NameWidth() const;
    // The y of a step, and the left edge of the first column (moved by the scroll).
    int YOf(int step) const;
    int Left() const;
    int Bottom() const;
    void UpdateScroll();
    void DrawStaff(QPainter& painter) const;
    void DrawClefs(QPainter& painter) const;

    const NoteStats& m_stats;
    bool m_notation = false; // false: the drill's own notes
    int m_clef = 0;
    std::vector<int> m_bottoms;
    std::vector<StaffNote> m_notes;
    int m_top = 0; // one step above the highest note or staff line
    int m_low = 0; // the lowest note or staff line
    QScrollBar* m_scroll = nullptr;
};

struct LegendLayout;

// The colour scale: red (none right) to green (all right), grey for a note never shown.
class ShareLegend : public QWidget {
public:
    explicit ShareLegend(QWidget* parent);
    // Where the scale's bar lies (narrower in a narrow window); share s is drawn at
    // x = left + s * (width - 1).
    QRect BarRect() const;
    // Where the grey swatch of "never shown" lies.
    QRect NeverRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LegendLayout Layout() const;
};

} // namespace practice
