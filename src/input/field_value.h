// The value of a report field: the 16-bit conversion that every quantity uses.
#pragma once

#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Leading white space, an optional sign, then digits up to the first non-digit or the field's
// end; no digits gives 0. The digits wrap without a check and the value is the low 16 bits,
// signed. One byte at a time: the reference for the lanes, and their stand-in for a field
// that they refuse.
std::int16_t field_value(field_span field);

// Fields are converted in groups of this many, one per vector lane.
inline constexpr int value_group = 4;

// The lanes that `count` fields take: count rounded up to whole groups.
constexpr int value_lanes_for(int count) {
    return (count + value_group - 1) / value_group * value_group;
}

// field_value of each of `count` fields, count a multiple of value_group. Short plain numbers
// (a sign and up to three digits, or four digits) are converted a group at a time in 32-bit
// vector lanes; a lane holding anything else is converted on its own.
void field_values(const field_span* fields, std::int16_t* values, int count);

}  // namespace linkstat
