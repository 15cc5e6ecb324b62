// Where a recorded stream lies on the steady clock: the steady-clock time of its frame 0, from
// when its pieces arrive. A piece ends about when it arrives, and one read as soon as the server
// handed it over shows that best; one read late (a wake-up's delay, a batch read at once) says
// the stream began later than it did. So the start is the earliest estimate over the last
// kWindowMs of sound. A stream whose frames fall behind the clock with nothing said (an overrun
// the server drops in silence, a sound card's xrun, a graph that skipped its cycles) is followed
// within that window, as a sound card's clock that runs a little slow is; a jump of more than
// kGapMs (a monitor delivers nothing while nothing plays) is taken at once.
#pragma once

#include <deque>

namespace practice::listen {

class StreamClock {
public:
    static constexpr double kWindowMs = 500.0;
    static constexpr double kGapMs = 200.0;

    // A piece whose last frame lies `endMs` into the stream arrived at `arrivalMs` (steady ms).
    void Arrived(double arrivalMs, double endMs);
    // The steady-clock milliseconds of the stream's frame 0 (0 before any piece).
    double StartMs() const { return m_earliest.empty() ? 0.0 : m_earliest.front().startMs; }
    bool Known() const { return !m_earliest.empty(); }
    void Reset() { m_earliest.clear(); }

private:
    struct Estimate {
        double endMs;
        double startMs;
    };
    // The pieces of the window that may yet be its earliest: by their end, starts rising.
    std::deque<Estimate> m_earliest;
};

} // namespace practice::listen
