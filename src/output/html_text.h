// Text from outside (the log's name, the calls) put into the report page so that it shows as
// typed and can neither run script nor change the page.
#pragma once

#include <string>
#include <string_view>

#include "output/text_sink.h"

namespace linkstat {

// Whether `text` is valid UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text);

// The text as UTF-8: unchanged when it is valid UTF-8, else every byte above 127 taken as
// Latin-1.
std::string as_utf8(std::string_view text);

// The text as HTML character data or a quoted attribute value: & < > " ' as references, a
// control character as U+FFFD.
void write_html_text(text_sink& out, std::string_view text);

// Text as a JSON string: UTF-8 as it stands, other bytes as Latin-1, quote, backslash and
// control bytes escaped.
void write_json_string(text_sink& out, std::string_view text);

// The text as a quoted string inside a script element: besides JSON's own escapes, DEL, < > & '
// and U+2028, U+2029 as \u escapes, so that neither "</script" nor "<!--" can appear.
void write_script_string(text_sink& out, std::string_view text);

}  // namespace linkstat
