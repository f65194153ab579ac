// Parsing the command line by hand: three options and one optional log name are all there is.
#include "app/command_line.h"

#include <cstring>

#include "app/run.h"

namespace linkstat {
namespace {

constexpr int usage_status = 2;

bool is_option(const char* word) {
    return word[0] == '-' && word[1] != '\0';
}

command_action option_action(const char* word) {
    if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0)
        return command_action::help;
    if (std::strcmp(word, "--version") == 0) return command_action::version;
    return command_action::unknown_option;
}

// Help and version are for the terminal or a pipe: a failed write must not pass for success.
int print_and_check(const char* text, std::FILE* out, std::FILE* err) {
    std::fputs(text, out);
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    std::fputs(stdout_failure_message, err);
    return 1;
}

int complain(const char* format, const char* word, std::FILE* err) {
    std::fprintf(err, format, word);
    std::fputs(usage_text(), err);
    return usage_status;
}

}  // namespace

command_line parse_command_line(int argc, const char* const* argv) {
    command_line line{command_action::dialogue, nullptr};
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!options_ended && std::strcmp(word, "--") == 0) {
            options_ended = true;
        } else if (!options_ended && is_option(word)) {
            return {option_action(word), word};
        } else if (line.word) {
            // Options after a second log still count, as with getopt's reordering.
            if (line.action == command_action::run_log) line = {command_action::second_log, word};
        } else {
            line = {command_action::run_log, word};
        }
    }
    return line;
}

const char* usage_text() {
    return "Usage: linkstat [LOG]\n"
           "       linkstat -h | --help | --version\n"
           "Writes the statistics of the CLOVER status log LOG, its data files and its gnuplot\n"
           "scripts into the current directory; asks for LOG when it is not given.\n"
           "  -h, --help   show this help and exit\n"
           "  --version    show the version and exit\n"
           "  --           end the options (for a LOG that begins with '-')\n";
}

const char* version_text() {
    return "linkstat " LINKSTAT_VERSION "\n";
}

int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
                     std::FILE* err) {
    command_line line = parse_command_line(argc, argv);
    switch (line.action) {
        case command_action::dialogue:
            return run_linkstat(in, out, err);
        case command_action::run_log:
            return run_linkstat(in, out, err, line.word);
        case command_action::help:
            return print_and_check(usage_text(), out, err);
        case command_action::version:
            return print_and_check(version_text(), out, err);
        case command_action::unknown_option:
            return complain("linkstat: unknown option '%s'\n", line.word, err);
        case command_action::second_log:
            break;
    }
    return complain("linkstat: one log at most, not also '%s'\n", line.word, err);
}

}  // namespace linkstat
