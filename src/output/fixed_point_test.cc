// Tests of the fixed-point conversion that prints every real of the summary and the scripts.
#include "output/fixed_point.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace linkstat {
namespace {

std::string fixed(double value, int width, int decimals) {
    char out[fixed_text_size];
    std::memset(out, 'x', sizeof out);
    std::size_t n = format_fixed(out, value, width, decimals);
    EXPECT_EQ(std::strlen(out), n) << "the text is NUL-terminated at its returned length";
    return std::string(out, n);
}

TEST(FormatFixed, RoundsTheExactValueAndDropsTheSignOfAZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct test_case {
        double value;
        int width, decimals;
        const char* expected;
    };
    const std::vector<test_case> cases = {
        // Exact ties go to the even digit; 2.675 is just below its decimal text.
        {0.125, 4, 2, "0.12"},
        {0.375, 4, 2, "0.38"},
        {0.25, 2, 1, "0.2"},
        {2.675, 4, 2, "2.67"},
        {-0.005, 4, 2, "-0.01"},  // just beyond the tie in binary
        // Negative values that print as zero lose their sign; the others keep it.
        {-0.004, 4, 2, "0.00"},
        {-0.04, 2, 1, "0.0"},
        {-0.06, 2, 1, "-0.1"},
        {-0.006, 3, 2, "-0.01"},
        {-0.0, 4, 2, "0.00"},
        {-0.0, 2, 1, "0.0"},
        {-1e-300, 4, 2, "0.00"},
        {-3.25, 4, 2, "-3.25"},
        // Widths are minimums.
        {5.5, 4, 2, "5.50"},
        {123.456, 4, 2, "123.46"},
        {1.5, 2, 1, "1.5"},
        {0.0, 2, 1, "0.0"},
        {0.0, 3, 2, "0.00"},
        {12345.678, 3, 2, "12345.68"},
        // Padding, where a wider width asks for it, counts the text after the sign is dropped.
        {1.5, 6, 2, "  1.50"},
        {-1.5, 6, 2, " -1.50"},
        {-0.004, 6, 2, "  0.00"},
        // A NaN of either sign is "+NAN", never padded.
        {nan, 2, 1, "+NAN"},
        {nan, 3, 2, "+NAN"},
        {nan, 4, 2, "+NAN"},
        {-nan, 4, 2, "+NAN"},
        {nan, 6, 2, "+NAN"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << " as %" << c.width << "." << c.decimals << "f");
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.expected);
    }
}

TEST(FormatFixed, PrintsHugeValuesInFull) {
    // 1e300 is an integer of 301 digits; its exact value, not "1e+300" or a rounded text.
    std::string big = fixed(1e300, 4, 2);
    EXPECT_EQ(big.size(), 301u + 3u);
    EXPECT_EQ(big.substr(0, 24), "100000000000000005250476");
    EXPECT_EQ(big.substr(big.size() - 3), ".00");

    // The longest text the program can meet still fits the documented buffer.
    std::string most = fixed(-DBL_MAX, 4, 2);
    EXPECT_EQ(most.size(), 1u + 309u + 3u);
    EXPECT_LT(most.size(), fixed_text_size);
    EXPECT_EQ(most.substr(0, 8), "-1797693");
}

}  // namespace
}  // namespace linkstat
