// The list of logs. A folder's files come in byte order of their names, so that a run over a
// folder has the same bytes whatever order the system lists it in.
#include "app/log_list.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "app/failure_messages.h"
#include "app/reason_line.h"
#include "output/own_outputs.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace linkstat {

bool list_logs(const std::vector<const char*>& given, log_list& list, std::FILE* errors) {
    bool all_read = true;
    // Where each name comes from: an index into `given`, or a path of a folder's file.
    std::vector<std::pair<const char*, std::size_t>> order;
    for (const char* name : given) {
        if (std::strcmp(name, "-") == 0 || !is_folder(name)) {
            order.emplace_back(name, 0);
            continue;
        }
        std::vector<std::string> names;
        int error = 0;
        if (!regular_files_in(name, names, error)) {
            write_failure(errors, failure::cannot_open_log, name);
            write_errno_reason(errors, name, error);
            all_read = false;
            continue;
        }
        std::sort(names.begin(), names.end());
        std::string folder = name;
        if (!folder.empty() && !ends_directory(folder.back())) folder += '/';
        for (const std::string& file : names) {
            list.paths.push_back(folder + file);
            order.emplace_back(nullptr, list.paths.size() - 1);
        }
    }
    // The paths are all in place now, so that pointers into them stay.
    for (const auto& [name, path] : order)
        list.logs.push_back(name ? name : list.paths[path].c_str());
    return all_read;
}

bool is_own_output(const char* name) {
    if (std::strcmp(name, "-") == 0) return false;
    std::FILE* file = open_regular_for_reading(name);
    if (!file) return false;
    char bytes[own_output_opening_bytes];
    std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return opens_as_own_output(std::string_view(bytes, n));
}

std::vector<std::uint32_t> find_kept_copies(
    const std::vector<copy_facts>& logs,
    const std::function<bool(std::size_t, std::size_t)>& same) {
    std::vector<std::uint32_t> copy_of(logs.size(), kept_copy);
    // The groups of one size and digest, and in each the logs found to be of one set of bytes.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::vector<std::size_t>>> groups;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (!logs[i].read) continue;
        auto& sets = groups[{logs[i].size, logs[i].digest}];
        auto set = std::find_if(sets.begin(), sets.end(), [&](const std::vector<std::size_t>& s) {
            return same(s.front(), i);
        });
        if (set == sets.end())
            sets.push_back({i});
        else
            set->push_back(i);
    }
    for (const auto& [key, sets] : groups) {
        for (const std::vector<std::size_t>& set : sets) {
            auto kept = std::find_if(set.begin(), set.end(),
                                     [&](std::size_t i) { return logs[i].dated_by_name; });
            std::size_t keeper = kept == set.end() ? set.front() : *kept;
            for (std::size_t i : set)
                if (i != keeper) copy_of[i] = static_cast<std::uint32_t>(keeper);
        }
    }
    return copy_of;
}

}  // namespace linkstat
