#include "practice/RecordFigures.h"

#include "practice/NoteStats.h"

#include <algorithm>
#include <cmath>

namespace practice {

void AnswerGroup::Add(const RecordRow& row) {
    if (!first.isValid()) {
        first = row.timeUtc;
    }
    last = row.timeUtc;
    ++answers;
    right += row.right ? 1 : 0;
    if (row.ms >= 0) {
        times.push_back(row.ms);
    }
}

double AnswerGroup::Share() const {
    return answers == 0 ? 0.0 : double(right) / double(answers);
}

std::optional<double> AnswerGroup::MedianMs() const {
    return summaryMedian ? summaryMedian : Median(times);
}

QDate DayOf(const RecordRow& row) {
    return row.timeUtc.toLocalTime().date();
}

void AnswerGroups::Begin(std::map<QDate, AnswerGroup> days) {
    m_sessions.clear();
    m_days = std::move(days);
    if (!m_days.empty()) {
        AnswerGroup& session = m_sessions.emplace_back();
        session.first = session.last = m_days.rbegin()->second.last;
    }
}

bool AnswerGroups::Add(const RecordRow& row) {
    if (row.absent) {
        return false;
    }
    if (m_sessions.empty() || m_sessions.back().last.msecsTo(row.timeUtc) >= kSessionGapMs) {
        m_sessions.emplace_back();
    }
    m_sessions.back().Add(row);
    m_days[DayOf(row)].Add(row);
    return true;
}

int DaysShown(PlotRange range, const AnswerGroups& groups, const QDate& today) {
    switch (range) {
    case PlotRange::Week:
        return 7;
    case PlotRange::Month:
        return 30;
    case PlotRange::Quarter:
        return 90;
    case PlotRange::All:
        break;
    }
    if (groups.Days().empty()) {
        return 7;
    }
    return std::max(int(groups.Days().begin()->first.daysTo(today)) + 1, 7);
}

int DaysPerTick(int days) {
    for (int step : {1, 2, 5, 7, 10, 14, 30, 60, 90, 180, 365}) {
        if ((days + step - 1) / step <= 10) {
            return step;
        }
    }
    return (days + 9) / 10;
}

double SecondsStep(double longestSeconds) {
    const double halves = std::ceil(std::max(longestSeconds, 0.0) / 4.0 / 0.5);
    return std::max(halves, 1.0) * 0.5;
}

} // namespace practice
