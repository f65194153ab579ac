// Where a name's directory ends: after its last '/', and on Windows also after a '\' or a
// drive's ':'. The base name of the outputs, their directory and the staged files' temporaries
// all take it from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace linkstat {

// Room for a name, its terminating zero included: the same on every system, so that the same
// names are refused everywhere.
inline constexpr std::size_t max_path_bytes = 4096;

// Whether `c` ends a directory in a name.
bool ends_directory(char c);

// The length of `name`'s directory part, its last separator included (0 for none).
std::size_t directory_length(std::string_view name);

// The absolute name of the file `name` names, with '/' between its folders (on Windows after
// its drive, "C:/..."), for a file: URL; false when the current directory cannot be learnt.
bool absolute_name(const char* name, std::string& absolute);

}  // namespace linkstat
