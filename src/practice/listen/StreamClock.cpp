#include "practice/listen/StreamClock.h"

namespace practice::listen {

void StreamClock::Arrived(double arrivalMs, double endMs) {
    const double startMs = arrivalMs - endMs;
    if (Known() && startMs - StartMs() > kGapMs)
        m_earliest.clear();
    // A later piece with an earlier start outdoes those before it for the rest of their time.
    while (!m_earliest.empty() && m_earliest.back().startMs >= startMs)
        m_earliest.pop_back();
    m_earliest.push_back({endMs, startMs});
    while (m_earliest.front().endMs < endMs - kWindowMs)
        m_earliest.pop_front();
}

} // namespace practice::listen
