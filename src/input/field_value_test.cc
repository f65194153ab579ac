// Tests of the 16-bit field conversion, one field byte by byte and groups of fields in vector
// lanes alike: signs, white space, stray characters and wrap-around.
#include "input/field_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::span_of;

struct conversion_case {
    std::string text;
    std::int16_t value;
};

const std::vector<conversion_case>& conversion_cases() {
    static const std::vector<conversion_case> cases = {
        {"+12", 12},
        {"-7", -7},
        {"12.5", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"-0", 0},
        {"40000", -25536},
        {"65536", 0},
        {"32767", 32767},
        {"32768", -32768},
        {"-32768", -32768},
        {"-40000", 25536},
        {" 42", 42},
        {"\t\t-42", -42},
        {" \t\n\v\f\r7", 7},
        {"+-5", 0},
        {"--5", 0},
        {"- 5", 0},
        {"0012", 12},
        {"007", 7},
        {"000065537", 1},
        {"1a2", 1},
        {"12ab", 12},
        {"7e3", 7},
        {"0x1F", 0},
        // Four digits and five: the two sides of the short conversion.
        {"9999", 9999},
        {"-9999", -9999},
        {"+1234", 1234},
        {"12345", 12345},
        {"-12345", -12345},
        // Seven, eight and nine digits: the digits wrap before the low 16 bits are taken.
        {"1234567", -10617},
        {"-1234567", 10617},
        {"12345678", 24910},
        {"-12345678", -24910},
        {"+99999999", -7937},
        {"99999999", -7937},
        {"-99999999", 7937},
        {"123456789", -13035},
        {"-123456789", 13035},
        {"99999999999999999999999999999", -1},
        {"12345678901234567890123456789", -32491},
        // The short forms the lanes take, and their edges.
        {"0", 0},
        {"9", 9},
        {"-9", -9},
        {"+9", 9},
        {"99", 99},
        {"-99", -99},
        {"999", 999},
        {"-999", -999},
        {"+999", 999},
        {"1000", 1000},
        {"-1000", -1000},
        {"/", 0},
        {":", 0},
        {"-/", 0},
        {"9:", 9},
        {"1/2", 1},
        {"XX", 0},
        {"\xB9", 0},
        {"1\xB9", 1},
        {"--", 0},
        {"+-", 0},
    };
    return cases;
}

TEST(FieldValue, ConvertsTextToWrappedSixteenBitValue) {
    for (const conversion_case& c : conversion_cases()) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(field_value(span_of(c.text)), c.value);
    }
}

// One, two and three groups at once: every case in every lane, the other lanes holding the
// cases that follow it, so that each lane meets every neighbour and no lane's result leaks
// into another; a value past the last lane stays as it was.
TEST(FieldValues, EveryLaneGivesTheSingleFieldValue) {
    const std::vector<conversion_case>& cases = conversion_cases();
    constexpr int max_lanes = 3 * value_group;
    constexpr std::int16_t untouched = 12321;
    for (int count = value_group; count <= max_lanes; count += value_group) {
        for (std::size_t first = 0; first < cases.size(); ++first) {
            field_span fields[max_lanes];
            std::string texts;
            for (int lane = 0; lane < count; ++lane) {
                const conversion_case& c =
                    cases[(first + static_cast<std::size_t>(lane)) % cases.size()];
                fields[lane] = span_of(c.text);
                texts += " \"" + c.text + "\"";
            }
            SCOPED_TRACE("lanes" + texts);
            std::int16_t values[max_lanes + 1];
            for (std::int16_t& v : values)
                v = untouched;
            field_values(fields, values, count);
            for (int lane = 0; lane < count; ++lane) {
                const conversion_case& c =
                    cases[(first + static_cast<std::size_t>(lane)) % cases.size()];
                EXPECT_EQ(values[lane], c.value) << "lane " << lane;
            }
            EXPECT_EQ(values[count], untouched);
        }
    }
}

// A field is its length, not its bytes: a span cut short of a sign, digits or a longer number
// (as an overlong run cut to its room, or stale bytes of a copied field) converts only what
// its length holds.
TEST(FieldValues, OnlyTheFieldsLengthCounts) {
    const std::string texts[] = {"-12345", "+9876", "12345", "-", "+7", "0099"};
    for (const std::string& text : texts) {
        for (std::size_t len = 0; len <= text.size(); ++len) {
            SCOPED_TRACE("\"" + text + "\" cut to " + std::to_string(len));
            field_span whole = span_of(text);
            field_span cut{whole.text, static_cast<unsigned char>(len)};
            std::int16_t expected = field_value(cut);
            field_span fields[value_group];
            for (field_span& f : fields)
                f = cut;
            std::int16_t values[value_group];
            field_values(fields, values, value_group);
            for (int lane = 0; lane < value_group; ++lane)
                EXPECT_EQ(values[lane], expected) << "lane " << lane;
        }
    }
}

}  // namespace
}  // namespace linkstat
