// What the page tests look for in a page that a browser loaded, whichever browser it was, and
// the sites of many sessions that they load.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run_helpers.h"

namespace linkstat_test {

inline constexpr int chart_count = 9;  // seven quantities and each end's modulation

// The page's body tag as the browser left it.
std::string body_tag(const std::string& dom);

// The value of attribute `name` in `tag`, or "<none>".
std::string attribute(const std::string& tag, const std::string& name);

// Checks that the report page's script built every chart, asked for nothing and met no error.
void expect_every_chart_without_error(const std::string& dom);

// Checks what the station probe wrote on the body of an index of 120 sessions, a day apart from
// 2026-01-01, opened at #station=K9ZZZ, one session in three K9ZZZ's.
void expect_one_station_and_pages_of_fifty(const std::string& body);

// Checks the page of the third of six sessions a day apart from 2026-01-01 (dated_logs): its
// title, and its links to the index and to the sessions before and after it.
void expect_the_third_of_six_sessions(const std::string& dom);

// Logs named by their dates, one a day from 2026-01-01, each of `reports` reports from its own
// hour; the far station of log d is calls[d % calls.size()].
std::vector<std::string> dated_logs(const scratch_dir& dir, int count,
                                    const std::vector<std::string>& calls, int reports = 20);

// The site of the logs `names` in `dir`/site, and its index.
std::filesystem::path site_of(const scratch_dir& dir, const std::vector<std::string>& names);

}  // namespace linkstat_test
