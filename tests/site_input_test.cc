// A station's real folder as the site and the table take it: a folder given as input, the
// outputs of earlier runs in it passed over, an empty log listed apart, one copy kept of logs of
// the same bytes, the line a site ends with; the answer line held to one computed here from the
// table; and the stations that a stray line cannot decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run_helpers.h"
#include "table_rows.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

const std::string banner = "Session log DL1ABC 2026-10-05 on 7.0455 MHz USB\r\n";

// A folder as a station keeps it: four sessions of two far stations, a copy of one under a name
// without a date, an empty log, a log that a banner line opens, and the outputs of a single run
// with its page.
struct station_folder {
    scratch_dir dir;

    station_folder() {
        fs::create_directories(dir.at("arch"));
        write_file(dir.at("arch/station_2026-10-01.log"), small_log(400, 8 * 3600));
        write_file(dir.at("arch/station_2026-10-02.log"), small_log(300, 9 * 3600 + 1));
        write_file(dir.at("arch/station_2026-10-03.log"),
                   replace_all(small_log(500, 10 * 3600), "W1XYZ ", "K9ZZZ "));
        write_file(dir.at("arch/station_2026-10-04.log"),
                   replace_all(small_log(200, 11 * 3600 + 1), "W1XYZ ", "K9ZZZ "));
        write_file(dir.at("arch/copy_of_1002.log"),
                   read_file(dir.at("arch/station_2026-10-02.log")));
        write_file(dir.at("arch/empty.log"), "");
        write_file(dir.at("arch/banner_2026-10-05.log"), banner + small_log(100, 12 * 3600));
        scratch_dir single;
        write_file(single.at("station_2026-10-01.log"),
                   read_file(dir.at("arch/station_2026-10-01.log")));
        EXPECT_EQ(run_linkstat(single, "", {"--html", "station_2026-10-01.log"}).status, 0);
        for (const auto& entry : fs::directory_iterator(single.run()))
            if (entry.path().filename() != "station_2026-10-01.log")
                fs::copy_file(entry.path(), dir.at("arch") / entry.path().filename());
    }
};

