// Means and sample standard deviations of both link ends, computed in extended precision in
// one fixed order of operations so that every printed digit is reproducible.
#pragma once

#include <cstdint>
#include <cstdio>

#include "input/link_stations.h"
#include "output/text_sink.h"
#include "stats/link_totals.h"

namespace linkstat {

struct link_estimates {
    double avg[quantity_count];
    double sd[quantity_count];
    std::int64_t no_num_ecc;  // reports whose ecc was a number, not "XX"
};

// Mean of `n` values with sum `sum`: the extended quotient rounded to double.
double link_mean(std::int64_t sum, std::int64_t n);

// Sample standard deviation from the sum of squares, the count and the stored mean. A
// negative value under the root writes "sqrt: DOMAIN error" to `errors` and gives a NaN.
double link_deviation(std::int64_t sum_sq, std::int64_t n, double mean, std::FILE* errors);

// Fills both estimates; false, after "Not enough data for statistics." on the console, when
// an end has fewer than 2 reports or fewer than 2 numeric eccs.
bool estimate_links(const link_totals totals[link_end_count],
                    link_estimates estimates[link_end_count], text_sink& console,
                    std::FILE* errors);

}  // namespace linkstat
