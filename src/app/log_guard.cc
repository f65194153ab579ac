// Identity as the floor tells it: the log's from its open stream, each output's from the walk
// of its name that staging it makes.
// The check fails closed, since a wrong "not the same" lets the run replace its own input.
#include "app/log_guard.h"

#include <cerrno>

#include "app/output_files.h"
#include "platform/files.h"
#include "platform/staged_files.h"

namespace linkstat {

std::FILE* open_regular_log(const std::string& name) {
    return open_regular_for_reading(name.c_str());
}

read_failure why_log_unopened() {
    if (errno != 0) return {errno, nullptr};
    return {0, "not a regular file"};
}

log_clash output_that_is_log(std::FILE* log, const std::string& log_name,
                             unsigned optional_outputs) {
    file_identity log_identity;
    if (!identity_of_open(log, log_identity)) return {0, nullptr, errno ? errno : EIO};
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, optional_outputs)) continue;
        file_identity identity;
        const char* rule = nullptr;
        switch (identity_of_output(output_file_name(i, log_name).c_str(), identity, rule)) {
            case identity_found::no_file:
                continue;
            case identity_found::unknown:
                return {i, rule, rule ? 0 : errno ? errno : EIO};
            case identity_found::found:
                if (identity == log_identity) return {i, nullptr, 0};
        }
    }
    return {-1, nullptr, 0};
}

}  // namespace linkstat
