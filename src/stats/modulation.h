// The six modulation names that the summary counts.
#pragma once

#include "input/status_record.h"

namespace linkstat {

inline constexpr int modulation_count = 6;
inline constexpr const char* modulation_names[modulation_count] = {"BPSM", "QPSM",  "8PSM",
                                                                   "8P2A", "16P4A", "16PSM"};

// Index of the field's text among the names, compared exactly; -1 for any other text.
int modulation_index(const record_field& field);

// True when both short fields hold the same text.
bool same_short_field(const record_field& a, const record_field& b);

// True when the short field holds exactly `text` (at most 8 characters).
bool short_field_is(const record_field& field, const char* text);

}  // namespace linkstat
