// The value of a report field: the 16-bit conversion that every quantity uses.
#pragma once

#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Leading white space, an optional sign, then digits up to the first non-digit or the field's
// end; no digits gives 0. The digits wrap without a check and the value is the low 16 bits,
// signed.
std::int16_t field_value(field_span field);

// Fields converted together, one per lane; a report's seven values fill all but one.
inline constexpr int value_lanes = 8;

// field_value of each of the eight fields. Short plain numbers (a sign and up to three digits,
// or four digits) are converted in 32-bit vector lanes at once; a lane holding anything else is
// converted on its own.
void field_values(const field_span (&fields)[value_lanes], std::int16_t (&values)[value_lanes]);

// The same conversion a byte at a time: the reference for the word path, and its stand-in on
// big-endian machines.
std::int16_t field_value_bytewise(field_span field);

}  // namespace linkstat
