// The console dialogue that asks for the log's name.
#pragma once

#include <cstdio>
#include <string>

namespace linkstat {

// Reads one word from `in`: white space is skipped, the word ends at the next white space,
// which is left unread. False when the input ends before a word arrives.
bool read_log_name(std::FILE* in, std::string& name);

}  // namespace linkstat
