// Tests of the estimators: exact means and deviations, the two "not enough data" stops and the
// square root's domain error.
#include "stats/link_estimates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linkstat {
namespace {

// A stream whose bytes can be read back as a string.
class memory_stream {
  public:
    memory_stream() : file_(open_memstream(&data_, &size_)) {}
    ~memory_stream() {
        std::fclose(file_);
        std::free(data_);
    }
    memory_stream(const memory_stream&) = delete;
    memory_stream& operator=(const memory_stream&) = delete;

    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// The console as a sink on a memory stream.
class console_capture {
  public:
    console_capture() : sink_(std::make_unique<text_sink>()) {
        open_sink(*sink_, stream_.file(), false);
    }
    text_sink& sink() { return *sink_; }
    std::string text() {
        sink_flush(*sink_);
        return stream_.text();
    }

  private:
    memory_stream stream_;
    std::unique_ptr<text_sink> sink_;
};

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
        memory_stream errors;
        double sd = link_deviation(sum_sq, n, mean, errors.file());
        if (c.exact_sd) {
            EXPECT_EQ(hex(sd), hex(*c.exact_sd));
        } else {
            EXPECT_DOUBLE_EQ(sd, c.near_sd);
        }
        EXPECT_EQ(errors.text(), "");
    }
}

TEST(LinkMean, IsARealDivisionRoundedOnceToDouble) {
    EXPECT_EQ(hex(link_mean(100, 3)), hex(100.0 / 3.0));
    EXPECT_EQ(hex(link_mean(-7, 2)), hex(-3.5));
    // Sums beyond 32 bits and counts beyond 16 bits.
    EXPECT_EQ(link_mean(std::int64_t{40000} * 100000, 40000), 100000.0);
    EXPECT_EQ(link_mean(std::int64_t{-32768} * 1000000, 1000000), -32768.0);
}

TEST(LinkDeviation, ANegativeValueUnderTheRootIsADomainErrorAndANaN) {
    memory_stream errors;
    double sd = link_deviation(0, 2, 5.0, errors.file());
    EXPECT_TRUE(std::isnan(sd));
    EXPECT_EQ(errors.text(), "sqrt: DOMAIN error\n");
}

TEST(LinkDeviation, SumsOfSquaresBeyond32BitsStayExact) {
    // 40000 values of 30000: a sum of squares of 3.6e13; any truncation would leave a
    // negative or a large value under the root instead of exactly 0.
    memory_stream errors;
    std::int64_t n = 40000;
    double mean = link_mean(n * 30000, n);
    EXPECT_EQ(mean, 30000.0);
    EXPECT_EQ(hex(link_deviation(n * 30000 * 30000, n, mean, errors.file())), hex(0.0));
    EXPECT_EQ(errors.text(), "");
}

TEST(EstimateLinks, StopsWithTheMessageWhenAnEndHasTooLittleData) {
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
        console_capture console;
        memory_stream errors;
        EXPECT_FALSE(estimate_links(totals, estimates, console.sink(), errors.file()));
        EXPECT_EQ(console.text(), "Not enough data for statistics.\n");
        EXPECT_EQ(errors.text(), "");
    }
}

TEST(EstimateLinks, FillsBothEndsAndWritesNothing) {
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
    console_capture console;
    memory_stream errors;
    ASSERT_TRUE(estimate_links(totals, estimates, console.sink(), errors.file()));
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(errors.text(), "");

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
    console_capture console;
    memory_stream errors;
    ASSERT_TRUE(estimate_links(totals, estimates, console.sink(), errors.file()));
    for (const link_estimates& e : estimates) {
        EXPECT_EQ(e.avg[tput], 70000.0);
        EXPECT_EQ(e.sd[tput], 0.0);
        EXPECT_EQ(e.no_num_ecc, 39000);
        EXPECT_EQ(e.avg[ecc], 60.0);
        EXPECT_EQ(e.sd[ecc], 0.0);
    }
    EXPECT_EQ(errors.text(), "");
}

TEST(EstimateLinks, EachImpossibleDeviationReportsItsOwnDomainError) {
    // Sums of squares too small for their sums, at MY bias and HS pwr only.
    link_totals totals[link_end_count]{};
    for (link_totals& t : totals)
        t.no_lines = 2;
    totals[MY].sum[bias] = 10;
    totals[HS].sum[pwr] = 10;
    link_estimates estimates[link_end_count]{};
    console_capture console;
    memory_stream errors;
    ASSERT_TRUE(estimate_links(totals, estimates, console.sink(), errors.file()));
    EXPECT_EQ(errors.text(), "sqrt: DOMAIN error\nsqrt: DOMAIN error\n");
    EXPECT_TRUE(std::isnan(estimates[MY].sd[bias]));
    EXPECT_TRUE(std::isnan(estimates[HS].sd[pwr]));
    EXPECT_EQ(estimates[HS].sd[bias], 0.0);
    EXPECT_EQ(estimates[MY].sd[pwr], 0.0);
    EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace linkstat