TEST(StationFolder, ASiteOfTheFolderCountsWhatItWroteAndWhatItPassedOver) {
    station_folder f;
    // An output given by name is passed over too: the earlier run's summary, once more.
    run_result run =
        run_linkstat(f.dir, "", {"--site", "site", "arch", "arch/station_2026-10-01.sum"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --my the banner's second word is the MY call, as the single run has it.
    EXPECT_EQ(run.err,
              "linkstat: arch/banner_2026-10-05.log: 1 line taken as a report does not read as "
              "one (line 1: \"Session log DL1ABC ...\")\n"
              "linkstat: wrote site/index.html: 5 sessions, 3 far stations; passed over: 1 "
              "duplicate, 12 outputs of linkstat; 1 without reports; 1 with not enough data\n");
    std::string index = read_file(f.dir.at("site/index.html"));
    // The copy named by no date is the one passed over, though it comes first.
    EXPECT_NE(index.find("Passed over, the same bytes as the log kept: <span class=\"log\">"
                         "arch/copy_of_1002.log</span> (as <span class=\"log\">"
                         "arch/station_2026-10-02.log</span>)."),
              std::string::npos);
    EXPECT_NE(index.find("No reports: <span class=\"log\">arch/empty.log</span>."),
              std::string::npos);
    EXPECT_NE(
        index.find("<p class=\"note\" id=\"own-outputs\">Passed over: 12 outputs of linkstat.</p>"),
        std::string::npos);
    // The far stations are the logs' own, none from an output's first words.
    std::set<std::string> far;
    std::regex station("<tr data-station=\"([^\"]*)\">");
    for (std::sregex_iterator m(index.begin(), index.end(), station), end; m != end; ++m)
        far.insert((*m)[1]);
    EXPECT_EQ(far, (std::set<std::string>{"DL1ABC", "K9ZZZ", "W1XYZ"}));
    std::size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(f.dir.at("site")))
        pages += entry.path().extension() == ".html" && entry.path().filename() != "index.html";
    EXPECT_EQ(pages, 5u);
    EXPECT_TRUE(fs::exists(f.dir.at("site/station_2026-10-02.log.html")));
    EXPECT_FALSE(fs::exists(f.dir.at("site/copy_of_1002.log.html")));

    // The table takes the folder alike: no rows for the outputs, the copy a duplicate.
    run_result table = run_linkstat(f.dir, "", {"--csv", "arch"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<table_row> rows = table_rows(table.out);
    std::vector<std::string> logs, statuses;
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        logs.push_back(rows[i]["log"]);
        statuses.push_back(rows[i]["status"]);
    }
    EXPECT_EQ(logs, (std::vector<std::string>{
                        "arch/banner_2026-10-05.log", "arch/copy_of_1002.log", "arch/empty.log",
                        "arch/station_2026-10-01.log", "arch/station_2026-10-02.log",
                        "arch/station_2026-10-03.log", "arch/station_2026-10-04.log"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"not enough data", "duplicate", "not enough data",
                                                  "ok", "ok", "ok", "ok"}));
    EXPECT_EQ(rows[2]["reports"], "");
    EXPECT_EQ(rows[2]["tput_mean"], "");
}

// A site kept in the folder of its logs and run again over that folder: its earlier pages and
// index are linkstat's own outputs, no logs, so they are passed over and replaced, while the
// logs stay as they were.
TEST(StationFolder, ASiteInItsLogsFolderReplacesItsOwnPagesOnTheNextRun) {
    station_folder f;
    std::map<std::string, std::string> logs;
    for (const auto& entry : fs::directory_iterator(f.dir.at("arch")))
        if (entry.path().extension() == ".log")
            logs[entry.path().string()] = read_file(entry.path());
    ASSERT_EQ(run_linkstat(f.dir, "", {"--site", "arch", "arch"}).status, 0);
    const std::string marker = "<!-- the earlier run's -->";
    for (const char* page : {"arch/index.html", "arch/station_2026-10-02.log.html"})
        write_file(f.dir.at(page), read_file(f.dir.at(page)) + marker);
    run_result again = run_linkstat(f.dir, "", {"--site", "arch", "arch"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("linkstat: wrote arch/index.html: 5 sessions"), std::string::npos)
        << again.err;
    for (const char* page : {"arch/index.html", "arch/station_2026-10-02.log.html"})
        EXPECT_EQ(read_file(f.dir.at(page)).find(marker), std::string::npos) << page;
    for (const auto& [name, bytes] : logs)
        EXPECT_EQ(read_file(name), bytes) << name;
}

TEST(StationFolder, ADirThatIsAFileNamesItsIndex) {
    scratch_dir dir;
    write_file(dir.at("a.log"), small_log(40, 0));
    write_file(dir.at("b.log"), small_log(40, 1));
    run_result run = run_linkstat(dir, "", {"--site", "a.log", "b.log"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Cannot write a.log/index.html\nlinkstat: a.log/index.html: Not a directory\n");
}

TEST(StationFolder, MyCallInAnyCaseAndABannerDecideNothing) {
    scratch_dir dir;
    write_file(dir.at("plain_2026-10-01.log"), small_log(100, 3600));
    write_file(dir.at("banner_2026-10-02.log"), banner + small_log(100, 7200));
    write_file(dir.at("absent_2026-10-03.log"), replace_all(small_log(100, 0), "DL1ABC", "N0CALL"));
    for (const char* my : {"dl1abc", "DL1ABC"}) {
        SCOPED_TRACE(my);
        run_result run = run_linkstat(dir, "",
                                      {"--csv", "--my", my, "plain_2026-10-01.log",
                                       "banner_2026-10-02.log", "absent_2026-10-03.log"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<table_row> rows = table_rows(run.out);
        ASSERT_EQ(rows.size(), 6u);
        // The log's own spelling, and the far end from the first line that reads as a report.
        for (int log = 0; log < 2; ++log) {
            EXPECT_EQ(rows[2 * log]["call"], "DL1ABC");
            EXPECT_EQ(rows[2 * log + 1]["call"], "W1XYZ");
            EXPECT_EQ(rows[2 * log]["status"], "ok");
        }
        EXPECT_EQ(rows[4]["status"], "my call absent");
        EXPECT_EQ(rows[4]["reports"], "0");
        EXPECT_EQ(run.err,
                  "linkstat: banner_2026-10-02.log: 1 line taken as a report does not read as one "
                  "(line 1: \"Session log DL1ABC ...\")\n");
    }
    // Without --my the banner's words are the stations, as ever.
    run_result plain = run_linkstat(dir, "", {"--csv", "banner_2026-10-02.log"});
    EXPECT_EQ(table_rows(plain.out)[0]["call"], "log");

    run_result site = run_linkstat(dir, "",
                                   {"--site", "site", "--my", "dl1abc", "plain_2026-10-01.log",
                                    "banner_2026-10-02.log", "absent_2026-10-03.log"});
    ASSERT_EQ(site.status, 0) << site.err;
    std::string index = read_file(dir.at("site/index.html"));
    EXPECT_NE(index.find("<h1>CLOVER link sessions of DL1ABC</h1>"), std::string::npos);
    EXPECT_NE(index.find("My call absent: <span class=\"log\">absent_2026-10-03.log</span>."),
              std::string::npos);
    EXPECT_NE(
        site.err.find(
            "linkstat: wrote site/index.html: 2 sessions, 1 far station; 1 without my call\n"),
        std::string::npos)
        << site.err;

    // The single run says the doubt on standard error alone: the console and the files are
    // those of the log without its doubtful line's warning.
    scratch_dir single;
    write_file(single.at("LOG"), banner + small_log(100, 7200));
    run_result one = run_linkstat(single, "", {"LOG"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err,
              "linkstat: LOG: 1 line taken as a report does not read as one (line 1: "
              "\"Session log DL1ABC ...\")\n");
    EXPECT_EQ(one.out.find("linkstat:"), std::string::npos);

    // A hostile banner steers no terminal: its escapes, C1 controls and stray bytes are '?'.
    struct steering {
        const char* word;
        const char* shown;
    } steerings[] = {{"\x1b[31mred", "?[31mred"},
                     {"\xc2\x9b"
                      "2J",
                      "?2J"},
                     {"\x9b"
                      "2J\xff",
                      "?2J?"},
                     {"DL\xc3\xa9", "DL\xc3\xa9"}};
    for (const steering& s : steerings) {
        write_file(single.at("LOG"), std::string("Session ") + s.word +
                                         " DL1ABC 2026-10-05 on 7.0455 MHz USB\n" +
                                         small_log(100, 7200));
        run_result hostile = run_linkstat(single, "", {"LOG"});
        EXPECT_EQ(hostile.status, 0);
        EXPECT_EQ(hostile.err, std::string("linkstat: LOG: 1 line taken as a report does not "
                                           "read as one (line 1: \"Session ") +
                                   s.shown + " DL1ABC ...\")\n")
            << s.word;
    }
}

// ---- The answer line, computed again here from the table ----

// The p-quantile, interpolated between the two nearest ranks.
double quantile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    double at = p * static_cast<double>(values.size() - 1);
    std::size_t low = static_cast<std::size_t>(std::floor(at));
    if (low + 1 >= values.size()) return values.back();
    return values[low] + (values[low + 1] - values[low]) * (at - static_cast<double>(low));
}

struct table_session {
    long long start;  // seconds from 1970
    int hour;
    double tput, snr;  // the MY end's means
};

long long days_of(const std::string& date) {
    std::chrono::year_month_day day{std::chrono::year(std::stoi(date.substr(0, 4))),
                                    std::chrono::month(std::stoi(date.substr(5, 2))),
                                    std::chrono::day(std::stoi(date.substr(8, 2)))};
    return std::chrono::sys_days(day).time_since_epoch().count();
}

long long seconds_of(const std::string& clock) {
    return std::stoll(clock.substr(0, 2)) * 3600 + std::stoll(clock.substr(3, 2)) * 60 +
           std::stoll(clock.substr(6, 2));
}

std::string signed_number(double value) {
    long long n = std::llround(value);
    return (n > 0 ? "+" : "") + std::to_string(n);
}

std::string two_digits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string answer_of(const std::string& call, const std::vector<table_session>& all,
                      long long last) {
    std::map<int, std::vector<double>> by_hour;
    for (const table_session& s : all)
        by_hour[s.hour].push_back(s.tput);
    int best = -1;
    std::map<int, double> median;
    for (const auto& [hour, values] : by_hour) {
        median[hour] = quantile(values, 0.5);
        if (best < 0 || median[hour] > median[best]) best = hour;
    }
    int first = best, end = best;
    while (median.contains(first - 1) && median[first - 1] >= 0.9 * median[best])
        --first;
    while (median.contains(end + 1) && median[end + 1] >= 0.9 * median[best])
        ++end;
    std::vector<double> tputs, snrs;
    for (const table_session& s : all)
        if (s.hour >= first && s.hour <= end) {
            tputs.push_back(s.tput);
            snrs.push_back(s.snr);
        }
    std::string line = call + ": best " + two_digits(first) + "-" + two_digits(end + 1) + " UTC, " +
                       std::to_string(std::llround(quantile(tputs, 0.5))) + " cps and " +
                       std::to_string(std::llround(quantile(snrs, 0.5))) + " dB median, " +
                       std::to_string(all.size()) + " sessions";
    std::vector<table_session> recent, before;
    for (const table_session& s : all) {
        if (s.start > last - 30 * 86400)
            recent.push_back(s);
        else if (s.start > last - 60 * 86400)
            before.push_back(s);
    }
    if (recent.size() < 5 || before.size() < 5) return line;
    line += "; last 30 days against the 30 before: ";
    auto change = [&](double table_session::*value, const char* what, const char* unit) {
        std::vector<double> old_values, new_values;
        for (const table_session& s : before)
            old_values.push_back(s.*value);
        for (const table_session& s : recent)
            new_values.push_back(s.*value);
        double newer = quantile(new_values, 0.5);
        bool outside = newer < quantile(old_values, 0.25) || newer > quantile(old_values, 0.75);
        line += what + signed_number(newer - quantile(old_values, 0.5)) + unit +
                (outside ? " (outside the sessions' spread)" : " (within it)");
    };
    change(&table_session::tput, "throughput ", " cps");
    change(&table_session::snr, ", SNR ", " dB");
    return line;
}

// A session of `count` reports of each end from `start` (seconds of the day), every two
// seconds, whose throughput and SNR lie around `tput` and `snr`.
std::string session_log(const std::string& far, int start, int tput, int snr, int count) {
    std::string log = "# a session\r\n";
    for (int n = 0; n < 2 * count; ++n) {
        int t = start + n;
        char line[96];
        std::snprintf(line, sizeof line,
                      "%02d%02d%02d  %-6s  QPSM   1  %3d  %2d   2   6    0   44\r\n", t / 3600 % 24,
                      t / 60 % 60, t % 60, n % 2 ? far.c_str() : "DL1ABC", tput + n % 7 - 3,
                      snr + n % 5 - 2);
        log += line;
    }
    return log;
}

TEST(AnswerLine, IsTheOneTheTableGives) {
    scratch_dir dir;
    std::vector<std::string> args;
    // Seventy days, two far stations by turns, each session at its own hour.
    for (int d = 0; d < 70; ++d) {
        char name[40];
        std::snprintf(name, sizeof name, "s_2026-%02d-%02d.log",
                      d < 31   ? 10
                      : d < 61 ? 11
                               : 12,
                      d < 31   ? d + 1
                      : d < 61 ? d - 30
                               : d - 60);
        int hour = d / 2 * 5 % 24;
        // Better by day at some hours, and the last month better than the one before.
        int tput = 60 + d * 37 % 50 + (hour >= 7 && hour < 13 ? 40 : 0) + (d >= 40 ? 15 : 0);
        write_file(dir.at(name), session_log(d % 2 ? "K9ZZZ" : "W1XYZ", hour * 3600 + d * 37, tput,
                                             10 + d * 13 % 15, 20 + d % 7));
        args.push_back(name);
    }
    std::vector<std::string> csv = {"--csv"};
    csv.insert(csv.end(), args.begin(), args.end());
    std::vector<table_row> rows = table_rows(run_linkstat(dir, "", csv).out);
    ASSERT_EQ(rows.size(), 140u);
    std::map<std::string, std::vector<table_session>> of;
    long long last = 0;
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        const table_row& my = rows[i];
        const table_row& hs = rows[i + 1];
        long long first = std::min(seconds_of(my["first"]), seconds_of(hs["first"]));
        long long start = days_of(my["date"]) * 86400 + first;
        of[hs["call"]].push_back({start, static_cast<int>(first / 3600), std::stod(my["tput_mean"]),
                                  std::stod(my["snr_mean"])});
        last = std::max(last, start);
    }
    std::vector<std::string> site = {"--site", "site"};
    site.insert(site.end(), args.begin(), args.end());
    ASSERT_EQ(run_linkstat(dir, "", site).status, 0);
    std::string index = read_file(dir.at("site/index.html"));
    for (const auto& [call, sessions] : of) {
        SCOPED_TRACE(call);
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(index, m, std::regex("<li data-station=\"" + call + "\">(.*)</li>")));
        std::string shown = std::regex_replace(m[1].str(), std::regex("<[^>]*>"), "");
        EXPECT_EQ(shown, answer_of(call, sessions, last));
        EXPECT_NE(shown.find("; last 30 days"), std::string::npos);
    }
}

}  // namespace
}  // namespace linkstat_test
