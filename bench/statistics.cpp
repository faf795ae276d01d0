/*
 * Interpolates a quantile from a sorted copy of the values; the median and both extremes are
 * quantiles at fixed positions.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>

namespace bench {

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    // For 10, 20, 30, 40 and q = 0.25 the place is 0.75, giving 17.5.
    double place = q * double(values.size() - 1);
    size_t below = size_t(std::floor(place));
    // Clamped because q = 1 already puts below on the last index.
    size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (place - double(below));
}

double median(const std::vector<double>& values)
{
    return quantile(values, 0.5);
}

double lowest(const std::vector<double>& values)
{
    return quantile(values, 0.0);
}

double highest(const std::vector<double>& values)
{
    return quantile(values, 1.0);
}

}  // namespace bench
