#include "Pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Magnitude of the Hann-windowed signal's spectrum at frequency f.
double magnitude(const std::vector<double>& windowed, double rate, double f) {
    const double w = 2 * M_PI * f / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : windowed) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
}

struct Peak {
    double frequency;
    double level;
};

// The highest spectral peak within 3% of around.
Peak peakNear(const std::vector<double>& windowed, double rate, double around) {
    constexpr int kSteps = 60;
    const double step = around * 0.06 / kSteps;
    std::vector<double> m(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        m[i] = magnitude(windowed, rate, around * 0.97 + i * step);
    const int best = static_cast<int>(std::max_element(m.begin(), m.end()) - m.begin());
    double offset = 0;
    if (best > 0 && best < kSteps) {
        const double denom = m[best - 1] - 2 * m[best] + m[best + 1];
        if (denom < 0)
            offset = 0.5 * (m[best - 1] - m[best + 1]) / denom;
    }
    return {around * 0.97 + (best + offset) * step, m[best]};
}

} // namespace

double keyFrequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

double periodicity(const float* x, std::size_t n, double rate, double fmin, double fmax) {
    const auto tauMin = static_cast<std::size_t>(std::floor(rate / fmax));
    const auto tauMax = static_cast<std::size_t>(std::ceil(rate / fmin)) + 1;
    if (tauMin < 2 || n < 2 * tauMax)
        return 0;
    const std::size_t window = n - tauMax - 1;
    // Correlation of the window with itself shifted by tau, over the energies of both, so that
    // the decay of the note does not favour short lags.
    std::vector<double> nccf(tauMax + 2, 0.0);
    double e0 = 0;
    for (std::size_t j = 0; j < window; ++j)
        e0 += static_cast<double>(x[j]) * x[j];
    double best = 0;
    for (std::size_t tau = tauMin - 1; tau <= tauMax + 1; ++tau) {
        double cross = 0, e = 0;
        for (std::size_t j = 0; j < window; ++j) {
            cross += static_cast<double>(x[j]) * x[j + tau];
            e += static_cast<double>(x[j + tau]) * x[j + tau];
        }
        nccf[tau] = (e0 > 0 && e > 0) ? cross / std::sqrt(e0 * e) : 0.0;
        if (tau >= tauMin && tau <= tauMax)
            best = std::max(best, nccf[tau]);
    }
    if (best <= 0)
        return 0;
    // The first peak nearly as high as the highest is the period; its multiples come later.
    constexpr double kNearly = 0.9;
    for (std::size_t tau = tauMin; tau <= tauMax; ++tau) {
        const double a = nccf[tau - 1], b = nccf[tau], c = nccf[tau + 1];
        if (b >= kNearly * best && b >= a && b >= c) {
            const double denom = a - 2 * b + c;
            const double lag = tau + (denom < 0 ? 0.5 * (a - c) / denom : 0.0);
            return rate / lag;
        }
    }
    return 0;
}

double estimatePitch(const float* x, std::size_t n, double rate, double fmin, double fmax) {
    const double rough = periodicity(x, n, rate, fmin, fmax);
    if (rough <= 0)
        return 0;
    std::vector<double> windowed(n);
    for (std::size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / (n - 1)));
    // The lowest partial, or half the second when the first is much the weaker.
    const Peak first = peakNear(windowed, rate, rough);
    const Peak second = peakNear(windowed, rate, 2 * rough);
    constexpr double kWeak = 0.1;
    return first.level >= kWeak * second.level ? first.frequency : second.frequency / 2;
}
