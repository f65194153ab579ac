// The value of a report field: the 16-bit conversion that every quantity uses.
#pragma once

#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Leading white space, an optional sign, then digits up to the first non-digit or the field's
// end; no digits gives 0. The digits wrap without a check and the value is the low 16 bits,
// signed.
std::int16_t field_value(field_span field);

// The same conversion a byte at a time: the reference for the word path, and its stand-in on
// big-endian machines.
std::int16_t field_value_bytewise(field_span field);

}  // namespace linkstat
