// Tests of the 16-bit field conversion, word path and byte-wise twin alike: signs, white
// space, stray characters and wrap-around.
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

TEST(FieldValue, ConvertsTextToWrappedSixteenBitValue) {
    const std::vector<conversion_case> cases = {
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
    };
    for (const conversion_case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(field_value(span_of(c.text)), c.value);
        // The twin that big-endian machines take for every field.
        EXPECT_EQ(field_value_bytewise(span_of(c.text)), c.value);
    }
}

}  // namespace
}  // namespace linkstat
