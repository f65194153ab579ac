// Names and calls as gnuplot must see them: plain text, never a command, a macro or a pipe.
#pragma once

#include <string_view>

#include "output/text_sink.h"

namespace linkstat {

// The inside of a double-quoted gnuplot string: backslash, double quote and backquote get a
// backslash; "@" becomes \100 so that no macro is expanded, and each control byte (LF, CR and
// the rest) its three-digit octal escape, so that the text stays on its command's line.
void write_gnuplot_quoted_text(text_sink& out, std::string_view text);

// A data file name with its quotes: single quotes for an ordinary name, double quotes with the
// escapes above for one holding a quote, backquote, backslash, "@" or a control byte; "./" before a
// name that begins with "<" (a pipe), "~" (the home directory) or "$" (a datablock).
void write_gnuplot_file_name(text_sink& out, std::string_view name);

// Whether gnuplot's enhanced text mode would read part of the text as markup.
bool has_gnuplot_markup(std::string_view text);

}  // namespace linkstat
