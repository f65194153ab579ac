// The command line, read by hand through one table of options: each row names an option, says
// whether it takes an argument, what it sets, and its line in the usage.
#include "app/command_line.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "app/csv_run.h"
#include "app/failure_messages.h"
#include "app/follow_run.h"
#include "app/run.h"
#include "app/site_run.h"
#include "input/session_date.h"
#include "input/station_discovery.h"

namespace linkstat {
namespace {

constexpr int usage_status = 2;

struct option_row {
    char short_name;            // '\0' when there is none
    const char* long_name;      // without the leading "--"; null when there is none
    const char* argument_name;  // as the usage shows it; null for an option without argument
    // Sets the option's field, or null for one that only adds an output; argument is null
    // without argument_name.
    void (*apply)(options& o, const char* argument);
    const char* help;
    unsigned adds_output = 0;  // the optional_output bit that the option adds to the run
};

void ask_help(options& o, const char*) {
    o.action = command_action::help;
}

void ask_version(options& o, const char*) {
    o.action = command_action::version;
}

void fail(options& o, std::string reason) {
    o.action = command_action::usage_error;
    o.reason = std::move(reason);
}

// "WHAT, not 'ARGUMENT'", appended piece by piece: GCC 12 takes the sum of a long literal and a
// string for an overflow of the short-string buffer (-Wstringop-overflow) in the package build.
void refuse_argument(options& o, std::initializer_list<std::string_view> what,
                     const char* argument) {
    std::string reason;
    for (std::string_view part : what)
        reason.append(part);
    reason.append(", not '").append(argument).append("'");
    fail(o, std::move(reason));
}

void ask_csv(options& o, const char*) {
    o.csv = true;
}

// The table in another form: everything else of --csv holds for it; with --follow, the updates
// in that form instead (parse_command_line decides once every option is read).
void ask_json(options& o, const char*) {
    o.json = true;
}

void ask_follow(options& o, const char*) {
    o.follow = true;
}

// A decimal number of thousandths ("2", "0.2", "1.25"), at most three digits after the point;
// -1 when it is not one or passes `most`.
long long read_thousandths(const char* text, long long most) {
    long long value = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9' && value <= most; ++c)
        value = value * 10 + (*c - '0');
    if (c == text) return -1;
    value *= 1000;
    if (*c == '.') {
        ++c;
        long long scale = 100;
        const char* digits = c;
        for (; *c >= '0' && *c <= '9' && scale > 0; ++c, scale /= 10)
            value += (*c - '0') * scale;
        if (c == digits) return -1;
    }
    return *c == '\0' && value <= most ? value : -1;
}

constexpr long long least_every_ms = 200, most_every_ms = 60000;
constexpr long long most_idle_minutes = 100000;

void set_every(options& o, const char* argument) {
    long long ms = read_thousandths(argument, most_every_ms);
    if (ms < least_every_ms) {
        refuse_argument(o, {"the seconds of --every must be a number from 0.2 to 60"}, argument);
        return;
    }
    o.every_ms = static_cast<int>(ms);
    o.every_given = true;
}

void set_idle(options& o, const char* argument) {
    long long thousandths = read_thousandths(argument, most_idle_minutes * 1000);
    if (thousandths <= 0) {
        refuse_argument(o,
                        {"the minutes of --idle must be a number above 0 up to ",
                         std::to_string(most_idle_minutes)},
                        argument);
        return;
    }
    o.idle_ms = thousandths * 60;
    o.idle_given = true;
}

constexpr int most_jobs = 1024;
constexpr int most_wait_seconds = 86400;

// A count from `least` to `most`, in decimal digits alone, into `value`; false for anything else.
bool read_count(const char* argument, int least, int most, int& value) {
    int count = 0;
    const char* c = argument;
    for (; *c >= '0' && *c <= '9' && count <= most; ++c)
        count = count * 10 + (*c - '0');
    if (c == argument || *c != '\0' || count < least || count > most) return false;
    value = count;
    return true;
}

void set_jobs(options& o, const char* argument) {
    if (!read_count(argument, 1, most_jobs, o.jobs))
        refuse_argument(o, {"the job count must be a number from 1 to ", std::to_string(most_jobs)},
                        argument);
}

// Seconds from 0 to a day.
void set_wait(options& o, const char* argument) {
    if (!read_count(argument, 0, most_wait_seconds, o.wait_seconds))
        refuse_argument(
            o,
            {"the wait must be a number of seconds from 0 to ", std::to_string(most_wait_seconds)},
            argument);
}

void set_site(options& o, const char* argument) {
    if (*argument == '\0') {
        fail(o, "--site needs a folder");
        return;
    }
    o.site_dir = argument;
}

void set_my_call(options& o, const char* argument) {
    if (!valid_my_call(argument)) {
        refuse_argument(o, {"the call of --my must have 1 to 9 characters"}, argument);
        return;
    }
    o.my_call = argument;
}

// A period's end: a real date as YYYY-MM-DD.
void set_day(options& o, const char* argument, const char* name, bool& given, civil_day& day) {
    if (!read_date_argument(argument, day)) {
        refuse_argument(o, {"the date of --", name, " must be YYYY-MM-DD"}, argument);
        return;
    }
    given = true;
}

void set_since(options& o, const char* argument) {
    set_day(o, argument, "since", o.since_given, o.since);
}

void set_until(options& o, const char* argument) {
    set_day(o, argument, "until", o.until_given, o.until);
}

constexpr option_row option_table[] = {
    {'\0', "html", nullptr, nullptr, "also write BASE.html, the summary and charts in one page",
     page_output_bit},
    {'\0', "csv", nullptr, ask_csv, "write a table of every LOG on standard output, no file"},
    {'\0', "json", nullptr, ask_json,
     "write the rows of --csv, or the updates of --follow, as JSON Lines"},
    {'\0', "site", "DIR", set_site, "write DIR/index.html and a page per LOG, no other file"},
    {'\0', "my", "CALL", set_my_call, "CALL is the MY end; the HS end is the first other call"},
    {'\0', "since", "DATE", set_since,
     "--csv, --site: only sessions dated DATE (YYYY-MM-DD) or later"},
    {'\0', "until", "DATE", set_until, "--csv, --site: only sessions dated DATE or earlier"},
    {'f', "follow", nullptr, ask_follow,
     "watch LOG as it grows: the console and the page kept current,\n"
     "the outputs written when it ends (Ctrl-C), is cut or replaced"},
    {'\0', "every", "SECONDS", set_every, "--follow: look at LOG every SECONDS (0.2 to 60; 2)"},
    {'\0', "idle", "MINUTES", set_idle, "--follow: end once LOG has not grown for MINUTES"},
    {'j', "jobs", "N", set_jobs,
     "worker threads, 1 to 1024 (default: one per processor);\n"
     "one log is read by 64 at most (by default 8 at most)"},
    {'\0', "wait", "SECONDS", set_wait,
     "wait up to SECONDS (default 30; 0: not at all) for another run\n"
     "that holds an output's folder, then fail; any user who may read\n"
     "a folder can hold it"},
    {'h', "help", nullptr, ask_help, "show this help and exit"},
    {'\0', "version", nullptr, ask_version, "show the version and exit"},
};

// The follow's own rules: one file, and its pacing options only with it. False after a usage
// error.
bool follow_fits(options& o) {
    if (!o.follow) {
        if (o.every_given || o.idle_given) fail(o, "--every and --idle pace --follow");
        return !o.every_given && !o.idle_given;
    }
    const char* other = o.csv ? "--csv" : o.site_dir ? "--site" : nullptr;
    if (other)
        fail(o, std::string("--follow watches one log, so not with ") + other);
    else if (o.logs.empty())
        fail(o, "--follow needs a log");
    else if (std::strcmp(o.logs[0], "-") == 0)
        fail(o, "--follow reads a file, not standard input");
    return !other && !o.logs.empty() && std::strcmp(o.logs[0], "-") != 0;
}

bool run_ended(const options& o) {
    return o.action != command_action::dialogue && o.action != command_action::run_logs;
}

const option_row* long_row(std::string_view name) {
    for (const option_row& row : option_table)
        if (row.long_name && name == row.long_name) return &row;
    return nullptr;
}

const option_row* short_row(char name) {
    for (const option_row& row : option_table)
        if (row.short_name != '\0' && name == row.short_name) return &row;
    return nullptr;
}

}  // namespace

bool option_takes_next_word(const char* word) {
    const option_row* row = nullptr;
    if (word[0] != '-' || word[1] == '\0') return false;
    if (word[1] == '-') {
        std::string_view name = word + 2;
        if (name.find('=') != std::string_view::npos) return false;
        row = long_row(name);
    } else if (word[2] == '\0') {
        row = short_row(word[1]);
    }
    return row && row->argument_name;
}

namespace {

// Reads the option argv[i] (and its argument, when that is the next word); returns the index of
// the last word it used.
int read_option(options& o, int argc, const char* const* argv, int i) {
    const char* word = argv[i];
    const option_row* row = nullptr;
    const char* argument = nullptr;
    bool glued = false;  // an argument in the same word: "--name=VALUE" or "-xVALUE"
    if (word[1] == '-') {
        std::string_view name = word + 2;
        std::size_t equals = name.find('=');
        glued = equals != std::string_view::npos;
        row = long_row(name.substr(0, equals));
        if (glued) argument = word + 2 + equals + 1;
    } else {
        row = short_row(word[1]);
        glued = word[2] != '\0';
        if (glued) argument = word + 2;
    }
    if (!row || (glued && !row->argument_name)) {
        fail(o, std::string("unknown option '") + word + "'");
        return i;
    }
    if (row->argument_name && !glued) {
        if (i + 1 == argc) {
            fail(o, std::string("option '") + word + "' needs an argument");
            return i;
        }
        argument = argv[++i];
    }
    if (row->apply) row->apply(o, argument);
    o.optional_outputs |= row->adds_output;
    return i;
}

// "  -h, --help" or "  --version", with the argument's name when the option takes one.
std::string usage_names(const option_row& row) {
    std::string names = "  ";
    if (row.short_name != '\0') {
        names += '-';
        names += row.short_name;
        if (row.argument_name && !row.long_name) names += std::string(" ") + row.argument_name;
        if (row.long_name) names += ", ";
    }
    if (row.long_name) {
        names += std::string("--") + row.long_name;
        if (row.argument_name) names += std::string("=") + row.argument_name;
    }
    return names;
}

constexpr const char* usage_head =
    "Usage: linkstat [--html] [--my CALL] [-j N] [LOG]\n"
    "       linkstat --csv|--json [--my CALL] [--since DATE] [--until DATE] [-j N] LOG...\n"
    "       linkstat --site DIR [--my CALL] [--since DATE] [--until DATE] [-j N] LOG...\n"
    "       linkstat -f|--follow [--html] [--json] [--my CALL] [--every SECONDS]\n"
    "                [--idle MINUTES] LOG\n"
    "       linkstat -h | --help | --version\n"
    "Writes the statistics of the CLOVER status log LOG and its two data files beside LOG,\n"
    "and its gnuplot scripts into the current directory; asks for LOG when it is not given.\n"
    "Each output is replaced only once the whole run has succeeded; a failed run leaves\n"
    "every earlier output as it was. With --csv, writes one CSV row per link end of each\n"
    "LOG instead, and no file ('-' is standard input). With --site, writes DIR/index.html,\n"
    "the index of every session, and DIR/NAME.html, the page of each LOG of own name NAME.\n"
    "A session's date is the first YYYY-MM-DD or YYYYMMDD in its log's own name, else the\n"
    "local date (TZ) of the log's modification time, less a day for each midnight it crossed.\n";

// The head, then one line for each option, the names in one column.
std::string build_usage() {
    std::size_t width = 0;
    for (const option_row& row : option_table)
        width = std::max(width, usage_names(row).size());
    width += 3;
    std::string text = usage_head;
    // A help of several lines has each under the first.
    auto add_line = [&](std::string names, std::string_view help) {
        names.resize(width, ' ');
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
            text += names;
            text += help.substr(0, end + 1);
            names.assign(width, ' ');
            help.remove_prefix(end + 1);
        }
        text += names;
        text += help;
        text += '\n';
    };
    for (const option_row& row : option_table)
        add_line(usage_names(row), row.help);
    add_line("  --", "end the options (for a LOG that begins with '-')");
    return text;
}

// Help and version are for the terminal or a pipe: a failed write must not pass for success.
int print_and_check(const char* text, std::FILE* out, std::FILE* err) {
    std::fputs(text, out);
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    write_failure(err, failure::cannot_write_stdout);
    return 1;
}

int complain(const std::string& reason, std::FILE* err) {
    std::fprintf(err, "linkstat: %s\nTry 'linkstat --help'.\n", reason.c_str());
    return usage_status;
}

}  // namespace

