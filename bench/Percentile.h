// The p-quantile of benchmark figures (0: the lowest, 1: the highest), the nearest of them; 0
// for none. Shared by the benchmarks' tables.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * double(values.size() - 1) + 0.5)];
}

} // namespace bench
