// The logs of a run of many (the table and the site): each folder given stands for the regular
// files directly in it; a file that begins as one of linkstat's own outputs is passed over
// wherever it comes from; and of logs of the same bytes one copy is kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace linkstat {

// The logs as the run reads them: the names given, each folder among them replaced by the
// regular files directly in it in byte order of their names (their paths held in `paths`).
struct log_list {
    std::vector<std::string> paths;
    std::vector<const char*> logs;
};

// Fills `list` from `given`; a folder that cannot be read is said on `errors` (its reason
// after it) and left out. False when one could not be read.
bool list_logs(const std::vector<const char*>& given, log_list& list, std::FILE* errors);

// Whether the file typed as `name` begins as one of linkstat's own outputs (false for standard
// input and for a file that cannot be read, which the reading then meets).
bool is_own_output(const char* name);

inline constexpr std::uint32_t kept_copy = 0xFFFFFFFFu;

// What decides which of two logs of the same bytes is kept.
struct copy_facts {
    bool read;  // read whole: only such logs are compared
    std::uint64_t size;
    std::uint64_t digest;
    bool dated_by_name;
};

// For each log, the log whose copy it is (kept_copy for the one kept of its bytes): of the logs
// whose bytes `same` finds equal, the first dated by its name, else the first given. `same` is
// asked only of logs of equal size and digest.
std::vector<std::uint32_t> find_kept_copies(
    const std::vector<copy_facts>& logs, const std::function<bool(std::size_t, std::size_t)>& same);

}  // namespace linkstat
