// The lookup of the six modulation names that the summary counts (their table is the record's).
#pragma once

#include "input/status_record.h"

namespace linkstat {

// Index of the field's text among the names, compared exactly; -1 for any other text.
int modulation_index(const padded_field& field);

}  // namespace linkstat
