// The site of many logs, run as a user would: every number the table's, each far station's
// pooled reports, the same bytes on a rerun, page names no log name can turn into another
// address, and the period and the date rule as in the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_helpers.h"
#include "table_rows.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

using row = table_row;
using cells = std::vector<std::string>;

// Drops everything from a '<' to the next '>', so only the text between tags is left. Entities
// such as &amp; stay as written and whitespace is not trimmed, so a caller compares against the
// page's own spelling of a cell.
std::string without_tags(std::string text) {
    return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

// The cells of every row of the index's table `id`, tags taken out, the row's head first.
std::vector<cells> index_rows(const std::string& index, const std::string& id) {
    // An id that the index lacks gives an empty list, so a caller has to check the row count
    // before it indexes into the result. A table with the id but no <tbody> throws instead, since
    // substr is then given npos as its start.
    std::vector<cells> found;
    std::size_t at = index.find("id=\"" + id + "\"");
    if (at == std::string::npos) return found;
    // The cut runs from the id to the first </tbody> after it, which keeps the rows of later
    // tables out. The next step drops the column heads by starting at <tbody>.
    std::string body = index.substr(at, index.find("</tbody>", at) - at);
    body = body.substr(body.find("<tbody>"));
    // A regex iterator keeps a pointer to its pattern and iterators into its text, so the pattern,
    // `body` and `inside` are all named variables that outlive their loops.
    std::regex row_pattern("<tr[^>]*>([\\s\\S]*?)</tr>");
    for (std::sregex_iterator r(body.begin(), body.end(), row_pattern), end; r != end; ++r) {
        std::string inside = (*r)[1];
        cells row_cells;
        // A cell ends where the next <td or <th begins, or at the end of the row. The lookahead
        // does not consume that opening, so the next match can start on it, and cells without
        // closing tags are read as well.
        std::regex cell("<t[dh][^>]*>([\\s\\S]*?)(?=<t[dh]|$)");
        for (std::sregex_iterator c(inside.begin(), inside.end(), cell); c != end; ++c)
            row_cells.push_back(without_tags((*c)[1]));
        found.push_back(row_cells);
    }
    return found;
}

// Reports of the far station K9ZZZ instead of W1XYZ.
std::string other_far_station(const std::string& log) {
    // Both calls have five characters and the blank after them is kept, so every column of the log
    // stays where it was.
    return replace_all(log, "W1XYZ ", "K9ZZZ ");
}

// Four sessions of two far stations plus the inputs that must not become sessions: a log given
// twice, a copy under another name, and a name with no file. That last one makes a run over the
// default `args` end with status 1. Two of the logs share the file name a_2026-12-01.log in
// different folders, so their pages compete for one name.
struct site_fixture {
    scratch_dir dir;
    std::vector<std::string> args;
    std::map<std::string, std::string> bytes;  // of each log

    // Writes the log and remembers the same bytes, so the tests can work out expected numbers
    // without the program. Code that changes `bytes` later must write the file again itself, or
    // the two drift apart.
    void add(const std::string& name, const std::string& log) {
        fs::create_directories(dir.at(name).parent_path());
        write_file(dir.at(name), log);
        bytes[name] = log;
    }

    site_fixture() {
        add("a_2026-12-01.log", small_log(3000, 13 * 3600 + 1000));
        add("b_2026-12-02.log", small_log(2000, 9 * 3600 + 500));
        add("c_2026-12-04.log", other_far_station(small_log(2500, 20 * 3600 + 700)));
        add("other/a_2026-12-01.log", other_far_station(small_log(1500, 23 * 3600)));
        // Here `log` refers to an element of `bytes` while add() inserts another one. That holds
        // because inserting into a std::map leaves references to its elements valid.
        add("copy.log", bytes["b_2026-12-02.log"]);
        args = {
            "a_2026-12-01.log", "b_2026-12-02.log", "c_2026-12-04.log", "other/a_2026-12-01.log",
            "a_2026-12-01.log", "copy.log",         "missing.log"};
    }

    // Extra options go between the site's folder and the log names. The folder is the same on each
    // call, so a second call writes over the first one's site.
    run_result site(const std::vector<std::string>& more = {}) {
        std::vector<std::string> all = {"--site", "site"};
        all.insert(all.end(), more.begin(), more.end());
        all.insert(all.end(), args.begin(), args.end());
        return run_linkstat(dir, "", all);
    }
};

// The run ends with status 1 for the missing log, and still the site must be complete for the
// others. The numbers are checked against three further kinds of run: the table of the same logs,
// the single run's page of each log, and the table of each station's logs joined.
TEST(Site, EveryNumberIsTheTablesAndEachStationPoolsItsReports) {
    site_fixture f;
    run_result run = f.site({"-j", "3"});
    EXPECT_EQ(run.status, 1) << "one log is missing";
    EXPECT_NE(run.err.find("Cannot open missing.log"), std::string::npos) << run.err;
    std::string index = read_file(f.dir.at("site/index.html"));
    // Seven names are given; less the repeated a_2026-12-01.log and copy.log, five rows remain,
    // and the missing log has one of them.
    std::vector<cells> rows = index_rows(index, "sessions");
    // The second a_2026-12-01.log and copy.log are passed over, and named.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(index.find("Passed over, the same bytes as the log kept: <span class=\"log\">"
                         "a_2026-12-01.log</span> (as <span class=\"log\">a_2026-12-01.log</span>)"
                         "; <span class=\"log\">copy.log</span> (as <span class=\"log\">"
                         "b_2026-12-02.log</span>)."),
              std::string::npos);
    // Newest first, the undated last.
    EXPECT_EQ(rows[4][0], "undated");
    // Cells are taken by position: 14 holds where the date came from, 15 the status and 16 the
    // log's name.
    EXPECT_EQ(rows[4][15], "cannot open");
    EXPECT_EQ(rows[4][16], "missing.log");

    // The option stands at index 0, so log i is csv_args[i + 1]. The table has two rows for each
    // log, the MY end at 2 * i and the HS end at 2 * i + 1, which makes eight rows for four logs.
    std::vector<std::string> csv_args = {"--csv", "a_2026-12-01.log", "b_2026-12-02.log",
                                         "c_2026-12-04.log", "other/a_2026-12-01.log"};
    std::vector<row> table = table_rows(run_linkstat(f.dir, "", csv_args).out);
    ASSERT_EQ(table.size(), 8u);
    // The last log has the same file name as the first, so its page takes "-2" before ".html". The
    // order here is that of csv_args.
    const std::vector<std::string> pages = {"a_2026-12-01.log.html", "b_2026-12-02.log.html",
                                            "c_2026-12-04.log.html", "a_2026-12-01.log-2.html"};
    // Newest first: c of 4 December is row 0 and b of 2 December row 1. The two logs of 1 December
    // are told apart by time, other/a from 23:00 being row 2 and a from 13:16 row 3.
    const std::size_t row_of[] = {3, 1, 0, 2};  // by session date and first report's time
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(csv_args[i + 1]);
        const cells& r = rows[row_of[i]];
        const row& my = table[2 * i];
        const row& hs = table[2 * i + 1];
        // Clock times of fixed width sort as text the way they sort as times, so std::min finds
        // the earlier end's first report. The cut to five characters leaves hours and minutes.
        EXPECT_EQ(r[0], my["date"] + " " + std::min(my["first"], hs["first"]).substr(0, 5));
        EXPECT_EQ(r[14], "file name");
        EXPECT_EQ(r[1], hs["call"]);
        EXPECT_EQ((cells{r[9], r[10], r[3], r[4], r[5], r[6], r[7], r[8], r[11], r[12]}),
                  (cells{my["reports"], hs["reports"], my["snr_mean"], hs["snr_mean"],
                         my["tput_mean"], hs["tput_mean"], my["ecc_mean"], hs["ecc_mean"],
                         my["ecc_exceeded"], hs["ecc_exceeded"]}));
        EXPECT_EQ(r[15], "ok");
        EXPECT_NE(index.find("<a href=\"" + pages[i] + "\">"), std::string::npos);
        // The page is the one --html writes of the log, with the site's links and its date.
        scratch_dir single;
        // The log is stored as LOG in a folder of its own, so its page knows neither the site nor
        // a date from the file name.
        write_file(single.at("LOG"), f.bytes[csv_args[i + 1]]);
        ASSERT_EQ(run_linkstat(single, "", {"--html", "LOG"}).status, 0);
        std::string page = read_file(f.dir.at("site/" + pages[i]));
        std::string date = my["date"];
        // These checks come before the site's additions are stripped. Removing text that is not
        // there changes nothing, so without them a page lacking its date or its link to the index
        // could still equal the single run's page.
        EXPECT_NE(page.find("<title>linkstat: " + date + " "), std::string::npos);
        EXPECT_NE(page.find("</h1>\n<dl class=\"header\">\n<dt>Date</dt><dd>" + date + "</dd>"),
                  std::string::npos);
        EXPECT_NE(page.find("<a id=\"to-index\" href=\"index.html\">"), std::string::npos);
        // The links go first, matched lazily up to the first closing tag, and then the date in
        // each of its three places. After the log's name is turned into LOG, what is left has to
        // be the single run's page.
        page = std::regex_replace(page, std::regex("<nav class=\"site\"[\\s\\S]*?</nav>\n"), "");
        page = replace_all(page, "<dt>Date</dt><dd>" + date + "</dd>\n", "");
        page = replace_all(page, ", " + date + "</h1>", "</h1>");
        page = replace_all(page, "<title>linkstat: " + date + " ", "<title>linkstat: ");
        EXPECT_EQ(undated(replace_all(page, csv_args[i + 1], "LOG")),
                  undated(read_file(single.at("LOG.html"))));
    }

    // A far station's numbers are those of one log of all its sessions, one after another.
    std::vector<cells> stations = index_rows(index, "stations");
    ASSERT_EQ(stations.size(), 2u);
    // W1XYZ is expected in the first row and K9ZZZ in the second, so this list follows the order
    // of the index's rows, not the alphabet.
    const std::vector<std::vector<std::string>> sessions_of = {
        {"a_2026-12-01.log", "b_2026-12-02.log"}, {"c_2026-12-04.log", "other/a_2026-12-01.log"}};
    for (std::size_t s = 0; s < 2; ++s) {
        const cells& station = stations[s];
        SCOPED_TRACE(station[0]);
        // Pooling weighs each report alike, which averaging the sessions' means would not do: a
        // mean of 10 over 100 reports and one of 20 over 300 pool to 17.5, not 15. Joining the
        // logs lets the table compute the pooled mean and deviation itself.
        std::string joined;
        for (const std::string& name : sessions_of[s])
            joined += f.bytes[name];
        write_file(f.dir.at("joined.log"), joined);
        std::vector<row> whole = table_rows(run_linkstat(f.dir, "", {"--csv", "joined.log"}).out);
        ASSERT_EQ(whole.size(), 2u);
        EXPECT_EQ(station[0], whole[1]["call"]);
        EXPECT_EQ(station[1], "2");
        EXPECT_EQ(station[2], whole[0]["reports"]);
        EXPECT_EQ(station[3], whole[1]["reports"]);
        // Each of the seven quantities takes four cells from cell 5 on: MY mean, MY deviation, HS
        // mean, HS deviation. The HS mean of quantity 2 is thus cell 5 + 8 + 2 + 0 = 15, and the
        // last cell read is 32.
        for (int q = 0; q < 7; ++q)
            for (int end = 0; end < 2; ++end)
                for (int sd = 0; sd < 2; ++sd)
                    EXPECT_EQ(station[5 + 4 * q + 2 * end + sd],
                              whole[end][quantity_columns[q] + (sd ? "_sd" : "_mean")])
                        << q << " " << end << " " << sd;
    }
}

