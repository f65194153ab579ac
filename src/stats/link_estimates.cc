// Estimators. Every operation runs on a software binary float with a 64-bit significand,
// correctly rounded to nearest-even, so no machine's own long double decides a digit. Values
// are rounded to double only where a mean is stored, where the value under the root is formed
// and where the deviation is stored.
#include "stats/link_estimates.h"

// Boost's header includes <iostream> for its stream operators, which the estimators never use;
// with libstdc++ that would construct the standard streams and their locales at every start
// (20 page faults and a tenth of a millisecond, a twentieth of a small log's run). The stream
// classes come from <istream> and <ostream>, which construct nothing; elsewhere the guard
// below means nothing and <iostream> is included as before.
#include <istream>
#include <ostream>
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
#endif
#include <boost/multiprecision/cpp_bin_float.hpp>

namespace linkstat {

using extended = boost::multiprecision::cpp_bin_float_double_extended;

namespace {

double to_double(const extended& x) {
    return x.convert_to<double>();
}

}  // namespace

double link_mean(std::int64_t sum, std::int64_t n) {
    return to_double(extended(sum) / extended(n));
}

double link_variance(std::int64_t sum_sq, std::int64_t n, double mean) {
    extended d(n - 1);
    extended a(mean);
    extended t1 = extended(sum_sq) / d;
    extended t2 = (extended(n) * a) * a;
    extended t3 = t2 / d;
    return to_double(t1 - t3);
}

double extended_sqrt(double v) {
    return to_double(boost::multiprecision::sqrt(extended(v)));
}

double link_deviation(std::int64_t sum_sq, std::int64_t n, double mean) {
    double v = link_variance(sum_sq, n, mean);
    return v < 0 ? 0.0 : extended_sqrt(v);
}

namespace {

bool enough_data(std::int64_t my_count, std::int64_t hs_count) {
    return my_count >= 2 && hs_count >= 2;
}

std::int64_t divisor_of(const link_totals& totals, const link_estimates& estimates, int q) {
    return q == ecc ? estimates.no_num_ecc : totals.no_lines;
}

}  // namespace

bool estimate_links(const link_totals totals[link_end_count],
                    link_estimates estimates[link_end_count]) {
    if (!enough_data(totals[MY].no_lines, totals[HS].no_lines)) return false;
    for (int q = 0; q < quantity_count; ++q) {
        if (q == ecc) continue;
        for (int end = MY; end < link_end_count; ++end) {
            estimates[end].avg[q] = link_mean(totals[end].sum[q], totals[end].no_lines);
        }
    }
    for (int end = MY; end < link_end_count; ++end) {
        estimates[end].no_num_ecc = totals[end].no_lines - totals[end].no_XX;
    }
    if (!enough_data(estimates[MY].no_num_ecc, estimates[HS].no_num_ecc)) return false;
    for (int end = MY; end < link_end_count; ++end) {
        estimates[end].avg[ecc] = link_mean(totals[end].sum[ecc], estimates[end].no_num_ecc);
    }
    for (int q = 0; q < quantity_count; ++q) {
        for (int end = MY; end < link_end_count; ++end) {
            estimates[end].sd[q] =
                link_deviation(totals[end].sum_sq[q], divisor_of(totals[end], estimates[end], q),
                               estimates[end].avg[q]);
        }
    }
    return true;
}

}  // namespace linkstat
