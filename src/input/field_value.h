// The value of a report field: the 16-bit conversion that every quantity uses.
#pragma once

#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Leading white space, an optional sign, then digits up to the first non-digit; no digits
// gives 0. The digits wrap without a check and the value is the low 16 bits, signed.
std::int16_t field_value(const record_field& field);

// The same conversion a byte at a time, as machines whose words are not little-endian do it.
std::int16_t field_value_bytewise(const record_field& field);

}  // namespace linkstat
