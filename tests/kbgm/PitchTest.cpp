// The pitch estimator itself, on signals whose pitch is known exactly.
#include "Pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000;

// Sum of the given partials of f0 with falling amplitudes; partial h lies at
// h * f0 * (1 + stretch * h * h), sharp as on a piano when stretch > 0.
std::vector<float> tone(double f0, const std::vector<int>& harmonics, double stretch = 0) {
    std::vector<float> x(static_cast<std::size_t>(0.3 * kRate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = 0;
        for (int h : harmonics)
            v += std::sin(2 * M_PI * f0 * h * (1 + stretch * h * h) * static_cast<double>(i) /
                          kRate) /
                 h;
        x[i] = static_cast<float>(v * 0.3);
    }
    return x;
}

double relativeError(double estimate, double truth) {
    return std::fabs(estimate - truth) / truth;
}

struct ToneCase {
    double f0;
    std::vector<int> harmonics;
    double stretch;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << c.f0 << " Hz, " << c.harmonics.size() << " partials, stretch " << c.stretch;
}

class PitchOfTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(PitchOfTone, FindsTheFundamental) {
    const ToneCase& c = GetParam();
    const std::vector<float> x = tone(c.f0, c.harmonics, c.stretch);
    EXPECT_LT(relativeError(estimatePitch(x.data(), x.size(), kRate, 50, 2000), c.f0), 0.002);
}

INSTANTIATE_TEST_SUITE_P(Tones, PitchOfTone,
                         ::testing::Values(ToneCase{1046.5, {1}, 0},           // C6, pure
                                           ToneCase{440.0, {1, 2, 3}, 0},      // A4
                                           ToneCase{65.41, {2, 3, 4, 5}, 0},   // C2, no fundamental
                                           ToneCase{98.0, {1, 2, 3, 4, 5}, 0}, // G2
                                           ToneCase{
                                               1046.5, {1, 2, 3, 4}, 1e-3}, // C6, sharp partials
                                           ToneCase{261.6, {1, 2, 3, 4, 5, 6}, 5e-4}));

// Sharp upper partials pull the periodicity up; the spectral step brings it back.
TEST(Pitch, PeriodicityAloneRunsSharpOnStretchedPartials) {
    const std::vector<float> x = tone(1046.5, {1, 2, 3, 4}, 1e-3);
    EXPECT_GT(periodicity(x.data(), x.size(), kRate, 50, 2000), 1046.5 * 1.002);
}

TEST(Pitch, TellsNeighbouringSemitonesApart) {
    const std::vector<float> x = tone(keyFrequency(61), {1, 2, 3});
    const double estimate = estimatePitch(x.data(), x.size(), kRate, 50, 2000);
    EXPECT_LT(relativeError(estimate, keyFrequency(61)), 0.01);
    EXPECT_GT(relativeError(estimate, keyFrequency(60)), 0.01);
    EXPECT_GT(relativeError(estimate, keyFrequency(62)), 0.01);
}

TEST(Pitch, KeyFrequencies) {
    EXPECT_DOUBLE_EQ(keyFrequency(69), 440.0);
    EXPECT_NEAR(keyFrequency(60), 261.626, 0.001);
    EXPECT_NEAR(keyFrequency(36), 65.406, 0.001);
}

} // namespace
