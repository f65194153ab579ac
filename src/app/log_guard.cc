// Identity by device and inode, through std::filesystem::equivalent.
#include "app/log_guard.h"

#include <fcntl.h>

#include <filesystem>
#include <system_error>

#include "app/file_open.h"
#include "app/output_files.h"

namespace linkstat {

std::FILE* open_regular_log(const std::string& name) {
    return open_never_waiting(name, O_RDONLY, "rb", true);
}

int output_that_is_log(const std::string& log_name, bool html) {
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, html)) continue;
        std::error_code error;
        std::string output = output_file_name(i, log_name);
        if (std::filesystem::equivalent(log_name, output, error) && !error) return i;
    }
    return -1;
}

}  // namespace linkstat
