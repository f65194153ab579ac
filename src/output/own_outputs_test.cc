// Tests of the openings: each writer's output begins as the table says, and a log does not.
#include "output/own_outputs.h"

#include <gtest/gtest.h>

#include <string>

#include "output/data_files.h"
#include "output/page_parts.h"
#include "output/plot_scripts.h"
#include "output/summary.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::memory_sink;
using test_support::stations_of;

// Cut to the same limit that the header promises, so a writer whose opening needed more bytes
// would fail here; substr gives a shorter text back whole.
std::string first_bytes(const std::string& text) {
    return text.substr(0, own_output_opening_bytes);
}

TEST(OwnOutputs, EveryWritersOutputOpensAsOneAndALogDoesNot) {
    const link_stations stations = stations_of("W1AW", "DL0ABC");
    // The flags follow the line ends in the table of openings: true for the outputs that open with
    // CR LF or are data files, false for the page, whose opening holds bare LF.
    memory_sink console(false), summary(true), my(true), hs(true), script(true), page(false);
    write_summary_header(console.sink(), summary.sink(), "LOG", stations, "11.09.25 14:03:07");
    const data_file files[link_end_count] = {{"MY", &my.sink(), {}}, {"HIS", &hs.sink(), {}}};
    write_data_headers(files, stations, "LOG", "11.09.25 14:03:07");
    link_estimates estimates[link_end_count] = {};
    plot_inputs inputs{"LOG", &stations, estimates, files};
    write_plot_script(script.sink(), 0, inputs);
    write_page_head(page.sink(), "linkstat: ", "LOG", "");
    for (memory_sink* output : {&summary, &my, &hs, &script, &page}) {
        std::string text = output->text();
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_TRUE(opens_as_own_output(first_bytes(text)));
    }
    // Two entries are near misses: one leaves the summary's opening at "channel" where "status" is
    // due, the other lacks the lang attribute of the page's. The empty log fails because no
    // opening is empty.
    for (const std::string log :
         {"# CLOVER-II link status log of DL1ABC\r\n", "140210  DL1ABC  BPSM    1   20  19\r\n", "",
          "Statistical Summary of CLOVER channel status data:\n\n", "<!DOCTYPE html>\n<html>\n"}) {
        SCOPED_TRACE(log);
        EXPECT_FALSE(opens_as_own_output(log));
    }
}

}  // namespace
}  // namespace linkstat
