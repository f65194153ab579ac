// gnuplot quoting. Single quotes cannot carry every name (one that begins with a quote is a
// syntax error even doubled), so names with special characters go between double quotes.
#include "output/gnuplot_text.h"

namespace linkstat {

void write_gnuplot_quoted_text(text_sink& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' && c != '"' && c != '`' && c != '@') continue;
        sink_write(out, text.substr(plain, i - plain));
        sink_write(out, c == '@' ? std::string_view("\\100") : std::string_view("\\"));
        plain = c == '@' ? i + 1 : i;
    }
    sink_write(out, text.substr(plain));
}

void write_gnuplot_file_name(text_sink& out, std::string_view name) {
    bool needs_escapes = name.find_first_of("'\"`\\@") != std::string_view::npos;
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
