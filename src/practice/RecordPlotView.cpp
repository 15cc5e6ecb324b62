#include "practice/RecordPlotView.h"

#include "practice/PracticeCommon.h"
#include "practice/RecordReader.h"
#include "practice/RecordStaffView.h"
#include "res/resource.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace practice {
namespace {
// The colour of time, beside the green of right answers.
const QColor kTimeColour(30, 90, 200);

QLineSeries* MakeSeries(const QString& name, const QColor& colour) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidth(2);
    series->setPen(pen);
    series->setColor(colour);
    series->setPointsVisible(true); // a point alone shows, not only a line
    return series;
}

QValueAxis* MakeValueAxis(const QColor& colour, const QString& format) {
    auto* axis = new QValueAxis;
    axis->setTickCount(5);
    axis->setLabelFormat(format);
    axis->setLabelsColor(colour.darker(130));
    return axis;
}
} // namespace

QString GroupSummary(const AnswerGroup& group) {
    QString text =
        Text(IDS_RECORD_COUNT_SHARE).arg(group.answers).arg(qRound(group.Share() * 100.0));
    if (const std::optional<double> median = group.MedianMs()) {
        text += Text(IDS_RECORD_MEDIAN_TIME).arg(*median / 1000.0, 0, 'f', 1);
    }
    return text;
}

RecordPlotView::RecordPlotView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ranges = new QHBoxLayout;
    ranges->addWidget(new QLabel(Text(IDS_RECORD_RANGE), this));
    auto* group = new QButtonGroup(this);
    const UINT names[] = {IDS_RECORD_RANGE_7, IDS_RECORD_RANGE_30, IDS_RECORD_RANGE_90,
                          IDS_RECORD_RANGE_ALL};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(Text(names[i]), this);
        button->setCheckable(true);
        button->setChecked(PlotRange(i) == m_range);
        group->addButton(button, i);
        ranges->addWidget(button);
        m_buttons[i] = button;
    }
    ranges->addStretch(1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetRange(PlotRange(id)); });
    layout->addLayout(ranges);

    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    const QColor good = ShareColour(1.0);
    m_share = MakeSeries(Text(IDS_RECORD_SHARE), good);
    m_median = MakeSeries(Text(IDS_RECORD_MEDIAN), kTimeColour);
    m_chart->addSeries(m_share);
    m_chart->addSeries(m_median);
    m_days = new QDateTimeAxis;
    m_percent = MakeValueAxis(good, QStringLiteral("%d"));
    m_percent->setRange(0, 100);
    m_seconds = MakeValueAxis(kTimeColour, QStringLiteral("%.1f"));
    m_seconds->setGridLineVisible(false); // its ticks lie on the percent axis's lines
    m_chart->addAxis(m_days, Qt::AlignBottom);
    m_chart->addAxis(m_percent, Qt::AlignLeft);
    m_chart->addAxis(m_seconds, Qt::AlignRight);
    m_share->attachAxis(m_days);
    m_share->attachAxis(m_percent);
    m_median->attachAxis(m_days);
    m_median->attachAxis(m_seconds);
    auto* view = new QChartView(m_chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    layout->addWidget(view, 1);
    const auto tip = [this, view](const QPointF& point, bool state) {
        if (state) {
            QToolTip::showText(QCursor::pos(), TipNear(point.x()), view);
        } else {
            QToolTip::hideText();
        }
    };
    connect(m_share, &QLineSeries::hovered, this, tip);
    connect(m_median, &QLineSeries::hovered, this, tip);
    Render();
}

RecordPlotView::~RecordPlotView() = default;

// What a read of the record brings: the days before `since` summed up, the rows from then on.
struct RecordPlotView::Read {
    std::map<QDate, AnswerGroup> days;
    std::vector<RecordRow> rows;
    QString error; // why the read failed
};

void RecordPlotView::Load(const Record& record, const QDateTime& alsoFrom,
                          std::function<void(const std::vector<RecordRow>&)> loaded) {
    m_reader.reset(); // an earlier read is given up
    m_loading = true;
    m_later.clear();
    m_loaded = std::move(loaded);
    // Sessions are shown for 7 days at most: rows before that are needed only per day.
    QDateTime since = QDate::currentDate().addDays(-6).startOfDay().toUTC();
    if (alsoFrom.isValid() && alsoFrom < since) {
        since = alsoFrom.toUTC();
    }
    m_reader = std::make_unique<RecordReader>(record, [this, &record,
                                                       since](RecordReader::View& view) {
        auto read = std::make_shared<Read>();
        record_db::Outcome outcome = view.db.SummariseDays(since, read->days);
        if (outcome.Ok()) {
            outcome = view.db.EachRow(since, [&](const RecordRow& row) {
                read->rows.push_back(row);
                return !view.stop;
            });
        }
        for (const RecordRow& row : view.pending) {
            if (row.timeUtc >= since) {
                read->rows.push_back(row);
            } else if (!row.absent) {
                read->days[DayOf(row)].Add(row); // only a busy file keeps rows pending that long
            }
        }
        read->error = outcome.text;
        if (!view.stop) {
            QMetaObject::invokeMethod(
                this, [this, &record, read] { Loaded(*read, record); }, Qt::QueuedConnection);
        }
    });
    if (!m_reader->Began()) { // a record that failed to open has said so already
        Loaded(Read{{}, {}, record.IsOpen() ? m_reader->Error() : QString()}, record);
    }
}

