// What the command line asks of a run: one struct that every run driver reads, below the
// command line that fills it, so that a driver never needs the parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linkstat {

// What the command line asks for.
enum class command_action { dialogue, run_logs, help, version, usage_error };

// The outputs that an option adds to a run, each a bit of options::optional_outputs; a row of
// the outputs table names the bit that asks for it.
enum optional_output : unsigned { page_output_bit = 1u << 0 };

// Everything the command line says. A row of the option table sets one field.
struct options {
    command_action action = command_action::dialogue;
    std::string reason;              // for usage_error: one line, without "linkstat: " or line end
    std::vector<const char*> logs;   // the log operands, in their order
    unsigned optional_outputs = 0;   // optional_output bits: --html adds the report page
    bool csv = false;                // one table of all the logs on standard output, no file
    bool json = false;               // the table's rows, or the follow's updates, as JSON Lines
    int jobs = 0;                    // logs read at once; 0 for one per available processor
    int wait_seconds = 30;           // --wait: for a folder that another run holds, at most
    const char* my_call = nullptr;   // --my: the MY end's call, else the first report's
    const char* site_dir = nullptr;  // --site: the folder of the index and the session pages
    bool since_given = false;        // --since: sessions from this day on
    bool until_given = false;        // --until: sessions up to this day
    std::int32_t since = 0;          // days from 1970-01-01
    std::int32_t until = 0;
    bool follow = false;    // --follow: watch the one log as it grows
    int every_ms = 2000;    // --every: the follow's poll, in milliseconds
    long long idle_ms = 0;  // --idle: end the follow once the log rests this long; 0: never
    bool every_given = false;
    bool idle_given = false;
};

}  // namespace linkstat
