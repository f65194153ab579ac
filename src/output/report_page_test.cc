// Tests of what the page embeds: none of it may end its element early or open a comment, or the
// page would break at that point.
#include "output/report_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "output/report_assets.h"

namespace linkstat {
namespace {

bool contains_folded(std::string_view text, std::string_view lower_needle) {
    std::string folded(text);
    for (char& c : folded)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return folded.find(lower_needle) != std::string::npos;
}

TEST(ReportPage, EmbeddedFilesCannotCloseTheirElements) {
    struct test_case {
        const char* what;
        std::string_view bytes;
        std::vector<const char*> forbidden;
    };
    const std::vector<test_case> cases = {
        {"uPlot script", uplot_script(), {"</script", "<!--"}},
        {"page script", page_script(), {"</script", "<!--"}},
        {"common script", common_script(), {"</script", "<!--"}},
        {"uPlot style", uplot_style(), {"</style"}},
        {"page style", page_style(), {"</style"}},
        {"common style", common_style(), {"</style"}},
        {"licence, inside a comment", uplot_license(), {"--", ">"}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(c.bytes.size(), 100u);
        for (const char* text : c.forbidden)
            EXPECT_FALSE(contains_folded(c.bytes, text)) << text;
    }
}

}  // namespace
}  // namespace linkstat
