// linkstat: writes the statistics, data files and plot scripts of a CLOVER status log, named
// on the command line or asked for.
#include "app/command_line.h"
#include "app/std_streams.h"

int main(int argc, char** argv) {
    if (!linkstat::guard_standard_streams()) return 1;
    return linkstat::run_command_line(argc, argv, stdin, stdout, stderr);
}
