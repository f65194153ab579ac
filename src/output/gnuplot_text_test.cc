// Tests of the gnuplot quoting of names and calls: exact bytes for each character gnuplot acts on.
#include "output/gnuplot_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_names.h"
#include "unit_support.h"

namespace linkstat {
namespace {

// What a writer puts into a sink, line ends left as they are.
template <typename Writer>
std::string written(Writer write, std::string_view text) {
    test_support::memory_sink out(false);
    write(out.sink(), text);
    return out.text();
}

struct quoting_case {
    std::string input;
    std::string expected;
};

TEST(GnuplotTextQuoted, EscapesWhatWouldEndTheTextOrRunSomething) {
    const std::vector<quoting_case> cases = {
        {"", ""},
        {"K1AAA", "K1AAA"},
        {"LINK0911.TXT", "LINK0911.TXT"},
        // Harmless inside double quotes, so left alone.
        {"it's", "it's"},
        {"<~%$|;&(){}", "<~%$|;&(){}"},
        {"\xe4\xf6", "\xe4\xf6"},
        {R"(a"b)", R"(a\"b)"},
        {"a`b", "a\\`b"},
        {R"(a\b)", R"(a\\b)"},
        {"a@b", R"(a\100b)"},
        // Digits after the octal escape stay digits: gnuplot reads at most three.
        {"@1", R"(\1001)"},
        {"@@", R"(\100\100)"},
        // A backslash before a quote must not leave the quote unescaped.
        {R"(\")", R"(\\\")"},
        {R"(\`)", R"(\\\`)"},
        {R"(\\)", R"(\\\\)"},
        {"`touch M`", "\\`touch M\\`"},
        {R"(x"`>m`"y)", R"(x\"\`>m\`\"y)"},
        {R"(@"\`)", R"(\100\"\\\`)"},
        // A control byte would end the command or reach the reader raw: three octal digits.
        {"a\nb", R"(a\012b)"},
        {"\r!x", R"(\015!x)"},
        {"\x01"
         "7",
         R"(\0017)"},
        {"\x1b[\x7f", R"(\033[\177)"},
        {std::string("\0", 1), R"(\000)"},
        {"\t\x1f", R"(\011\037)"},
    };
    for (const quoting_case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(written(write_gnuplot_quoted_text, c.input), c.expected);
    }
}

TEST(GnuplotTextFileName, QuotesEachNameSoGnuplotOpensThatFile) {
    const std::vector<quoting_case> cases = {
        {"LINK0911.MY", "'LINK0911.MY'"},
        {"logs/a.t.HIS", "'logs/a.t.HIS'"},
        {"a b.MY", "'a b.MY'"},
        {"", "''"},
        // A pipe or the home directory only at the front.
        {"<lg.MY", "'./<lg.MY'"},
        {"~lg.MY", "'./~lg.MY'"},
        {"~/lg.HIS", "'./~/lg.HIS'"},
        {"a<b.MY", "'a<b.MY'"},
        {"a~b.MY", "'a~b.MY'"},
        // A datablock name.
        {"$x.log.MY", "'./$x.log.MY'"},
        {"a$b.MY", "'a$b.MY'"},
        {" <x.MY", "' <x.MY'"},
        {"./<x.MY", "'./<x.MY'"},
        // Anything single quotes cannot carry safely goes between double quotes.
        {"it's.MY", R"("it's.MY")"},
        {"'q.MY", R"("'q.MY")"},
        {R"(a"b.MY)", R"("a\"b.MY")"},
        {"a`b.MY", R"("a\`b.MY")"},
        {R"(a\b.MY)", R"("a\\b.MY")"},
        {"a@b.MY", R"("a\100b.MY")"},
        {R"(w\"`>M5.HIS)", R"("w\\\"\`>M5.HIS")"},
        // Both at once: the prefix inside the double quotes.
        {"<@k.MY", R"("./<\100k.MY")"},
        {"~'q.HIS", R"("./~'q.HIS")"},
        {"$@.MY", R"("./$\100.MY")"},
        {"a\n!b.MY", R"("a\012!b.MY")"},
        {"$\r.HIS", R"("./$\015.HIS")"},
    };
    for (const quoting_case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(written(write_gnuplot_file_name, c.input), c.expected);
    }
}

// The text as gnuplot reads a double-quoted string back, or "<unsafe>" when a byte could end it,
// run a command or expand a macro.
std::string as_gnuplot_reads(std::string_view quoted) {
    std::string text;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(quoted[i]);
        if (c < 0x20 || c == 0x7f || c == '"' || c == '`' || c == '@') return "<unsafe>";
        if (c != '\\') {
            text += quoted[i];
            continue;
        }
        if (++i == quoted.size()) return "<unsafe>";
        if (quoted[i] < '0' || quoted[i] > '7') {
            text += quoted[i];
            continue;
        }
        int value = 0;
        for (int digits = 0;
             digits < 3 && i < quoted.size() && quoted[i] >= '0' && quoted[i] <= '7'; ++digits, ++i)
            value = value * 8 + (quoted[i] - '0');
        --i;
        text += static_cast<char>(value);
    }
    return text;
}

TEST(GnuplotTextQuoted, EveryHostileNameReadsBackAsItselfOnOneLine) {
    for (const linkstat_test::hostile_name& name : linkstat_test::hostile_names()) {
        SCOPED_TRACE(name.label);
        EXPECT_EQ(as_gnuplot_reads(written(write_gnuplot_quoted_text, name.text)), name.text);
        std::string file = written(write_gnuplot_file_name, name.text);
        ASSERT_GE(file.size(), 2u);
        if (file[0] == '"') {
            std::string inside = file.substr(1, file.size() - 2);
            if (inside.starts_with("./")) inside.erase(0, 2);
            EXPECT_EQ(as_gnuplot_reads(inside), name.text) << file;
        } else {
            EXPECT_EQ(file, "'" + name.text + "'");
            EXPECT_EQ(name.text.find_first_of("\n\r"), std::string::npos);
        }
    }
}

TEST(GnuplotTextMarkup, FindsEachCharacterThatEnhancedTextReadsAsMarkup) {
    for (char c : std::string("^_@&~{}\\")) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(has_gnuplot_markup(std::string("AB") + c + "1"));
        EXPECT_TRUE(has_gnuplot_markup(std::string(1, c)));
    }
    for (const char* plain : {"", "LINK0911.TXT", "DL1ABC", "a-b.c d", "<$%|;()[]\"'`*"})
        EXPECT_FALSE(has_gnuplot_markup(plain)) << plain;
}

}  // namespace
}  // namespace linkstat
