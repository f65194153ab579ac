// Identity by device and inode, through std::filesystem::equivalent. The log's kind is checked
// on the opened descriptor, so that nothing can swap a FIFO in between check and open.
#include "app/log_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/output_files.h"

namespace linkstat {

std::FILE* open_regular_log(const std::string& name) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat status;
    std::FILE* log = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        log = fdopen(fd, "rb");
    if (!log) close(fd);
    return log;
}

int output_that_is_log(const std::string& log_name) {
    for (int i = 0; i < output_file_count; ++i) {
        std::error_code error;
        std::string output = output_file_name(i, log_name);
        if (std::filesystem::equivalent(log_name, output, error) && !error) return i;
    }
    return -1;
}

}  // namespace linkstat
