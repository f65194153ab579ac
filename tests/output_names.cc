// Writes the outputs table's names to the file that the scripts (the fault sweep, the install
// test, the benchmark) take them from, one a line in table order: BASE stands for the log's base
// name, and an output that only an option asks for has " optional" after its name. The tests'
// own expected list (run_helpers.cc) stays typed, so that a missing output still fails a test.
#include <cstdio>

#include "app/output_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: output_names FILE\n", stderr);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    for (int i = 0; i < linkstat::output_file_count; ++i) {
        bool optional = !linkstat::output_in_run(i, 0);
        std::fprintf(out, "%s%s\n", linkstat::output_file_name(i, "BASE").c_str(),
                     optional ? " optional" : "");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
