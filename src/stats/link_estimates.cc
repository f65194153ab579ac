// Estimators. Every operation runs on long double (64-bit significand); values are rounded to
// double only where a mean is stored, where the value under the root is formed and where the
// deviation is stored.
#include "stats/link_estimates.h"

#include <cmath>
#include <limits>

namespace linkstat {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the printed digits depend on an extended type with a 64-bit significand");

using extended = long double;

double link_mean(std::int64_t sum, std::int64_t n) {
    return static_cast<double>(static_cast<extended>(sum) / static_cast<extended>(n));
}

double link_deviation(std::int64_t sum_sq, std::int64_t n, double mean, std::FILE* errors) {
    extended d = static_cast<extended>(n - 1);
    extended a = mean;
    extended t1 = static_cast<extended>(sum_sq) / d;
    extended t2 = (static_cast<extended>(n) * a) * a;
    extended t3 = t2 / d;
    double v = static_cast<double>(t1 - t3);
    if (v < 0) {
        std::fputs("sqrt: DOMAIN error\n", errors);
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(std::sqrt(static_cast<extended>(v)));
}

namespace {

bool enough_data(std::int64_t my_count, std::int64_t hs_count, text_sink& console) {
    if (my_count >= 2 && hs_count >= 2) return true;
    sink_write(console, "Not enough data for statistics.\n");
    return false;
}

std::int64_t divisor_of(const link_totals& totals, const link_estimates& estimates, int q) {
    return q == ecc ? estimates.no_num_ecc : totals.no_lines;
}

}  // namespace

bool estimate_links(const link_totals totals[link_end_count],
                    link_estimates estimates[link_end_count], text_sink& console,
                    std::FILE* errors) {
    if (!enough_data(totals[MY].no_lines, totals[HS].no_lines, console)) return false;
    for (int q = 0; q < quantity_count; ++q) {
        if (q == ecc) continue;
        for (int end = MY; end < link_end_count; ++end) {
            estimates[end].avg[q] = link_mean(totals[end].sum[q], totals[end].no_lines);
        }
    }
    for (int end = MY; end < link_end_count; ++end) {
        estimates[end].no_num_ecc = totals[end].no_lines - totals[end].no_XX;
    }
    if (!enough_data(estimates[MY].no_num_ecc, estimates[HS].no_num_ecc, console)) return false;
    for (int end = MY; end < link_end_count; ++end) {
        estimates[end].avg[ecc] = link_mean(totals[end].sum[ecc], estimates[end].no_num_ecc);
    }
    for (int q = 0; q < quantity_count; ++q) {
        for (int end = MY; end < link_end_count; ++end) {
            estimates[end].sd[q] =
                link_deviation(totals[end].sum_sq[q], divisor_of(totals[end], estimates[end], q),
                               estimates[end].avg[q], errors);
        }
    }
    return true;
}

}  // namespace linkstat
