// The record window's staff: the 29 notes of the grand staff side by side
// with treble and bass clefs (glyphs of the Noto Music font), each notehead
// coloured by its share of right first answers over its last 20 showings,
// its name and median time under it (in its tooltip where the columns are too
// narrow for them); and the legend of the colour scale.
#pragma once

#include "practice/NoteStats.h"

#include <QWidget>

#include <optional>

namespace practice {

// The colour of a notehead for a share of right answers (none: never shown).
QColor ShareColour(std::optional<double> share);
// The name of note 1..29 as the drill shows it: "5A　ラ".
QString NoteName(int note);

class RecordStaffView : public QWidget {
public:
    RecordStaffView(const NoteStats& stats, QWidget* parent);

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
    bool event(QEvent* event) override;

private:
    int Column() const;
    int NameWidth() const;
    void DrawStaff(QPainter& painter) const;
    void DrawClefs(QPainter& painter) const;

    const NoteStats& m_stats;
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
