// The record window's plot: the share of right first answers (green, as the
// staff's good notes) and the median time to answer (blue) over a range of
// 7, 30 or 90 days or the whole record; a point per session where the range
// shows 7 days or less, per day otherwise; the answer count in each point's
// tooltip. It keeps the groups of answers and updates from each new row.
#pragma once

#include "practice/RecordFigures.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QChart;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace practice {

// The text of a group for the session line and the tooltips: "12問、正答率75％、中央値0.8秒".
QString GroupSummary(const AnswerGroup& group);

class RecordPlotView : public QWidget {
public:
    explicit RecordPlotView(QWidget* parent);

    // Counts every row afresh (the record as read when the window first shows).
    void SetRows(const std::vector<RecordRow>& rows);
    // Counts one new row: its group's point changes or a point is added.
    void RowAdded(const RecordRow& row);
    void SetRange(PlotRange range);
    PlotRange Range() const { return m_range; }
    // The tooltip of the point nearest x (milliseconds since the epoch).
    QString TipNear(qreal x) const;

    QAbstractButton* RangeButton(PlotRange range) const { return m_buttons[int(range)]; }
    QChart* Chart() const { return m_chart; }
    QLineSeries* ShareSeries() const { return m_share; }
    QLineSeries* MedianSeries() const { return m_median; }
    QValueAxis* PercentAxis() const { return m_percent; }
    QValueAxis* SecondsAxis() const { return m_seconds; }
    QDateTimeAxis* DaysAxis() const { return m_days; }

private:
    // A point of the plot and the group it shows: a session by its index, or a day.
    struct Shown {
        qreal x = 0;
        std::size_t session = 0;
        QDate day;
    };
    Shown OfSession(std::size_t index) const;
    Shown OfDay(const QDate& day) const;
    const AnswerGroup& GroupOf(const Shown& shown) const;
    void Render();
    void Append(const Shown& shown);
    void ReplaceLast(const Shown& shown);
    void FitSeconds();
    // Today's first and the axis's first day, as the last Render set them.
    QDate m_today;
    QDate m_from;

    PlotRange m_range = PlotRange::Week;
    bool m_perSession = true;
    AnswerGroups m_groups;
    std::vector<Shown> m_shown;
    std::array<QAbstractButton*, 4> m_buttons{};
    QChart* m_chart = nullptr;
    QLineSeries* m_share = nullptr;
    QLineSeries* m_median = nullptr;
    QDateTimeAxis* m_days = nullptr;
    QValueAxis* m_percent = nullptr;
    QValueAxis* m_seconds = nullptr;
};

} // namespace practice
