// The record window "練習の記録": a normal (not modal) window with the 29
// notes of the grand staff, each notehead coloured by its share of right first
// answers over its last 20 showings (red to green, grey when never shown) and
// its median answer time under it; a plot of the daily share of right answers
// and the daily median time over the last 90 days; the CSV export; and the
// check box that shows weak notes more often. Its place and size are kept.
#pragma once

#include "practice/NoteStats.h"
#include "practice/Record.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QPushButton;

namespace practice {

class AnswerMode;

// The centre of note n's notehead in the record's staff view.
QPoint NoteheadCentre(int note);
// The colour of a notehead for a share of right answers (none: never shown).
QColor ShareColour(std::optional<double> share);

class RecordWindow : public QWidget {
public:
    explicit RecordWindow(AnswerMode& practice);
    ~RecordWindow() override;

    // Reads the record and shows the window in front.
    void ShowAndRaise();
    // Reads the record again (after each new row while the window shows).
    void Refresh();
    // Asks for a file and writes the CSV there.
    void Export();

    QCheckBox* WeakNotesBox() const { return m_weak; }
    QPushButton* ExportButton() const { return m_export; }
    QWidget* StaffView() const { return m_staff; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SaveGeometry();

    AnswerMode& m_practice;
    QWidget* m_staff = nullptr;
    QWidget* m_chart = nullptr;
    QCheckBox* m_weak = nullptr;
    QPushButton* m_export = nullptr;
};

} // namespace practice
