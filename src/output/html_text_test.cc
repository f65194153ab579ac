// Tests of the page's escapes: hostile text, valid UTF-8 kept, other bytes read as Latin-1.
#include "output/html_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_names.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::memory_sink;

struct escape_case {
    std::string text;
    std::string html;
    std::string script;
};

TEST(HtmlText, EscapesForMarkupAndForScriptData) {
    const std::vector<escape_case> cases = {
        {"W1AW", "W1AW", "\"W1AW\""},
        {"<script>", "&lt;script&gt;", "\"\\u003cscript\\u003e\""},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
         "\"\\\"\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\""},
        {"</script><!--", "&lt;/script&gt;&lt;!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {"&amp;", "&amp;amp;", "\"\\u0026amp;\""},
        {"it's \\", "it&#39;s \\", "\"it\\u0027s \\\\\""},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
        // Valid UTF-8 as typed, also four-byte characters.
        {"D\xC3\xBC" "sseldorf \xF0\x9F\x93\xA1", "D\xC3\xBC" "sseldorf \xF0\x9F\x93\xA1",
         "\"D\xC3\xBC" "sseldorf \xF0\x9F\x93\xA1\""},
        // Not UTF-8: each byte above 127 is a Latin-1 character, the valid-looking pair too.
        {"D\xFCsseldorf \xC3\xBC", "D\xC3\xBCsseldorf \xC3\x83\xC2\xBC",
         "\"D\xC3\xBCsseldorf \xC3\x83\xC2\xBC\""},
        // Overlong forms and surrogates are not UTF-8.
        {"\xC0\xBC", "\xC3\x80\xC2\xBC", "\"\xC3\x80\xC2\xBC\""},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\"\xC3\xAD\xC2\xA0\xC2\x80\""},
        {"\xE2\x80", "\xC3\xA2\xC2\x80", "\"\xC3\xA2\xC2\x80\""},
        // Control characters cannot show; in script data they are escaped.
        {std::string("a\0b\n\x7F", 5), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD",
         "\"a\\u0000b\\u000a\\u007f\""},
        {"", "", "\"\""},
    };
    for (const escape_case& c : cases) {
        SCOPED_TRACE(c.html);
        memory_sink html(false), script(false);
        write_html_text(html.sink(), c.text);
        write_script_string(script.sink(), c.text);
        EXPECT_EQ(html.text(), c.html);
        EXPECT_EQ(script.text(), c.script);
    }
}

bool has_control_byte(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

TEST(HtmlText, NoHostileNameKeepsAByteThatMarkupOrScriptActsOn) {
    for (const linkstat_test::hostile_name& name : linkstat_test::hostile_names()) {
        SCOPED_TRACE(name.label);
        memory_sink html(false), script(false);
        write_html_text(html.sink(), name.text);
        write_script_string(script.sink(), name.text);
        EXPECT_EQ(html.text().find_first_of("<>\"'"), std::string::npos) << html.text();
        EXPECT_FALSE(has_control_byte(html.text())) << html.text();
        std::string inside = script.text().substr(1, script.text().size() - 2);
        EXPECT_EQ(inside.find_first_of("<>&'"), std::string::npos) << inside;
        EXPECT_FALSE(has_control_byte(inside)) << inside;
        // Every quote inside is escaped: an odd number of backslashes before it.
        for (std::size_t quote = inside.find('"'); quote != std::string::npos;
             quote = inside.find('"', quote + 1)) {
            std::size_t backslashes = 0;
            while (backslashes < quote && inside[quote - 1 - backslashes] == '\\')
                ++backslashes;
            EXPECT_EQ(backslashes % 2, 1u) << inside;
        }
    }
}

}  // namespace
}  // namespace linkstat
