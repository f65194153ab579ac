// Reading the typed name; an empty line does not end the wait, only the end of input does. The
// word goes into a fixed room, so no input can make the run grow.
#include "app/name_prompt.h"

#include <cstring>

#include "platform/std_streams.h"

namespace linkstat {
namespace {

bool is_white(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

typed_name read_log_name(std::FILE* in, std::string& name) {
    name.clear();
    int c;
    do
        c = next_typed_byte(in);
    while (c != EOF && is_white(c));
    if (c == EOF || c == '\0') return typed_name::missing;
    // Windows' "Copy as path" and a file dropped on a console or a terminal type the name in
    // quotes, which hold its spaces; the quote is kept in room[0] until it is seen closed.
    int quote = c == '"' || c == '\'' ? c : 0;
    auto ends = [quote](int typed) {
        if (typed == EOF) return true;
        return quote ? typed == quote || typed == '\n' || typed == '\r' : is_white(typed);
    };
    char room[name_room + 1];
    std::size_t used = 0;
    if (quote) {
        room[used++] = static_cast<char>(quote);
        c = next_typed_byte(in);
    }
    std::size_t limit = name_room - 1 + used;
    for (; !ends(c) && used < limit; c = next_typed_byte(in))
        room[used++] = static_cast<char>(c);
    bool whole = ends(c);
    bool closed = quote && c == quote;
    if (c != EOF && !closed) std::ungetc(c, in);  // the closing quote is read
    room[used] = '\0';
    if (quote && whole && !closed) {
        // Never closed on its line: the first word, its quote and all, as a name not in quotes.
        for (std::size_t i = 0; i < used; ++i) {
            if (is_white(room[i])) room[i] = '\0';
        }
    }
    const char* start = quote && (closed || !whole) ? room + 1 : room;
    name.assign(start, std::strlen(start));
    if (name.empty()) return typed_name::missing;
    return whole ? typed_name::found : typed_name::too_long;
}

typed_name take_given_name(const char* given, std::string& name) {
    name.assign(given, ::strnlen(given, name_room - 1));
    if (name.empty()) return typed_name::missing;
    return given[name.size()] ? typed_name::too_long : typed_name::found;
}

}  // namespace linkstat
