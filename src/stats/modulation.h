// The six modulation names that the summary counts.
#pragma once

#include "input/status_record.h"

namespace linkstat {

inline constexpr int modulation_count = 6;
inline constexpr const char* modulation_names[modulation_count] = {"BPSM", "QPSM",  "8PSM",
                                                                   "8P2A", "16P4A", "16PSM"};

// Index of the field's text among the names, compared exactly; -1 for any other text.
int modulation_index(const padded_field& field);

}  // namespace linkstat
