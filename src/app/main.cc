// linkstat: asks for a CLOVER status log and writes its statistics, data files and plot scripts.
#include "app/run.h"
#include "app/std_streams.h"

int main() {
    if (!linkstat::guard_standard_streams()) return 1;
    return linkstat::run_linkstat(stdin, stdout, stderr);
}
