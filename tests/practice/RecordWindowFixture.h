// The record window on its own, for the tests of the window: a record, the stats its owner keeps
// from it, and a drill window beside which it opens.
#pragma once

#include "PracticeFixture.h"

#include "practice/NoteStats.h"
#include "practice/PracticeCommon.h"
#include "practice/Record.h"
#include "practice/RecordPlotView.h"
#include "practice/RecordWindow.h"

#include <QDateTime>
#include <QLineSeries>
#include <QWidget>

#include <memory>
#include <vector>

namespace practice_test {

// The window on its own, as its owner makes it: a record, the stats the owner keeps from it,
// and a drill window of 140 x 200 beside which it opens.
class RecordWindowAlone : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        ASSERT_TRUE(record.Open(RecordPath()));
        drill = std::make_unique<QWidget>();
        drill->setFixedSize(140, 200);
        drill->move(0, 0);
        drill->show();
    }
    // Rows on disk and in the stats, as answer mode keeps them.
    void Write(const std::vector<practice::RecordRow>& rows) {
        for (const practice::RecordRow& row : rows) {
            ASSERT_EQ(record.Add(row), practice::Record::Added::Written);
            Count(row);
        }
    }
    void Count(const practice::RecordRow& row) {
        if (!row.absent) {
            stats.Add(row.note, practice::ShowingOf(row));
        }
    }
    practice::RecordWindow& Open(const QDateTime& sessionStart = QDateTime()) {
        window = std::make_unique<practice::RecordWindow>(
            record, stats, [this](bool on) { weakCalls.push_back(on); },
            sessionStart.isValid() ? sessionStart : QDateTime::currentDateTimeUtc().addYears(-10));
        window->ShowAndRaise(drill.get());
        testing_support::PumpUntil(
            [&] { return window->isVisible() && !window->PlotView()->Loading(); }, 2000);
        return *window;
    }
    practice::RecordPlotView& Plot() { return *window->PlotView(); }
    QList<QPointF> SharePoints() { return Plot().ShareSeries()->points(); }
    QList<QPointF> MedianPoints() { return Plot().MedianSeries()->points(); }

    practice::Record record;
    practice::NoteStats stats;
    std::vector<bool> weakCalls;
    std::unique_ptr<QWidget> drill;
    std::unique_ptr<practice::RecordWindow> window;
};

} // namespace practice_test
