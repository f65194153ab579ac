// Tests of what the page embeds: none of it may end its element early or open a comment, or the
// page would break at that point.
#include "output/report_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/report_assets.h"
#include "unit_support.h"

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

// The page and the side file of a follow, for a session with two reports of no end yet.
struct live_page {
    link_stations stations = test_support::stations_of("DL1ABC", "W1XYZ");
    link_totals totals[link_end_count] = {};
    data_file files[link_end_count] = {{{}, nullptr, {}}, {{}, nullptr, {}}};
    std::unique_ptr<report_series[]> series = std::make_unique<report_series[]>(link_end_count);
    std::unique_ptr<text_sink> out = std::make_unique<text_sink>();

    live_page() {
        open_sink(*out, nullptr, false);
        for (int end = MY; end < link_end_count; ++end)
            reset_report_series(series[end]);
        totals[MY].no_lines = 2;
    }
    std::string page(const page_live* live) {
        open_sink(*out, nullptr, false);
        write_report_page(*out,
                          {"LOG", &stations, "date", totals, nullptr, files, series.get(), live});
        return std::string(out->buffer, out->used);
    }
};

TEST(ReportPage, ALivePageAllowsItsSideFileAloneAndNamesIt) {
    live_page p;
    const page_live live{"x \"y.live.js", "/tmp/a b;c'/x \"y.live.js"};
    std::string page = p.page(&live);
    EXPECT_NE(page.find("content=\"default-src 'none'; script-src 'unsafe-inline' "
                        "file://*/tmp/a%20b%3Bc%27/x%20%22y.live.js; style-src"),
              std::string::npos);
    EXPECT_NE(page.find("<dd id=\"live\" data-live=\"x &quot;y.live.js\">live</dd>"),
              std::string::npos);
    EXPECT_NE(page.find("<dd id=\"reports\">2 from DL1ABC"), std::string::npos);
    std::string still = p.page(nullptr);
    EXPECT_NE(still.find("script-src 'unsafe-inline'; style-src"), std::string::npos);
    EXPECT_EQ(still.find("id=\"live\""), std::string::npos);
    EXPECT_EQ(still.find("id=\"reports\""), std::string::npos);

    open_sink(*p.out, nullptr, false);
    write_live_script(
        *p.out, {"LOG", &p.stations, "date", p.totals, nullptr, p.files, p.series.get(), &live},
        "12:34:56", true);
    std::string script(p.out->buffer, p.out->used);
    EXPECT_EQ(script.rfind("window.linkstatLive && window.linkstatLive({\"updated\":\"12:34:56\","
                           "\"ended\":true,\"reports\":[2,0],\n\"ends\":[{\"call\":\"DL1ABC\"",
                           0),
              0u)
        << script;
    EXPECT_EQ(script.substr(script.size() - 5), "]});\n");
}

}  // namespace
}  // namespace linkstat
