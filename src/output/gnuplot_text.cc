// gnuplot quoting. Single quotes cannot carry every name (one that begins with a quote is a
// syntax error even doubled), so names with special characters go between double quotes.
#include "output/gnuplot_text.h"

namespace linkstat {
namespace {

bool needs_escape(char c) {
    return c == '\\' || c == '"' || c == '`' || c == '@' ||
           is_control_byte(static_cast<unsigned char>(c));
}

// Always three digits, so that a digit after the escape stays a digit.
void write_octal_escape(text_sink& out, char c) {
    unsigned char u = static_cast<unsigned char>(c);
    const char escape[4] = {'\\', static_cast<char>('0' + (u >> 6)),
                            static_cast<char>('0' + ((u >> 3) & 7)),
                            static_cast<char>('0' + (u & 7))};
    sink_write(out, std::string_view(escape, sizeof escape));
}

}  // namespace

void write_gnuplot_quoted_text(text_sink& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!needs_escape(c)) continue;
        sink_write(out, text.substr(plain, i - plain));
        if (c == '@' || is_control_byte(static_cast<unsigned char>(c))) {
            write_octal_escape(out, c);
            plain = i + 1;
        } else {
            sink_write(out, "\\");
            plain = i;
        }
    }
    sink_write(out, text.substr(plain));
}

void write_gnuplot_file_name(text_sink& out, std::string_view name) {
    bool needs_escapes = name.find('\'') != std::string_view::npos;
    for (char c : name)
        needs_escapes = needs_escapes || needs_escape(c);
    const char* quote = needs_escapes ? "\"" : "'";
    sink_write(out, quote);
    if (!name.empty() && (name[0] == '<' || name[0] == '~' || name[0] == '$'))
        sink_write(out, "./");
    if (needs_escapes) {
        write_gnuplot_quoted_text(out, name);
    } else {
        sink_write(out, name);
    }
    sink_write(out, quote);
}

bool has_gnuplot_markup(std::string_view text) {
    return text.find_first_of("^_@&~{}\\") != std::string_view::npos;
}

}  // namespace linkstat
