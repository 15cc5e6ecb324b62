// The record window "練習の記録": a normal (not modal) window with the staff of
// the 29 notes (or of standard notation's range, while it is on) coloured by
// how each has gone lately, the legend of its
// colours, the three weakest notes, this session's figures, the plot of the
// share of right answers and the median time, the CSV export and the check
// box that shows weak notes more often, answer mode's settings and the
// microphone's row. It reads the record once, off the interface's thread, right
// after it first shows, and then follows each new row. Its place and size are
// kept. On a screen shorter (or narrower) than its content, it takes the room
// the screen has and its content scrolls; the same when it moves to another
// screen or its screen's room changes while it is open.
#pragma once

#include "drill/Practice.h"
#include "practice/CsvExport.h"
#include "practice/NoteStats.h"
#include "practice/Record.h"
#include "practice/RecordFigures.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScreen;

namespace practice {

class AnswerSettingsBox;
class ListenBox;
class RecordPlotView;
class RecordScroll;
class RecordStaffView;
class ShareLegend;

class RecordWindow : public QWidget {
public:
    // stats: the note statistics its owner keeps from the record; the window
    // shows them and builds none of its own. sessionStart: when its owner
    // started; the session line counts the rows from then on.
    RecordWindow(Record& record, const NoteStats& stats,
                 std::function<void(bool)> onWeakNotesChanged, const QDateTime& sessionStart);
    ~RecordWindow() override;

    // Starts reading the record the first time; shows the window in front, opening it
    // beside drillWindow (never under it) on the available screen.
    void ShowAndRaise(QWidget* drillWindow);
    // Standard notation's range, as chosen now (no notes: the drill's own): the staff and the
    // weakest notes follow it.
    void SetRange(const drill::WrittenRange& range);
    // A new row, already counted in the stats.
    void RowAdded(const RecordRow& row);
    // A line for messages such as the one of a missing MIDI system; empty hides it.
    void SetStatusLine(const QString& text);
    // Asks for a file and writes the CSV there, off the interface's thread.
    void Export();
    // The export last started, running or done; none before the first.
    CsvExportJob* Exporting() const { return m_exporting.get(); }

    QCheckBox* WeakNotesBox() const { return m_weak; }
    QPushButton* ExportButton() const { return m_export; }
    RecordStaffView* StaffView() const { return m_staff; }
    RecordPlotView* PlotView() const { return m_plot; }
    ShareLegend* Legend() const { return m_legend; }
    QLabel* WeakestLine() const { return m_weakest; }
    QLabel* SessionLine() const { return m_sessionLine; }
    QLabel* StatusLine() const { return m_status; }
    // Answer mode's own settings: the time to answer, the next note's delay, the answer keys.
    AnswerSettingsBox* Settings() const { return m_settings; }
    ListenBox* Listen() const { return m_listen; }
    // Everything above, scrolling where the screen is too small for it.
    RecordScroll* Scroll() const { return m_scroll; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SaveGeometry();
    // Opens beside the drill window; placed again once the window manager
    // has framed the window, if its real frame reaches off the screen or
    // under the drill window.
    void Place(std::optional<QPoint> from, const QScreen* screen);
    // Takes the room of the screen the window is on now, where it is, moved only if it no
    // longer fits there; the size a smaller screen took from it comes back where there is room.
    void Fit();
    // The frame round this window, or the drill window's until the window manager has framed it.
    QMargins Frame() const;
    // Gives the content the room of the available area.
    void TakeRoom(const QRect& available, QMargins frame);
    // Resizes and moves the window to the frame rectangle placed.
    void Take(const QRect& placed, QMargins frame);
    // Follows the window's screen: a new screen, or its available area changed.
    void WatchScreen();
    void ShowStats();
    void ShowSession();
    // Holds this window's repaint until the drill window's paint is through.
    void PaintAfterDrill();

    Record& m_record;
    const NoteStats& m_stats;
    std::function<void(bool)> m_onWeakNotesChanged;
    QDateTime m_sessionStart;
    bool m_read = false;
    bool m_placed = false;
    bool m_framed = false;
    QPointer<QWidget> m_drill;
    std::optional<QPoint> m_stored; // the place kept from an earlier run
    std::optional<QSize> m_full;    // the size before a screen too small for it cut it
    QSize m_taken;                  // the size the window last gave itself
    bool m_taking = false;          // while it resizes itself
    bool m_watching = false;        // follows its window's screen
    QPointer<QScreen> m_screen;     // the screen whose available area it follows
    QMetaObject::Connection m_screenArea;
    AnswerGroup m_session;
    QLabel* m_status = nullptr;
    RecordStaffView* m_staff = nullptr;
    ShareLegend* m_legend = nullptr;
    QLabel* m_weakest = nullptr;
    QLabel* m_sessionLine = nullptr;
    RecordPlotView* m_plot = nullptr;
    QCheckBox* m_weak = nullptr;
    QPushButton* m_export = nullptr;
    AnswerSettingsBox* m_settings = nullptr;
    ListenBox* m_listen = nullptr;
    RecordScroll* m_scroll = nullptr;
    std::unique_ptr<CsvExportJob> m_exporting;
};

} // namespace practice
