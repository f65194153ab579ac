// The pages in headless Firefox ESR, opened from the disk: the report page draws its charts, the
// site's index shows its sessions and its far-station choice, a session page leads around.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "page_checks.h"
#include "page_probes.h"
#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

// The page's script marks the body when it is done, or when it met an error.
const std::string page_done =
    "document.body.hasAttribute('data-ready') || document.body.hasAttribute('data-errors')";

std::string file_url(const fs::path& page) {
    return "file://" + fs::absolute(page).string();
}

class PageInFirefox : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pages' bytes are the same from every build; the browser runs once, natively.
        if (std::string(LINKSTAT_EMULATOR) != "") GTEST_SKIP() << "the native build loads pages";
        if (firefox() == "") GTEST_SKIP() << "no Firefox ESR (Debian: firefox-esr)";
    }
};

TEST_F(PageInFirefox, TheReportPageDrawsEveryChartWithoutError) {
    const std::vector<std::pair<const char*, std::string>> logs = {
        {"the sample", read_file(source_path("examples/sample.log"))},
        {"an empty log", ""},
    };
    for (const auto& [what, log] : logs) {
        SCOPED_TRACE(what);
        scratch_dir dir;
        write_file(dir.at("case.log"), log);
        run_result run = run_linkstat(dir, "", {"--html", "case.log"});
        ASSERT_EQ(run.status, 0) << run.err;
        expect_every_chart_without_error(
            firefox_dom(dir, file_url(dir.at("case.log.html")), page_done));
    }
}

TEST_F(PageInFirefox, TheSiteIndexTakesTheStationFromTheAddressAndShowsItsTableInPages) {
    scratch_dir dir;
    fs::path index = site_of(dir, dated_logs(dir, 120, {"W1XYZ", "K9ZZZ", "VK2DEF/P"}));
    std::string page = read_file(index);
    write_file(dir.at("site/probed.html"), page.insert(page.rfind("</body>"), station_probe));
    std::string body =
        body_tag(firefox_dom(dir, file_url(dir.at("site/probed.html")) + "#station=K9ZZZ",
                             "document.body.hasAttribute('data-scrolled')"));
    EXPECT_EQ(attribute(body, "data-ready"), "yes");
    expect_one_station_and_pages_of_fifty(body);
}

TEST_F(PageInFirefox, ASessionPageLeadsToTheIndexAndTheSessionsAroundIt) {
    scratch_dir dir;
    site_of(dir, dated_logs(dir, 6, {"W1XYZ", "K9ZZZ"}));
    std::string dom = firefox_dom(dir, file_url(dir.at("site/s_2026-01-03.log.html")), page_done);
    expect_the_third_of_six_sessions(dom);
}

}  // namespace
}  // namespace linkstat_test
