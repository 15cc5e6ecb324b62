// How long the user-interface thread went without running its event loop: a
// timer on that thread ticks every 10 ms, and the longest gap between ticks
// (or since the last one) is the longest the interface would have been frozen.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace practice_test {

class UiStallWatch {
public:
    UiStallWatch() {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(10);
    }
    // The longest stall so far, in milliseconds.
    qint64 LongestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace practice_test