// The mean of integers, to two decimals, rounded half away from zero.
std::string two_decimals(long long sum, long long n) {
    // Integer arithmetic keeps exact halves exact: a sum of -7 over 8 is -0.875, and (1400 + 8) /
    // 16 = 88 gives "-0.88". `n` must be above zero, which the caller sees to.
    long long scaled = (std::llabs(sum) * 200 + n) / (2 * n);
    char text[32];
    // The sign is written only if something is left after rounding: -1 over 400 scales to 0 and
    // reads "0.00", not "-0.00".
    std::snprintf(text, sizeof text, "%s%lld.%02lld", sum < 0 && scaled > 0 ? "-" : "",
                  scaled / 100, scaled % 100);
    return text;
}

TEST(Site, EachHourCellPoolsTheReportsOfThatHour) {
    site_fixture f;
    // The status is not checked here, since the fixture's missing log makes it 1 in any case.
    f.site();
    std::string index = read_file(f.dir.at("site/index.html"));
    // Hours as logged, from the log lines themselves.
    struct sums {
        // The zeros matter: the map creates all 24 hours at once, and an hour that no report falls
        // in must keep n at 0.
        long long n = 0, snr = 0, tput = 0, xx = 0;
    };
    std::map<std::string, std::map<std::string, sums[24]>> by_station;  // far call, end
    std::map<std::string, std::vector<std::string>> logs_of = {
        {"W1XYZ", {"a_2026-12-01.log", "b_2026-12-02.log"}},
        {"K9ZZZ", {"c_2026-12-04.log", "other/a_2026-12-01.log"}}};
    for (const auto& [far, logs] : logs_of) {
        for (const std::string& name : logs) {
            std::istringstream lines(f.bytes[name]);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::vector<std::string> w;
                for (std::string word; words >> word;)
                    w.push_back(word);
                // Only a line of ten words whose first has six characters, the time as HHMMSS,
                // counts as a report. Other lines are skipped before std::stoi, which throws on a
                // word that is no number. Splitting on whitespace also drops a carriage return at
                // the line's end.
                if (w.size() != 10 || w[0].size() != 6) continue;
                // The first two digits of the time choose the hour, so "134640" counts under 13.
                // Both sessions of a station add to the same 24 sums, whatever their dates.
                sums& s =
                    by_station[far][w[1] == "DL1ABC" ? "MY" : "HS"][std::stoi(w[0].substr(0, 2))];
                ++s.n;
                s.snr += std::stoi(w[5]);
                s.tput += std::stoi(w[4]);
                s.xx += w[8] == "XX";
            }
        }
    }
    for (const auto& [far, ends] : by_station) {
        SCOPED_TRACE(far);
        std::size_t at = index.find("<h3 class=\"call\">" + far + "</h3>");
        ASSERT_NE(at, std::string::npos);
        // Both stations' grids use the same row labels, so the search is confined to the table
        // that follows this station's heading.
        std::string grid = index.substr(at, index.find("</table>", at) - at);
        for (const char* end : {"MY", "HS"}) {
            const sums* hours = ends.at(end);
            std::string snr = "SNR (dB) " + std::string(end),
                        tput = "Throughput (cps) " + std::string(end),
                        xx = "XX (%) " + std::string(end);
            for (const auto& [label, cell] :
                 std::vector<std::pair<std::string, std::function<std::string(const sums&)>>>{
                     {snr, [](const sums& s) { return two_decimals(s.snr, s.n); }},
                     {tput, [](const sums& s) { return two_decimals(s.tput, s.n); }},
                     {xx, [](const sums& s) {
                          // A whole percentage, halves rounded up: 1 of 8 is 12.5, and (200 + 8) /
                          // 16 gives 13.
                          return std::to_string((200 * s.xx + s.n) / (2 * s.n));
                      }}}) {
                std::smatch m;
                // The parentheses and the percent sign of a label are escaped, so "SNR (dB) MY" is
                // searched for as "SNR \(dB\) MY". Unescaped, the parentheses would form a group:
                // the label would not match, and group 1 would no longer be the row's cells.
                ASSERT_TRUE(std::regex_search(
                    grid, m,
                    std::regex("<th scope=\"row\">" +
                               std::regex_replace(label, std::regex("[()%]"), "\\$&") +
                               "([\\s\\S]*?)</tr>")))
                    << label;
                std::string row_text = m[1];
                std::vector<std::string> shown, counts;
                std::regex td("<td data-n=\"([0-9]+)\">([^<]*)");
                for (std::sregex_iterator c(row_text.begin(), row_text.end(), td), e; c != e; ++c) {
                    counts.push_back((*c)[1]);
                    shown.push_back((*c)[2]);
                }
                // Counts and texts are pushed in pairs, so one size check covers both lists before
                // they are indexed by hour.
                ASSERT_EQ(shown.size(), 24u) << label;
                for (int h = 0; h < 24; ++h) {
                    EXPECT_EQ(counts[h], std::to_string(hours[h].n)) << label << " " << h;
                    // An hour without reports must show an empty cell with a count of 0. The test
                    // on n also keeps the formatters from dividing by zero.
                    EXPECT_EQ(shown[h], hours[h].n ? cell(hours[h]) : "") << label << " " << h;
                }
            }
        }
    }
}

