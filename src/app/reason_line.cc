// The reason line: one place for its form, so every failure reads alike.
#include "app/reason_line.h"

#include <cstring>

namespace linkstat {

void write_reason(std::FILE* errors, std::string_view file, std::string_view reason) {
    std::fputs("linkstat: ", errors);
    std::fwrite(file.data(), 1, file.size(), errors);
    std::fputs(": ", errors);
    std::fwrite(reason.data(), 1, reason.size(), errors);
    std::fputc('\n', errors);
}

void write_errno_reason(std::FILE* errors, std::string_view file, int error) {
    write_reason(errors, file, std::strerror(error));
}

}  // namespace linkstat
