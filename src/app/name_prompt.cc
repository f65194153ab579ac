// Reading the typed name; an empty line does not end the wait, only the end of input does. The
// word goes into a fixed room, so no input can make the run grow.
#include "app/name_prompt.h"

#include <cerrno>
#include <cstring>

namespace linkstat {
namespace {

bool is_white(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The next byte typed; a read that a signal interrupted is made again, since stdio gives up.
int next_typed(std::FILE* in) {
    for (;;) {
        errno = 0;
        int c = std::getc(in);
        if (c != EOF || !std::ferror(in) || errno != EINTR) return c;
        std::clearerr(in);
    }
}

}  // namespace

typed_name read_log_name(std::FILE* in, std::string& name) {
    name.clear();
    int c;
    do
        c = next_typed(in);
    while (c != EOF && is_white(c));
    if (c == EOF || c == '\0') return typed_name::missing;
    char room[name_room];
    std::size_t used = 0;
    for (; c != EOF && !is_white(c) && used < name_room - 1; c = next_typed(in))
        room[used++] = static_cast<char>(c);
    if (c != EOF) std::ungetc(c, in);
    room[used] = '\0';
    name.assign(room, std::strlen(room));
    return c == EOF || is_white(c) ? typed_name::found : typed_name::too_long;
}

typed_name take_given_name(const char* given, std::string& name) {
    name.assign(given, ::strnlen(given, name_room - 1));
    if (name.empty()) return typed_name::missing;
    return given[name.size()] ? typed_name::too_long : typed_name::found;
}

}  // namespace linkstat
