// The console dialogue that asks for the log's name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/paths.h"

namespace linkstat {

inline constexpr std::size_t name_room = max_path_bytes;

// What reading the typed name found.
enum class typed_name { missing, too_long, found };

// Reads one word from `in`: white space is skipped, the word ends at the next white space,
// which is left unread. A word that begins with a double or a single quote runs to its closing
// quote (read, no part of the name), spaces included; a quote not closed on its line is part of
// the word as it would be without the rule (the rest of the line is then read). Missing when the input ends before a word or the word begins with a
// NUL byte; too long when the word and its end do not fit in name_room bytes (`name` then holds
// the part that did). `name` stops at a NUL byte, where the file system would.
typed_name read_log_name(std::FILE* in, std::string& name);

// The same limits for a name given whole, as on the command line: missing when it is empty,
// too long when it does not fit in name_room bytes with its end (`name` then holds what did).
typed_name take_given_name(const char* given, std::string& name);

}  // namespace linkstat