TEST(Site, ARerunGivesTheSameBytesAndAFailedRunLeavesTheEarlierSite) {
    site_fixture f;
    fs::create_directory(f.dir.at("site"));
    // A file that is not the site's own has to survive all three runs, and it is counted in the
    // comparisons below.
    write_file(f.dir.at("site/notes.txt"), "mine");
    run_result first = f.site();
    std::map<std::string, std::string> before = files_in(f.dir.at("site"));
    EXPECT_EQ(before.size(), 6u) << "four pages, the index and the notes";
    EXPECT_EQ(before["notes.txt"], "mine");
    // One job instead of the default must not change a byte of the site, nor the status.
    run_result again = f.site({"-j", "1"});
    EXPECT_EQ(again.status, first.status);
    std::map<std::string, std::string> after = files_in(f.dir.at("site"));
    ASSERT_EQ(after.size(), before.size());
    for (auto& [name, bytes] : after) {
        SCOPED_TRACE(name);
        // The run's date, on the index and on each page.
        std::regex date("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
        // The dates are masked on both sides because the runs may fall in different seconds. A
        // file new in the second run would be compared with an empty string and fail.
        EXPECT_EQ(std::regex_replace(bytes, date, "D"),
                  std::regex_replace(before[name], date, "D"));
    }
    // Writes that fail (a file size limit of 16 KiB) replace no page and no index.
    write_file(f.dir.at("limit.sh"), "#!/bin/sh\nulimit -f 32\nexec \"$@\"\n");
    fs::permissions(f.dir.at("limit.sh"), fs::perms::owner_all);
    // The script sets the limit and then replaces itself with the command it was given, so the
    // limit holds for linkstat's own writes.
    run_result failed =
        run_linkstat(f.dir, "", {"--site", "site", "a_2026-12-01.log", "c_2026-12-04.log"},
                     f.dir.at("limit.sh").string());
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("Cannot write site/"), std::string::npos) << failed.err;
    // No date is masked this time: a page written anew would differ in its run date, and a partial
    // file left behind would add an entry.
    EXPECT_EQ(files_in(f.dir.at("site")), after);
}

