// The microphone stream's clock over pieces as servers hand them over: read as they come or in
// batches, a little late each, from a sound card slightly slow, with frames lost unsaid, a
// monitor quiet for a while, a reader held up. The start it gives dates the stream's frames
// within 2 ms, once the window has seen the change.
#include "practice/listen/StreamClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

namespace practice::listen {
namespace {

struct Case {
    const char* name;
    double pieceMs;  // a piece's length of sound
    double batchMs;  // 0: each piece read as it comes; else every this often, all at once
    double jitterMs; // each read up to this much later still
    double slowPpm;  // the sound card's clock this much slower than the steady clock
    // At 2 s into the stream, one of:
    double lostMs;   // frames the server lost unsaid: the stream falls behind the clock
    double quietMs;  // nothing delivered, then the stream goes on (a monitor, idle)
    double stallMs;  // the reader held up; what came meanwhile read at once after
    double settleMs; // sound after the change within which the start may be off
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

constexpr double kChangeMs = 2000.0;
constexpr double kStreamStartMs = 100000.0;

class StreamClockTest : public ::testing::TestWithParam<Case> {};

TEST_P(StreamClockTest, DatesTheStreamsFramesWithin2Ms) {
    const Case& c = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0.0, c.jitterMs);
    StreamClock clock;
    double lastRead = 0.0;
    double worst = 0.0;
    double worstAt = 0.0;
    for (double end = c.pieceMs; end <= 4000.0; end += c.pieceMs) {
        const bool after = end > kChangeMs;
        const double shift = after ? c.lostMs + c.quietMs : 0.0;
        const double caught = kStreamStartMs + end * (1.0 + c.slowPpm * 1e-6) + shift;
        double read = caught;
        if (c.batchMs > 0.0)
            read = std::ceil(read / c.batchMs) * c.batchMs;
        const double changedAt = kStreamStartMs + kChangeMs;
        if (after && caught < changedAt + c.stallMs)
            read = changedAt + c.stallMs;
        read = std::max(read + late(random), lastRead);
        lastRead = read;
        clock.Arrived(read, end);
        ASSERT_TRUE(clock.Known());

        const bool settled =
            (end >= StreamClock::kWindowMs && !after) || end > kChangeMs + c.settleMs + c.pieceMs;
        const double error = clock.StartMs() - (caught - end);
        if (settled && std::abs(error) > std::abs(worst)) {
            worst = error;
            worstAt = end;
        }
    }
    EXPECT_LE(std::abs(worst), 2.0)
        << "off by " << worst << " ms at " << worstAt << " ms into the stream";
}

// Each case once the way the old rule missed: frames lost unsaid, in 10 ms pieces, were
// followed at 0.1 ms a piece, 10 ms a second.
INSTANTIATE_TEST_SUITE_P(
    Streams, StreamClockTest,
    ::testing::Values(Case{"PiecesOf2_5MsAsTheyCome", 2.5, 0, 1.0, 0, 0, 0, 0, 0},
                      Case{"PiecesOf10MsInBatches", 10, 31, 1.0, 0, 0, 0, 0, 0},
                      Case{"ASlowSoundCard", 2.5, 0, 1.0, 1000, 0, 0, 0, 0},
                      Case{"FramesLostIn10MsPieces", 10, 0, 1.0, 0, 25, 0, 0, 500},
                      Case{"FramesLostInBatches", 10, 31, 1.0, 0, 40, 0, 0, 550},
                      Case{"FramesLostIn2_5MsPieces", 2.5, 0, 1.0, 0, 120, 0, 0, 500},
                      Case{"AMonitorQuietForASecond", 2.5, 0, 1.0, 0, 0, 1000, 0, 0},
                      Case{"AReaderHeldUp300Ms", 10, 0, 1.0, 0, 0, 0, 300, 300},
                      Case{"AReaderHeldUp100Ms", 2.5, 0, 1.0, 0, 0, 0, 100, 100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace practice::listen
