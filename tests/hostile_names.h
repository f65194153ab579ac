// The one table of hostile names and calls that every writer of outside text is tested against:
// line ends and other control bytes, quotes, backslashes, and what a shell, gnuplot or a
// spreadsheet would act on. Shared by the unit tests and the end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace linkstat_test {

struct hostile_name {
    const char* label;
    std::string text;
    // The file that the text's payload would create if a command ran, or "" for none.
    const char* marker;
};

inline const std::vector<hostile_name>& hostile_names() {
    static const std::vector<hostile_name> names = {
        {"line feeds", "x\n!touch LFPWN\n.log", "LFPWN"},
        {"carriage returns", "x\r!touch CRPWN\r.log", "CRPWN"},
        {"a line end before a command", "\nsystem \"touch SYSPWN\"\n", "SYSPWN"},
        {"other control bytes", std::string("c\x01\x07\x1b[31m\x7f\x1f.log"), ""},
        {"a tab first", "\t=1+1.log", ""},
        {"quotes", "q\"'\"`>QPWN`.log", "QPWN"},
        {"backslashes", "b\\\\\\\"\\`>BPWN\\`\\", "BPWN"},
        {"shell words", "$(touch SHPWN) `touch SHPWN` $HOME !touch SHPWN", "SHPWN"},
        {"a macro", "@x @SUM(1)", ""},
        {"formulas", "=1+1", ""},
        {"a plus", "+A1", ""},
        {"a minus", "-2+3", ""},
        {"an at first", "@SUM(1)", ""},
    };
    return names;
}

}  // namespace linkstat_test
