// Figures over repeated runs. Every function gives NaN for no values.
#pragma once

#include <vector>

namespace bench {

// Linear interpolation between the nearest ranks; q from 0 to 1.
double quantile(std::vector<double> values, double q);
double median(const std::vector<double>& values);
double lowest(const std::vector<double>& values);
double highest(const std::vector<double>& values);

}  // namespace bench
