// Reading the typed name; an empty line does not end the wait, only the end of input does.
#include "app/name_prompt.h"

namespace linkstat {
namespace {

bool is_white(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

bool read_log_name(std::FILE* in, std::string& name) {
    name.clear();
    int c;
    do
        c = std::getc(in);
    while (c != EOF && is_white(c));
    if (c == EOF) return false;
    for (; c != EOF && !is_white(c); c = std::getc(in))
        name.push_back(static_cast<char>(c));
    if (c != EOF) std::ungetc(c, in);
    // The file system sees a name only up to a NUL byte.
    if (std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    return true;
}

}  // namespace linkstat
