// linkstat: asks for a CLOVER status log and writes its statistics, data files and plot scripts.
#include "app/run.h"

int main() {
    return linkstat::run_linkstat(stdin, stdout, stderr);
}
