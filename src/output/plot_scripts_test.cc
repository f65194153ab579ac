// Tests of the plot script writer for means that the end-to-end fixture cannot reach.
#include "output/plot_scripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

// One script as written into a file sink.
std::string script_text(int script, const plot_inputs& inputs) {
    test_support::memory_sink out(true);
    write_plot_script(out.sink(), script, inputs);
    return out.text();
}

std::string title_line(const std::string& script) {
    std::size_t at = script.find("set title ");
    if (at == std::string::npos) return "<no title>";
    return script.substr(at, script.find('\n', at) + 1 - at);
}

int script_named(const char* name) {
    for (int i = 0; i < plot_script_count; ++i) {
        if (std::strcmp(plot_script_name(i), name) == 0) return i;
    }
    ADD_FAILURE() << "no script " << name;
    return 0;
}

TEST(PlotScriptsTitle, MeansAreRoundedByTheirExactValue) {
    const link_stations stations = test_support::stations_of("K1AAA", "W9ZZZ");
    struct test_case {
        double my_pwr, hs_pwr;
        const char* expected;
    };
    const std::vector<test_case> cases = {
        // Exact ties go to the even digit, and 2.675 lies just below its decimal text.
        {0.125, 0.375, "K1AAA: E(pwr) = 0.12%   W9ZZZ: E(pwr) = 0.38%."},
        {2.675, 2.665, "K1AAA: E(pwr) = 2.67%   W9ZZZ: E(pwr) = 2.67%."},
        // Just below zero: no minus sign unless the value rounds away from zero.
        {-0.004, -0.006, "K1AAA: E(pwr) = 0.00%   W9ZZZ: E(pwr) = -0.01%."},
        {-0.005, -0.0, "K1AAA: E(pwr) = -0.01%   W9ZZZ: E(pwr) = 0.00%."},
        // The width is a minimum.
        {-12345.5, 32767.0, "K1AAA: E(pwr) = -12345.50%   W9ZZZ: E(pwr) = 32767.00%."},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.expected);
        link_estimates estimates[link_end_count] = {};
        estimates[MY].avg[pwr] = c.my_pwr;
        estimates[HS].avg[pwr] = c.hs_pwr;
        const data_file files[link_end_count] = {{"log.MY", nullptr, {}}, {"log.HIS", nullptr, {}}};
        plot_inputs inputs{"log", &stations, estimates, files};
        EXPECT_EQ(title_line(script_text(script_named("myhspwr.plt"), inputs)),
                  std::string("set title \"") + c.expected + "\"\r\n");
    }
}

}  // namespace
}  // namespace linkstat
