// linkstat: writes the statistics, data files and plot scripts of a CLOVER status log, named
// on the command line or asked for.
#include <new>

#include "app/command_line.h"
#include "app/failure_messages.h"
#include "app/run.h"
#include "platform/processors.h"
#include "platform/std_streams.h"

int main(int argc, char** argv) {
    if (!linkstat::guard_standard_streams()) return 1;
    linkstat::prepare_worker_threads();
    // A failed allocation ends the run where it happens: throwing would itself need memory.
    std::set_new_handler(linkstat::end_out_of_memory);
    try {
        // Before argc is read: the patterns expanded change the count.
        char** words = linkstat::arguments_in_utf8(argc, argv, linkstat::option_takes_next_word);
        return linkstat::run_command_line(argc, words, stdin, stdout, stderr);
    } catch (const std::bad_alloc&) {
        // The single run removes its own temporaries first; anything else has none.
        linkstat::write_failure(stderr, linkstat::failure::out_of_memory);
        return 1;
    }
}
