// Means and sample standard deviations of both link ends, computed with a 64-bit significand in
// one fixed order of operations so that every printed digit is the same on every machine.
#pragma once

#include <cstdint>

#include "input/link_stations.h"
#include "stats/link_totals.h"

namespace linkstat {

struct link_estimates {
    double avg[quantity_count];
    double sd[quantity_count];
    std::int64_t no_num_ecc;  // reports whose ecc was a number, not "XX"
};

// Mean of `n` values with sum `sum`: the extended quotient rounded to double.
double link_mean(std::int64_t sum, std::int64_t n);

// The value under the deviation's root, from the sum of squares, the count and the stored mean,
// rounded to double; it may come out below zero through rounding alone.
double link_variance(std::int64_t sum_sq, std::int64_t n, double mean);

// Square root of a double, rounded to a 64-bit significand and then to double.
double extended_sqrt(double v);

// Sample standard deviation: the root of link_variance, or 0 where that is below zero (the true
// deviation is then far below any printed digit).
double link_deviation(std::int64_t sum_sq, std::int64_t n, double mean);

// Fills both estimates; false when an end has fewer than 2 reports or fewer than 2 numeric
// eccs, and the estimates are then not to be read.
bool estimate_links(const link_totals totals[link_end_count],
                    link_estimates estimates[link_end_count]);

}  // namespace linkstat
