// The record window's figures: answers grouped into sessions and local days
// as rows come, each group's share right and median time, the plot's ranges
// and the round steps of its axes.
#pragma once

#include "practice/Record.h"

#include <QDate>
#include <QDateTime>

#include <map>
#include <optional>
#include <vector>

namespace practice {

// Rows less than this apart belong to one session.
inline constexpr qint64 kSessionGapMs = 30 * 60 * 1000;

// The answers of a stretch of time: a session, a day, this run.
struct AnswerGroup {
    QDateTime first; // the first and the last row's time
    QDateTime last;
    int answers = 0; // notes shown while the learner was there
    int right = 0;
    std::vector<int> times; // milliseconds to the first answer, where one came
    // A group summed up by the record itself keeps no times, only their median.
    std::optional<double> summaryMedian;

    // Counts a row (the caller leaves absent rows out).
    void Add(const RecordRow& row);
    // Right answers / answers; 0 without answers.
    double Share() const;
    // The median of the times, or the summary's.
    std::optional<double> MedianMs() const;
};

// The rows, as they come, oldest first: one group per session and one per
// local day. Absent rows are left out.
class AnswerGroups {
public:
    // Starts from the days before the rows to come, summed up by the record:
    // the session that their last row belongs to may run on into the new
    // rows, and is kept apart, starting at that row, so that no session
    // counted only in part starts within the new rows.
    void Begin(std::map<QDate, AnswerGroup> days);
    // Counts a row; false when it is absent and left out.
    bool Add(const RecordRow& row);
    const std::vector<AnswerGroup>& Sessions() const { return m_sessions; }
    const std::map<QDate, AnswerGroup>& Days() const { return m_days; }

private:
    std::vector<AnswerGroup> m_sessions;
    std::map<QDate, AnswerGroup> m_days;
};

// The local day of a row.
QDate DayOf(const RecordRow& row);

enum class PlotRange { Week, Month, Quarter, All };

// The days a range shows up to today: 7, 30 or 90; for All, from the first
// day with answers on, and at least 7.
int DaysShown(PlotRange range, const AnswerGroups& groups, const QDate& today);
// Whether the plot has a point per session (7 days or less) or per day.
inline bool PerSession(int daysShown) {
    return daysShown <= 7;
}
// Whole days between the ticks of a date axis over `days` days: at most 10 steps.
int DaysPerTick(int days);
// The step of a seconds axis of 4 steps from 0 that reaches longest: a
// multiple of half a second.
double SecondsStep(double longestSeconds);

} // namespace practice
