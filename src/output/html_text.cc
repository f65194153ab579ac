// Escaping for the report page. Both escapes first make the text UTF-8, then go code point by
// code point, so that a multi-byte character is never cut.
#include "output/html_text.h"

#include <cstdint>

namespace linkstat {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0: no overlong forms, no surrogates,
// nothing past U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // a surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // past U+10FFFF
    return n;
}

}  // namespace

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8_length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

namespace {

// Calls `put(code_point, bytes)` for each character of UTF-8 text.
template <typename Put>
void for_each_code_point(std::string_view utf8, Put put) {
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = utf8_length(utf8, i);
        auto lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t c = n == 1 ? lead : lead & (0x7Fu >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        put(c, utf8.substr(i, n));
        i += n;
    }
}

void write_hex_escape(text_sink& out, std::uint32_t c) {
    constexpr const char* digits = "0123456789abcdef";
    char text[6] = {
        '\\',          'u', digits[(c >> 12) & 15], digits[(c >> 8) & 15], digits[(c >> 4) & 15],
        digits[c & 15]};
    sink_write(out, std::string_view(text, sizeof text));
}

// `text` as a JSON string; in a script also with the characters that could end its element or
// its line escaped.
void write_quoted(text_sink& out, std::string_view text, bool in_script) {
    sink_write(out, "\"");
    for_each_code_point(as_utf8(text), [&](std::uint32_t c, std::string_view bytes) {
        bool for_script = c == 0x7f || c == '<' || c == '>' || c == '&' || c == '\'' ||
                          c == 0x2028 || c == 0x2029;
        if (c == '"' || c == '\\') {
            sink_write(out, c == '"' ? "\\\"" : "\\\\");
        } else if (c < 0x20 || (in_script && for_script)) {
            write_hex_escape(out, c);
        } else {
            sink_write(out, bytes);
        }
    });
    sink_write(out, "\"");
}

// The characters that HTML text may not hold as they are, with what stands for each.
struct html_entity {
    char character;
    const char* text;
};

constexpr html_entity html_entities[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"},
};

}  // namespace

std::string as_utf8(std::string_view text) {
    if (valid_utf8(text)) return std::string(text);
    std::string utf8;
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            utf8 += ch;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

void write_html_text(text_sink& out, std::string_view text) {
    for_each_code_point(as_utf8(text), [&](std::uint32_t c, std::string_view bytes) {
        for (const html_entity& entity : html_entities) {
            if (c == static_cast<unsigned char>(entity.character)) {
                sink_write(out, entity.text);
                return;
            }
        }
        sink_write(out, is_control_byte(c) ? "\xEF\xBF\xBD" : bytes);
    });
}

void write_json_string(text_sink& out, std::string_view text) {
    write_quoted(out, text, false);
}

void write_script_string(text_sink& out, std::string_view text) {
    write_quoted(out, text, true);
}

}  // namespace linkstat