void RecordPlotView::Loaded(const Read& read, const Record& record) {
    if (!read.error.isEmpty()) {
        record.ReportUnreadable(read.error);
    }
    m_loading = false;
    m_groups = AnswerGroups();
    m_groups.Begin(read.days);
    std::vector<RecordRow> rows = read.rows;
    rows.insert(rows.end(), m_later.begin(), m_later.end());
    m_later.clear();
    for (const RecordRow& row : rows) {
        m_groups.Add(row);
    }
    Render();
    if (m_loaded) {
        m_loaded(rows);
    }
}

void RecordPlotView::SetRange(PlotRange range) {
    m_range = range;
    m_buttons[int(range)]->setChecked(true);
    Render();
}

RecordPlotView::Shown RecordPlotView::OfSession(std::size_t index) const {
    return {qreal(m_groups.Sessions()[index].first.toMSecsSinceEpoch()), index, {}};
}

RecordPlotView::Shown RecordPlotView::OfDay(const QDate& day) const {
    return {qreal(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()), 0, day};
}

const AnswerGroup& RecordPlotView::GroupOf(const Shown& shown) const {
    return m_perSession ? m_groups.Sessions()[shown.session] : m_groups.Days().at(shown.day);
}

void RecordPlotView::Render() {
    m_today = QDate::currentDate();
    const int days = DaysShown(m_range, m_groups, m_today);
    m_perSession = PerSession(days);
    const int step = DaysPerTick(days);
    const int axisDays = (days + step - 1) / step * step;
    m_from = m_today.addDays(1 - axisDays);
    m_days->setRange(m_from.startOfDay(), m_today.addDays(1).startOfDay());
    m_days->setTickCount(axisDays / step + 1);
    m_days->setFormat(axisDays > 366 ? QStringLiteral("yyyy/M/d") : QStringLiteral("M/d"));
    m_shown.clear();
    m_share->clear();
    m_median->clear();
    if (m_perSession) {
        const QDateTime from = m_from.startOfDay();
        for (std::size_t i = 0; i < m_groups.Sessions().size(); ++i) {
            if (m_groups.Sessions()[i].first >= from) {
                Append(OfSession(i));
            }
        }
    } else {
        for (auto at = m_groups.Days().lower_bound(m_from); at != m_groups.Days().end(); ++at) {
            Append(OfDay(at->first));
        }
    }
    FitSeconds();
}

void RecordPlotView::RowAdded(const RecordRow& row) {
    if (m_loading) {
        m_later.push_back(row);
        return;
    }
    const std::size_t sessions = m_groups.Sessions().size();
    const QDate day = DayOf(row);
    const bool newDay = !m_groups.Days().contains(day);
    if (!m_groups.Add(row)) {
        return;
    }
    if (QDate::currentDate() != m_today) {
        Render(); // the range has moved on by a day
        return;
    }
    if (day < m_from) {
        return; // outside the range
    }
    const Shown last = m_perSession ? OfSession(m_groups.Sessions().size() - 1) : OfDay(day);
    const bool added = m_perSession ? m_groups.Sessions().size() > sessions : newDay;
    if (!m_shown.empty() && m_shown.back().x == last.x && !added) {
        ReplaceLast(last);
    } else if (added && (m_shown.empty() || m_shown.back().x < last.x)) {
        Append(last);
    } else {
        Render(); // a row out of order
        return;
    }
    FitSeconds();
}

void RecordPlotView::Append(const Shown& shown) {
    m_shown.push_back(shown);
    const AnswerGroup& group = GroupOf(shown);
    m_share->append(shown.x, 100.0 * group.Share());
    if (const std::optional<double> median = group.MedianMs()) {
        m_median->append(shown.x, *median / 1000.0);
    }
}

void RecordPlotView::ReplaceLast(const Shown& shown) {
    const AnswerGroup& group = GroupOf(shown);
    m_share->replace(m_share->count() - 1, shown.x, 100.0 * group.Share());
    const std::optional<double> median = group.MedianMs();
    if (!median) {
        return;
    }
    const int last = m_median->count() - 1;
    if (last >= 0 && m_median->at(last).x() == shown.x) {
        m_median->replace(last, shown.x, *median / 1000.0);
    } else {
        m_median->append(shown.x, *median / 1000.0);
    }
}

void RecordPlotView::FitSeconds() {
    double longest = 0;
    for (const QPointF& point : m_median->points()) {
        longest = std::max(longest, point.y());
    }
    m_seconds->setRange(0, 4 * SecondsStep(longest));
}

QString RecordPlotView::TipNear(qreal x) const {
    const auto nearest = std::min_element(m_shown.begin(), m_shown.end(), [x](auto& a, auto& b) {
        return std::abs(a.x - x) < std::abs(b.x - x);
    });
    if (nearest == m_shown.end()) {
        return {};
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(nearest->x));
    const QString at =
        when.toString(m_perSession ? QStringLiteral("M/d H:mm") : QStringLiteral("M/d"));
    return Text(IDS_RECORD_POINT_TIP).arg(at, GroupSummary(GroupOf(*nearest)));
}

} // namespace practice
