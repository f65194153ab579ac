// Tests of the estimators: exact means and deviations, the two "not enough data" stops, a value
// under the root that rounding pushed below zero, and the proof that the software arithmetic
// gives the bits of a hardware 64-bit-significand type on the estimators' real inputs.
#include "stats/link_estimates.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace linkstat {
namespace {

// One report's values; with ecc_XX its ecc value is not counted.
struct report {
    int value[quantity_count];
    bool ecc_XX = false;
};

link_totals totals_of(const std::vector<report>& reports) {
    link_totals totals{};
    for (const report& r : reports) {
        ++totals.no_lines;
        if (r.ecc_XX) ++totals.no_XX;
        for (int q = 0; q < quantity_count; ++q) {
            if (q == ecc && r.ecc_XX) continue;
            totals.sum[q] += r.value[q];
            totals.sum_sq[q] += std::int64_t{r.value[q]} * r.value[q];
        }
    }
    return totals;
}

// Reports that carry `values` in quantity `q` and 0 everywhere else.
std::vector<report> reports_with(int q, const std::vector<int>& values) {
    std::vector<report> reports;
    for (int v : values) {
        report r{};
        r.value[q] = v;
        reports.push_back(r);
    }
    return reports;
}

std::string hex(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

TEST(LinkDeviation, GivesTheExactResultOfTheExtendedSteps) {
    struct test_case {
        const char* name;
        std::vector<int> values;
        double mean;
        std::optional<double> exact_sd;  // compared bit for bit when set
        double near_sd;                  // else compared to a few units in the last place
    };
    const std::vector<test_case> cases = {
        {"10 20 30", {10, 20, 30}, 20.0, 10.0, 0},
        {"1 2", {1, 2}, 1.5, std::nullopt, std::sqrt(0.5)},
        {"-3 3", {-3, 3}, 0.0, std::nullopt, std::sqrt(18.0)},
        {"four equal values", {5, 5, 5, 5}, 5.0, 0.0, 0},
        // Two nearly equal terms cancel: plain double arithmetic would give 0x1.279a745904596p-1
        // and the nearest double to sqrt(1/3) is 0.57735026918962573.
        {"100 101 100 101", {100, 101, 100, 101}, 100.5, 0x1.279a74590331ap-1, 0},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t n = static_cast<std::int64_t>(c.values.size());
        std::int64_t sum = 0, sum_sq = 0;
        for (int v : c.values) {
            sum += v;
            sum_sq += std::int64_t{v} * v;
        }
        double mean = link_mean(sum, n);
        EXPECT_EQ(hex(mean), hex(c.mean));
        double sd = link_deviation(sum_sq, n, mean);
        if (c.exact_sd) {
            EXPECT_EQ(hex(sd), hex(*c.exact_sd));
        } else {
            EXPECT_DOUBLE_EQ(sd, c.near_sd);
        }
    }
}

TEST(LinkMean, IsARealDivisionRoundedOnceToDouble) {
    EXPECT_EQ(hex(link_mean(100, 3)), hex(100.0 / 3.0));
    EXPECT_EQ(hex(link_mean(-7, 2)), hex(-3.5));
    // Sums beyond 32 bits and counts beyond 16 bits.
    EXPECT_EQ(link_mean(std::int64_t{40000} * 100000, 40000), 100000.0);
    EXPECT_EQ(link_mean(std::int64_t{-32768} * 1000000, 1000000), -32768.0);
}

TEST(LinkDeviation, SumsOfSquaresBeyond32BitsStayExact) {
    // 40000 values of 30000: a sum of squares of 3.6e13; any truncation would leave a
    // negative or a large value under the root instead of exactly 0.
    std::int64_t n = 40000;
    double mean = link_mean(n * 30000, n);
    EXPECT_EQ(mean, 30000.0);
    EXPECT_EQ(hex(link_deviation(n * 30000 * 30000, n, mean)), hex(0.0));
}

TEST(LinkDeviation, AValueUnderTheRootBelowZeroGivesZero) {
    struct test_case {
        const char* name;
        std::int64_t sum, sum_sq, n;
        double variance;  // what rounding leaves under the root
    };
    const std::vector<test_case> cases = {
        // 8394371 values of 32766 and one of 32767: the true deviation is 0.000345, but the
        // stored mean lies just above the true one.
        {"one 32767 among 32766s", std::int64_t{32766} * 8394372 + 1,
         std::int64_t{32766} * 32766 * 8394372 + 2 * 32766 + 1, 8394372, -0x1p-33},
        {"sum of squares too small for the sum", 10, 0, 2, -50.0},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        double mean = link_mean(c.sum, c.n);
        EXPECT_EQ(hex(link_variance(c.sum_sq, c.n, mean)), hex(c.variance));
        EXPECT_EQ(hex(link_deviation(c.sum_sq, c.n, mean)), hex(0.0));
    }
}

// Decimal ties: one value off among n = m * m values gives a true deviation of exactly
// |off| / m, a 5 right after the printed second or third decimal. Which side of the tie the
// printed digits take is decided by the last bits, so they are pinned here for every machine.
TEST(LinkDeviation, DecimalTiesGetTheBitsOfThe64BitSteps) {
    struct test_case {
        int value, off, m;
        double sd;  // with plain double steps instead:
    };
    const std::vector<test_case> cases = {
        {3, -3, 24, 0x1.000000000008p-3},     // 0x1p-3, which prints 0.12 instead of 0.13
        {-7, 3, 40, 0x1.3333333333511p-4},    // 0.0749999999999659, 0.07 instead of 0.08
        {1000, 1, 40, 0x1.999999035cccbp-6},  // 0.0249999997206032
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " off by " + std::to_string(c.off));
        std::int64_t n = std::int64_t{c.m} * c.m;
        std::int64_t sum = n * c.value + c.off;
        std::int64_t sum_sq = n * c.value * c.value + 2 * c.value * c.off + c.off * c.off;
        EXPECT_EQ(hex(link_deviation(sum_sq, n, link_mean(sum, n))), hex(c.sd));
    }
}

// The estimators' steps on the hardware's own long double, where it has a 64-bit significand.
struct hardware_steps {
    double mean, variance, root;
};

hardware_steps on_hardware(std::int64_t sum, std::int64_t sum_sq, std::int64_t n) {
    using hw = long double;
    hardware_steps s;
    s.mean = static_cast<double>(static_cast<hw>(sum) / static_cast<hw>(n));
    hw d = static_cast<hw>(n - 1);
    hw a = s.mean;
    hw t1 = static_cast<hw>(sum_sq) / d;
    hw t3 = ((static_cast<hw>(n) * a) * a) / d;
    s.variance = static_cast<double>(t1 - t3);
    s.root = s.variance < 0 ? 0.0 : static_cast<double>(std::sqrt(static_cast<hw>(s.variance)));
    return s;
}

struct proof_case {
    std::int64_t sum, sum_sq, n;
};

// The totals of n values: `rest` of them `value`, the others `value + off`.
proof_case two_values(std::int64_t n, std::int64_t rest, std::int64_t value, std::int64_t off) {
    std::int64_t other = value + off;
    return {rest * value + (n - rest) * other, rest * value * value + (n - rest) * other * other,
            n};
}

// Counts from 2 to 2^31, log-uniform; values of 16 bits.
std::vector<proof_case> proof_cases() {
    std::vector<proof_case> cases;
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> log_n(std::log(2.0), std::log(2147483648.0));
    std::uniform_int_distribution<std::int64_t> value(-32768, 32767);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto count = [&] {
        return std::min<std::int64_t>(std::llround(std::exp(log_n(random))), std::int64_t{1} << 31);
    };
    // Any sum, with a sum of squares anywhere from (nearly) the least the sum allows up to the
    // largest 16-bit values allow: spreads from almost none to the widest.
    for (int i = 0; i < 600000; ++i) {
        std::int64_t n = std::max<std::int64_t>(count(), 2);
        std::int64_t sum = std::llround(static_cast<double>(value(random)) * unit(random) *
                                        static_cast<double>(n));
        double least = static_cast<double>(sum) * static_cast<double>(sum) / static_cast<double>(n);
        double most = 1073741824.0 * static_cast<double>(n);
        double spread = std::pow(most - least + 1, unit(random));
        cases.push_back({sum, std::llround(std::min(least + spread, most)), n});
    }
    // Nearly equal values, where the two terms under the root cancel almost completely.
    for (int i = 0; i < 400000; ++i) {
        std::int64_t n = std::max<std::int64_t>(count(), 2);
        std::int64_t rest = std::max<std::int64_t>(1, n - 1 - (i % 4 == 0 ? n / 3 : i % 3));
        std::int64_t v = value(random);
        std::int64_t off = v >= 32767 - 3 ? -1 - i % 3 : 1 + i % 3;
        cases.push_back(two_values(n, rest, v, off));
    }
    // Exact decimal ties: one value off by j among m * m gives step j / m; keep those whose
    // second or third decimal is followed by exactly a 5.
    for (std::int64_t m = 2; m <= 400; ++m) {
        for (std::int64_t j = 1; j <= 3 * m; ++j) {
            bool tie = (200 * j) % m == 0 && ((200 * j) / m) % 2 == 1;
            tie = tie || ((2000 * j) % m == 0 && ((2000 * j) / m) % 2 == 1);
            if (!tie) continue;
            for (int k = 0; k < 8; ++k) {
                std::int64_t v = value(random);
                cases.push_back(two_values(m * m, m * m - 1, v, v + j > 32767 ? -j : j));
            }
        }
    }
    return cases;
}

TEST(ExtendedArithmetic, MatchesA64BitSignificandLongDoubleBitForBit) {
    if (std::numeric_limits<long double>::digits != 64 ||
        std::numeric_limits<long double>::round_style != std::round_to_nearest) {
        GTEST_SKIP() << "this machine's long double has no 64-bit significand to compare with";
    }
    const std::vector<proof_case> cases = proof_cases();
    ASSERT_GE(cases.size(), 1000000u);
    auto start = std::chrono::steady_clock::now();
    int mismatches = 0, negatives = 0;
    for (const proof_case& c : cases) {
        hardware_steps want = on_hardware(c.sum, c.sum_sq, c.n);
        double mean = link_mean(c.sum, c.n);
        double variance = link_variance(c.sum_sq, c.n, mean);
        double root = link_deviation(c.sum_sq, c.n, mean);
        negatives += want.variance < 0;
        if (std::bit_cast<std::uint64_t>(mean) == std::bit_cast<std::uint64_t>(want.mean) &&
            std::bit_cast<std::uint64_t>(variance) == std::bit_cast<std::uint64_t>(want.variance) &&
            std::bit_cast<std::uint64_t>(root) == std::bit_cast<std::uint64_t>(want.root)) {
            continue;
        }
        if (++mismatches <= 5) {
            ADD_FAILURE() << "sum " << c.sum << ", sum of squares " << c.sum_sq << ", n " << c.n
                          << ": mean " << hex(mean) << " / " << hex(want.mean) << ", v "
                          << hex(variance) << " / " << hex(want.variance) << ", sd " << hex(root)
                          << " / " << hex(want.root);
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(mismatches, 0);
    std::printf("%zu cases (%d with v below zero) compared in %.2f s\n", cases.size(), negatives,
                seconds);
}

TEST(EstimateLinks, StopsWhenAnEndHasTooLittleData) {
    struct test_case {
        const char* name;
        std::vector<report> my, hs;
    };
    report plain{};
    report XX{};
    XX.ecc_XX = true;
    const std::vector<test_case> cases = {
        {"no reports at all", {}, {}},
        {"one MY report", {plain}, {plain, plain, plain, plain, plain}},
        {"one HS report", {plain, plain}, {plain}},
        {"two of three MY eccs are XX", {plain, XX, XX}, {plain, plain, plain}},
        {"two of three HS eccs are XX", {plain, plain, plain}, {XX, plain, XX}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        const link_totals totals[link_end_count] = {totals_of(c.my), totals_of(c.hs)};
        link_estimates estimates[link_end_count]{};
        EXPECT_FALSE(estimate_links(totals, estimates));
    }
}

TEST(EstimateLinks, FillsBothEnds) {
    // MY: tput 10 20 30, ecc 10 XX 20, bias always 5. HS: phs 100 101 100 101, bias 1 2 1 2.
    std::vector<report> my = reports_with(tput, {10, 20, 30});
    my[0].value[ecc] = 10;
    my[1].ecc_XX = true;
    my[2].value[ecc] = 20;
    for (report& r : my)
        r.value[bias] = 5;
    std::vector<report> hs = reports_with(phs, {100, 101, 100, 101});
    for (std::size_t i = 0; i < hs.size(); ++i)
        hs[i].value[bias] = 1 + static_cast<int>(i % 2);

    const link_totals totals[link_end_count] = {totals_of(my), totals_of(hs)};
    link_estimates estimates[link_end_count]{};
    ASSERT_TRUE(estimate_links(totals, estimates));

    const link_estimates& m = estimates[MY];
    EXPECT_EQ(m.avg[tput], 20.0);
    EXPECT_EQ(hex(m.sd[tput]), hex(10.0));
    EXPECT_EQ(m.no_num_ecc, 2);
    EXPECT_EQ(m.avg[ecc], 15.0);
    EXPECT_DOUBLE_EQ(m.sd[ecc], std::sqrt(50.0));
    EXPECT_EQ(m.avg[bias], 5.0);
    EXPECT_EQ(hex(m.sd[bias]), hex(0.0));
    EXPECT_EQ(hex(m.sd[pwr]), hex(0.0));

    const link_estimates& h = estimates[HS];
    EXPECT_EQ(h.no_num_ecc, 4);
    EXPECT_EQ(h.avg[phs], 100.5);
    EXPECT_EQ(hex(h.sd[phs]), hex(0x1.279a74590331ap-1));
    EXPECT_EQ(h.avg[bias], 1.5);
    EXPECT_DOUBLE_EQ(h.sd[bias], std::sqrt(1.0 / 3.0));
    EXPECT_EQ(h.avg[tput], 0.0);
}

TEST(EstimateLinks, CountsBeyond16BitsGiveTheTrueMeans) {
    // 40000 reports per end, 70000 of throughput each: counts past 32767 and sums past 2^31.
    link_totals totals[link_end_count]{};
    for (link_totals& t : totals) {
        t.no_lines = 40000;
        t.no_XX = 1000;
        t.sum[tput] = std::int64_t{40000} * 70000;
        t.sum_sq[tput] = std::int64_t{40000} * 70000 * 70000;
        t.sum[ecc] = std::int64_t{39000} * 60;
        t.sum_sq[ecc] = std::int64_t{39000} * 60 * 60;
    }
    link_estimates estimates[link_end_count]{};
    ASSERT_TRUE(estimate_links(totals, estimates));
    for (const link_estimates& e : estimates) {
        EXPECT_EQ(e.avg[tput], 70000.0);
        EXPECT_EQ(e.sd[tput], 0.0);
        EXPECT_EQ(e.no_num_ecc, 39000);
        EXPECT_EQ(e.avg[ecc], 60.0);
        EXPECT_EQ(e.sd[ecc], 0.0);
    }
}

TEST(EstimateLinks, ADeviationBelowZeroUnderTheRootIsZeroAndTouchesNoOther) {
    // Sums of squares too small for their sums, at MY bias and HS pwr only.
    link_totals totals[link_end_count]{};
    for (link_totals& t : totals)
        t.no_lines = 2;
    totals[MY].sum[bias] = 10;
    totals[HS].sum[pwr] = 10;
    link_estimates estimates[link_end_count]{};
    ASSERT_TRUE(estimate_links(totals, estimates));
    EXPECT_EQ(hex(estimates[MY].sd[bias]), hex(0.0));
    EXPECT_EQ(hex(estimates[HS].sd[pwr]), hex(0.0));
    EXPECT_EQ(estimates[MY].avg[bias], 5.0);
    EXPECT_EQ(estimates[HS].avg[pwr], 5.0);
}

}  // namespace
}  // namespace linkstat
