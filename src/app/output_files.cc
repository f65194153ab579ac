// Output naming. The first three outputs are named after the log, the scripts have fixed names;
// no directory or extension handling is done, so a dot or a slash in the base name stays.
#include "app/output_files.h"

#include <fcntl.h>

#include "app/file_open.h"
#include "output/plot_scripts.h"

namespace linkstat {
namespace {

struct log_output {
    const char* extension;
    const char* label;  // in "Cannot open %s file."
};

constexpr log_output log_outputs[first_plot_output] = {
    {".sum", "main output"},
    {".MY", ".MY"},
    {".HIS", ".HIS"},
};

static_assert(first_plot_output + plot_script_count == output_file_count);

}  // namespace

std::string_view base_name(std::string_view fname0) {
    return fname0.substr(0, 8);
}

std::string output_file_name(int index, std::string_view fname0) {
    if (index >= first_plot_output) return plot_script_name(index - first_plot_output);
    return std::string(base_name(fname0)) + log_outputs[index].extension;
}

std::FILE* open_output_file(const std::string& name) {
    // A FIFO without a reader fails with ENXIO instead of waiting for one.
    std::FILE* file = open_never_waiting(name, O_WRONLY | O_CREAT | O_TRUNC, "wb", false);
    if (!file) return nullptr;
    // Only sinks write here, in whole buffers: a stdio buffer too would split each one in two.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

std::string output_open_message(int index) {
    const char* label = index >= first_plot_output ? plot_script_name(index - first_plot_output)
                                                   : log_outputs[index].label;
    return std::string("Cannot open ") + label + " file.";
}

}  // namespace linkstat