options parse_command_line(int argc, const char* const* argv) {
    options o;
    bool options_ended = false;
    for (int i = 1; i < argc && !run_ended(o); ++i) {
        const char* word = argv[i];
        if (!options_ended && std::strcmp(word, "--") == 0)
            options_ended = true;
        else if (!options_ended && word[0] == '-' && word[1] != '\0')
            i = read_option(o, argc, argv, i);
        else
            o.logs.push_back(word);
    }
    if (run_ended(o)) return o;
    if (o.json && !o.follow) o.csv = true;
    if (!follow_fits(o)) return o;
    // The table's messages name the form that was asked for.
    const std::string table = o.json ? "--json" : "--csv";
    for (const option_row& row : option_table) {
        if (o.csv && (o.optional_outputs & row.adds_output) != 0) {
            fail(o, table + " writes no file, so not with --" + row.long_name);
            return o;
        }
    }
    if (o.site_dir && (o.csv || o.optional_outputs != 0)) {
        fail(o, "--site writes its own pages, so not with " + table + " or --html");
        return o;
    }
    bool many = o.csv || o.site_dir;
    if (!many && (o.since_given || o.until_given)) {
        fail(o, "--since and --until pick sessions of --csv or --site");
        return o;
    }
    if (o.csv && o.logs.empty()) {
        fail(o, table + " needs at least one log");
        return o;
    }
    if (o.site_dir && o.logs.empty()) {
        fail(o, "--site needs at least one log");
        return o;
    }
    for (const char* log : o.logs) {
        if (o.site_dir && std::strcmp(log, "-") == 0) {
            fail(o, "--site reads files, not standard input");
            return o;
        }
    }
    if (!many && o.logs.size() > 1) {
        fail(o,
             std::string("one log at most without --csv or --site, not also '") + o.logs[1] + "'");
        return o;
    }
    o.action = o.logs.empty() ? command_action::dialogue : command_action::run_logs;
    return o;
}

const char* usage_text() {
    static const std::string text = build_usage();
    return text.c_str();
}

const char* version_text() {
    return "linkstat " LINKSTAT_VERSION "\n";
}

int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
                     std::FILE* err) {
    options o = parse_command_line(argc, argv);
    switch (o.action) {
        case command_action::dialogue:
            return run_linkstat(in, out, err, o);
        case command_action::run_logs:
            if (o.csv) return run_csv_table(o, out, err);
            if (o.site_dir) return run_site(o, err);
            if (o.follow) return run_follow(o, out, err);
            return run_linkstat(in, out, err, o);
        case command_action::help:
            return print_and_check(usage_text(), out, err);
        case command_action::version:
            return print_and_check(version_text(), out, err);
        case command_action::usage_error:
            break;
    }
    return complain(o.reason, err);
}

}  // namespace linkstat