TEST(Site, APageNameIsALinkThatNoNameCanTurnIntoAnotherAddress) {
    scratch_dir dir;
    const std::string log = small_log(40, 0);
    struct test_case {
        std::string name, page, href;
    };
    // On disk the page keeps the log's name as it is; only the link is percent-encoded. Left bare,
    // '#' would start a fragment, '?' a query, "javascript:" a scheme, and a double quote would
    // end the attribute. The percent sign is encoded as well, so "100%" is not read as the start
    // of an escape.
    const std::vector<test_case> cases = {
        {"a #1?.log", "a #1?.log.html", "a%20%231%3F.log.html"},
        {"javascript:alert(1)", "javascript:alert(1).html", "javascript%3Aalert%281%29.html"},
        {"100%.log", "100%.log.html", "100%25.log.html"},
        {"\"><b>.log", "\"><b>.log.html", "%22%3E%3Cb%3E.log.html"},
    };
    std::vector<std::string> args = {"--site", "site"};
    for (const test_case& c : cases) {
        write_file(dir.at(c.name), log + c.name);  // bytes of their own: none is passed over
        args.push_back(c.name);
    }
    run_result run = run_linkstat(dir, "", args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string index = read_file(dir.at("site/index.html"));
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fs::exists(dir.at("site/" + c.page)));
        EXPECT_NE(index.find("<a href=\"" + c.href + "\">"), std::string::npos);
    }
}

