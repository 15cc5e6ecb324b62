// The record window's plot: the share of right first answers (green, as the
// staff's good notes) and the median time to answer (blue) over a range of
// 7, 30 or 90 days or the whole record; a point per session where the range
// shows 7 days or less, per day otherwise; the answer count in each point's
// tooltip. It keeps the groups of answers and updates from each new row.
#pragma once

#include "practice/RecordFigures.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QChart;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace practice {

class Record;
class RecordReader;

// The text of a group for the session line and the tooltips: "12問、正答率75％、中央値0.8秒".
QString GroupSummary(const AnswerGroup& group);

class RecordPlotView : public QWidget {
public:
    explicit RecordPlotView(QWidget* parent);
    ~RecordPlotView() override;

    // Reads the record afresh, off the interface's thread: the days before
    // the first day of the 7-day range (or before `alsoFrom`, if earlier)
    // summed up by the record, every row from then on one by one. Once they
    // are in, the plot shows them and `loaded` gets those rows and then the
    // ones added meanwhile.
    void Load(const Record& record, const QDateTime& alsoFrom,
              std::function<void(const std::vector<RecordRow>&)> loaded);
    bool Loading() const { return m_loading; }
    // Counts one new row: its group's point changes or a point is added.
    // While the record is being read, it waits for the rest.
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
    struct Read;
    void Loaded(const Read& read, const Record& record);
    void Append(const Shown& shown);
    void ReplaceLast(const Shown& shown);
    void FitSeconds();
    // Today's first and the axis's first day, as the last Render set them.
    QDate m_today;
    QDate m_from;

    PlotRange m_range = PlotRange::Week;
    bool m_perSession = true;
    AnswerGroups m_groups;
    std::unique_ptr<RecordReader> m_reader;
    bool m_loading = false;
    std::vector<RecordRow> m_later; // rows added while the record is read
    std::function<void(const std::vector<RecordRow>&)> m_loaded;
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
