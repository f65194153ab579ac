// Identity as the floor tells it: the log's from its open stream, each output's from the walk
// of its name that staging it makes.
// The check fails closed, since a wrong "not the same" lets the run replace its own input.
#include "app/log_guard.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "app/output_files.h"
#include "platform/files.h"
#include "platform/staged_files.h"

namespace linkstat {

std::FILE* open_regular_log(const std::string& name) {
    return open_regular_for_reading(name.c_str());
}

// Reads the errno that the failed open left, so call it before anything else can change errno. An
// errno of 0 stands for a file refused by its kind, not by a failed call.
read_failure why_log_unopened() {
    if (errno != 0) return {errno, nullptr};
    return {0, "not a regular file"};
}

namespace {

// Whether output `name` is the file of `log_identity`; `index` names it in the clash.
log_clash output_clash(const file_identity& log_identity, const std::string& name, int index) {
    file_identity identity;
    const char* rule = nullptr;
    // An output with no file yet cannot be the log, and a found file of another identity leaves
    // the switch as well; both end in the -1 below.
    switch (identity_of_output(name.c_str(), identity, rule)) {
        case identity_found::no_file:
            break;
        case identity_found::unknown:
            // A rule goes out with error 0. Without a rule the error must not be 0, since {index,
            // nullptr, 0} means that the output is the log; EIO fills in when errno is 0.
            return {index, rule, rule ? 0 : errno ? errno : EIO};
        case identity_found::found:
            if (identity == log_identity) return {index, nullptr, 0};
    }
    return {-1, nullptr, 0};
}

}  // namespace

log_clash output_that_is_log(std::FILE* log, const std::string& log_name,
                             unsigned optional_outputs) {
    file_identity log_identity;
    // No output has been looked at here, but index 0 still stops the run, because callers test for
    // output >= 0. The nonzero error tells this from a real clash at output 0.
    if (!identity_of_open(log, log_identity)) return {0, nullptr, errno ? errno : EIO};
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, optional_outputs)) continue;
        log_clash clash = output_clash(log_identity, output_file_name(i, log_name), i);
        if (clash.output >= 0) return clash;
    }
    return {-1, nullptr, 0};
}

log_clash named_output_that_is_log(std::FILE* log, const std::string& name) {
    file_identity log_identity;
    if (!identity_of_open(log, log_identity)) return {0, nullptr, errno ? errno : EIO};
    return output_clash(log_identity, name, 0);
}

namespace {

// Orders by volume, then by index within it, so (1, 9) comes before (2, 3). The log's number is
// left out, so that an output carrying -1 still meets a log of equal identity.
bool identity_before(const std::pair<file_identity, int>& a,
                     const std::pair<file_identity, int>& b) {
    const file_identity& x = a.first;
    const file_identity& y = b.first;
    return x.volume != y.volume ? x.volume < y.volume : x.index < y.index;
}

}  // namespace

logs_clash output_that_is_a_log(const char* const logs[], std::size_t log_count,
                                const std::string outputs[], std::size_t output_count) {
    std::vector<std::pair<file_identity, int>> known;
    known.reserve(log_count);
    for (std::size_t i = 0; i < log_count; ++i) {
        file_identity identity;
        // The log's own index is stored, since skipped logs and the sort below break the tie
        // between a place in `known` and one in `logs`.
        if (identity_of_name(logs[i], identity) == identity_found::found)
            known.emplace_back(identity, static_cast<int>(i));
    }
    std::sort(known.begin(), known.end(), identity_before);
    for (std::size_t o = 0; o < output_count; ++o) {
        std::pair<file_identity, int> output{{}, -1};
        const char* rule = nullptr;
        int at = static_cast<int>(o);
        switch (identity_of_output(outputs[o].c_str(), output.first, rule)) {
            case identity_found::no_file:
                // This goes on to the next output, while the break under `found` leaves only the
                // switch and reaches the search.
                continue;
            case identity_found::unknown:
                return {at, -1, rule, rule ? 0 : errno ? errno : EIO};
            case identity_found::found:
                break;
        }
        // Needs `known` sorted by the same comparison. The search gives the first entry not before
        // the output, which may be another file: with (1, 4) and (1, 8) known, (1, 6) lands on (1,
        // 8). Hence the test for equality after the one for the end.
        auto same = std::lower_bound(known.begin(), known.end(), output, identity_before);
        if (same != known.end() && same->first == output.first)
            return {at, same->second, nullptr, 0};
    }
    return {-1, -1, nullptr, 0};
}

}  // namespace linkstat