// A numbered page's name may be another log's own ("x-2.html" for the second "x" and for "x-2"),
// and names that differ only in letter case are one file where the folder ignores case: each
// log still gets a page of its own, and the index links each to its own page.
TEST(Site, EveryLogGetsAPageOfItsOwnWhateverTheNamesAround) {
    // `pages` runs parallel to `logs`, in the order of the command line, and that order decides
    // who gets the plain name.
    struct test_case {
        std::vector<std::string> logs, pages;
    };
    // A taken name is tried again with -2, -3 and so on. In the first case b/x finds x.html taken
    // and gets x-2.html, so the log x-2 must move on to x-2-2.html. In the second, x-2.html is
    // already gone and b/x ends at x-3.html. Comparison ignores case but the log's spelling is
    // kept: INDEX finds index.html reserved and index-2.html taken, hence INDEX-3.html.
    const std::vector<test_case> cases = {
        {{"a/x", "b/x", "x-2"}, {"x.html", "x-2.html", "x-2-2.html"}},
        {{"x-2", "a/x", "b/x"}, {"x-2.html", "x.html", "x-3.html"}},
        {{"LOG", "log"}, {"LOG.html", "log-2.html"}},
        // The index's own name is never a session's, in any letter case.
        {{"index", "INDEX", "Index.html"}, {"index-2.html", "INDEX-3.html", "Index.html.html"}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.logs.front() + " first");
        scratch_dir dir;
        std::vector<std::string> args = {"--site", "site"};
        for (const std::string& name : c.logs) {
            fs::create_directories(dir.at(name).parent_path());
            write_file(dir.at(name), small_log(40, 0) + name);  // none is passed over
            args.push_back(name);
        }
        run_result run = run_linkstat(dir, "", args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string index = read_file(dir.at("site/index.html"));
        for (std::size_t i = 0; i < c.logs.size(); ++i) {
            SCOPED_TRACE(c.logs[i]);
            EXPECT_NE(read_file(dir.at("site/" + c.pages[i])).find(c.logs[i]), std::string::npos);
            EXPECT_NE(index.find("<a href=\"" + c.pages[i] + "\">"), std::string::npos);
        }
    }
}

// Own names as long as a folder allows: a page name that would pass 255 bytes is cut and
// marked with a digest of the whole name, so two names that differ only at their end keep two
// pages; the index's rows keep the whole names.
TEST(Site, NamesAsLongAsAFolderAllowsEachKeepAPageOfTheirOwn) {
    // With ".html" added these become 255, 256 and 260 bytes: the longest that still fits, the
    // first that does not, and the page of a log whose own name is already at the limit.
    for (std::size_t length : {250u, 251u, 255u}) {
        SCOPED_TRACE(length);
        scratch_dir dir;
        std::vector<std::string> args = {"--site", "site"};
        std::vector<std::string> logs;
        for (char last : {'a', 'b'}) {
            // The two names differ in their last byte alone, the part that a plain cut would lose.
            std::string name = std::string(length - 1, 'n') + last;
            write_file(dir.at(name), small_log(40, 0) + name);
            logs.push_back(name);
            args.push_back(name);
        }
        run_result run = run_linkstat(dir, "", args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string index = read_file(dir.at("site/index.html"));
        std::set<std::string> pages;
        for (std::size_t at = 0; (at = index.find("<a href=\"", at)) != std::string::npos;) {
            // Nine is the length of the text searched for, so `at` lands on the address and the
            // next search starts beyond this match. Links that do not begin with 'n' are not log
            // pages, and the set counts a page linked twice once.
            at += 9;
            std::string page = index.substr(at, index.find('"', at) - at);
            if (page.rfind("n", 0) == 0) pages.insert(page);
        }
        ASSERT_EQ(pages.size(), 2u) << index;
        for (const std::string& page : pages) {
            EXPECT_LE(page.size(), 255u);
            std::string bytes = read_file(dir.at("site/" + page));
            // The title names the page's own log; its links name the sessions around it.
            int found = 0;
            for (const std::string& log : logs)
                found += bytes.find(" " + log + "</title>") != std::string::npos;
            EXPECT_EQ(found, 1) << page;
        }
        for (const std::string& log : logs)
            EXPECT_NE(index.find(">" + log + "<"), std::string::npos) << "a row lost its name";
    }
}

// No log is ever an output, in any mode: a page or the index that is a log (by name or through
// a link), and the single run's summary or page that is its log, are refused before anything
// is written, every log as it was.
TEST(Site, ALogThatWouldBeAnOutputIsRefusedAndNothingIsTouched) {
    struct test_case {
        const char* what;
        std::vector<std::string> logs;
        // `to` is stored in the link as given and is read from the link's own folder, which is why
        // S/a.log.html points to ../logs/a.log.
        std::vector<std::pair<std::string, std::string>> links;  // at, to
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<test_case> cases = {
        {"a log named as another log's page",
         {"night.log", "night.log.html"},
         {},
         {"--site", ".", "night.log", "night.log.html"},
         "Input file night.log.html is also output file ./night.log.html.\n"},
        {"a log named as the index",
         {"index.html"},
         {},
         {"--site", ".", "index.html"},
         "Input file index.html is also output file ./index.html.\n"},
        {"a page that is a link to a log",
         {"logs/a.log"},
         {{"S/a.log.html", "../logs/a.log"}},
         {"--site", "S", "logs/a.log"},
         "Input file logs/a.log is also output file S/a.log.html.\n"},
        {"the single run's summary that is a link to its log",
         {"LINK0911.TXT"},
         {{"LINK0911.sum", "LINK0911.TXT"}},
         {"LINK0911.TXT"},
         "Input file LINK0911.TXT is also output file LINK0911.sum.\n"},
        {"the single run's page that is a link to its log",
         {"LINK0911.TXT"},
         {{"LINK0911.html", "LINK0911.TXT"}},
         {"--html", "LINK0911.TXT"},
         "Input file LINK0911.TXT is also output file LINK0911.html.\n"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        for (const std::string& log : c.logs) {
            fs::create_directories(dir.at(log).parent_path());
            write_file(dir.at(log), small_log(40, 0) + log);
        }
        for (const auto& [at, to] : c.links) {
            fs::create_directories(dir.at(at).parent_path());
            fs::create_symlink(to, dir.at(at));
        }
        // Folders are recorded too, with empty contents, so even a newly made folder shows as a
        // difference. A link to a log counts as a regular file here and is recorded with the log's
        // bytes.
        std::map<std::string, std::string> before;
        for (auto& entry : fs::recursive_directory_iterator(dir.run()))
            before[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path()) : "";
        run_result run = run_linkstat(dir, "", c.args);
        EXPECT_EQ(run.status, 1);
        // Both streams are joined, so the message must be the only thing printed on either.
        EXPECT_EQ(run.out + run.err, c.message);
        std::map<std::string, std::string> after;
        for (auto& entry : fs::recursive_directory_iterator(dir.run()))
            after[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path()) : "";
        EXPECT_EQ(after, before) << "a file was touched";
    }
}

TEST(Site, MyPeriodAndTheDateRuleHoldAsInTheTable) {
    site_fixture f;
    touch(f.dir.at("copy.log"), "2026-12-03 12:00:00");
    // Without missing.log, and with no log given twice, this run can end with status 0.
    f.args = {"a_2026-12-01.log", "b_2026-12-02.log", "c_2026-12-04.log", "copy.log"};
    f.bytes["copy.log"] += "\r\n";  // no longer the same bytes as b
    write_file(f.dir.at("copy.log"), f.bytes["copy.log"]);
    // Writing the file set its modification time to now, so the time has to be set after the last
    // write. copy.log has no date in its name, and this time is what puts it on 3 December.
    touch(f.dir.at("copy.log"), "2026-12-03 12:00:00");
    time_zone zone("UTC0");
    // Both ends of the period count as inside it: b of the 2nd and copy.log of the 3rd stay, while
    // a of the 1st and c of the 4th fall out.
    run_result run = f.site({"--since", "2026-12-02", "--until", "2026-12-03", "--my", "W1XYZ"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string index = read_file(f.dir.at("site/index.html"));
    std::vector<cells> rows = index_rows(index, "sessions");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].substr(0, 10), "2026-12-03");
    EXPECT_EQ(rows[1][0].substr(0, 10), "2026-12-02");
    EXPECT_EQ(rows[0][14], "modification time");
    // With --my, the far end of each session is the other call.
    EXPECT_EQ(rows[1][1], "DL1ABC");
    EXPECT_NE(index.find("<h1>CLOVER link sessions of W1XYZ</h1>"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.dir.at("site/a_2026-12-01.log.html"))) << "outside the period";
    EXPECT_TRUE(fs::exists(f.dir.at("site/copy.log.html")));
}

}  // namespace
}  // namespace linkstat_test
