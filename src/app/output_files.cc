// Output naming and finishing. The first three outputs are named after the log and lie beside
// it, the scripts have fixed names in the current directory; no extension handling is done, so
// a dot in the base name stays.
#include "app/output_files.h"

#include <iterator>

#include "app/failure_messages.h"
#include "output/html_text.h"
#include "output/plot_scripts.h"
#include "output/report_page.h"
#include "output/summary.h"
#include "platform/paths.h"

namespace linkstat {
namespace {

// The body when the data sufficed; else the console alone says why there is none.
void finish_summary(const finished_run& run, text_sink& out, int) {
    if (!run.enough) {
        sink_write(*run.console, "Not enough data for statistics.\n");
        return;
    }
    write_summary_body(*run.console, out, *run.stations, run.totals, run.estimates);
}

void finish_plot_script(const finished_run& run, text_sink& out, int script) {
    plot_inputs inputs{run.log_name, run.stations, run.estimates, run.data_files};
    write_plot_script(out, script, inputs);
}

// The page with what the run has: no estimates when the data are too few.
void finish_page(const finished_run& run, text_sink& out, int) {
    page_inputs inputs{run.log_name,
                       run.stations,
                       run.summary_date,
                       run.totals,
                       run.enough ? run.estimates : nullptr,
                       run.data_files,
                       run.series};
    write_report_page(out, inputs);
}

constexpr output_row plot_script_row(int script) {
    return {nullptr, script, nullptr, false, finish_plot_script};
}

}  // namespace

// The data files are complete when the record pass ends.
constexpr output_row output_table[] = {
    {".sum", -1, "main output", true, finish_summary},
    {".MY", -1, ".MY", true, nullptr},
    {".HIS", -1, ".HIS", true, nullptr},
    plot_script_row(0),
    plot_script_row(1),
    plot_script_row(2),
    plot_script_row(3),
    plot_script_row(4),
    plot_script_row(5),
    plot_script_row(6),
    // LF line ends: the page carries scripts as they are, and a CR would change their strings.
    {".html", -1, ".html", true, finish_page, page_output_bit, false},
};

static_assert(std::size(output_table) == output_file_count);
// The scripts follow the HIS data file, in their order; further rows may follow them.
static_assert([] {
    for (int s = 0; s < plot_script_count; ++s)
        if (output_table[first_plot_output + s].script != s) return false;
    return true;
}());

std::string base_name(std::string_view log_name) {
    std::size_t own = directory_length(log_name);
    std::string_view file = log_name.substr(own);
    std::string_view stem = file.substr(0, file.rfind('.'));  // all of it when there is no dot
    // Eight characters would cut a long (dated) name to a prefix that a whole month shares.
    std::size_t kept = stem.size() > 8 ? stem.size() : 8;
    // A cut inside a character would make a name that no program shows right.
    if (kept < file.size() && valid_utf8(file)) {
        while (kept > 0 && (static_cast<unsigned char>(file[kept]) & 0xC0) == 0x80)
            --kept;
    }
    return std::string(log_name.substr(0, own)) + std::string(file.substr(0, kept));
}

std::string output_file_name(int index, std::string_view log_name) {
    const output_row& row = output_table[index];
    if (!row.extension) return plot_script_name(row.script);
    return base_name(log_name) + row.extension;
}

std::FILE* open_output_file(staged_output& slot, const std::string& name) {
    std::FILE* file = stage_file(slot, name.c_str());
    if (!file) return nullptr;
    // Only sinks write here, in whole buffers: a stdio buffer too would split each one in two.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

int open_output_set(staged_output staged[output_file_count], text_sink sinks[output_file_count],
                    const std::string names[output_file_count], unsigned optional_outputs,
                    int& opened) {
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, optional_outputs)) continue;
        std::FILE* file = open_output_file(staged[i], names[i]);
        if (!file) return i;
        open_sink(sinks[i], file, output_table[i].crlf);
        opened = i + 1;
    }
    return -1;
}

void sync_output_set(staged_output staged[output_file_count], text_sink sinks[output_file_count],
                     unsigned optional_outputs, int opened) {
    staged_output* set[output_file_count];
    text_sink* set_sinks[output_file_count];
    int count = 0;
    for (int i = 0; i < opened; ++i) {
        if (!output_in_run(i, optional_outputs)) continue;
        set[count] = &staged[i];
        set_sinks[count++] = &sinks[i];
    }
    sync_staged_set(set, set_sinks, count);
}

int output_commit_order(unsigned optional_outputs, int opened, int order[output_file_count]) {
    int n = 0;
    for (int i = 0; i < opened; ++i)
        if (i != summary_output && output_in_run(i, optional_outputs)) order[n++] = i;
    order[n++] = summary_output;
    return n;
}

void report_partial_commit(std::FILE* errors, const std::string names[output_file_count],
                           const int order[], int done, int count) {
    auto list = [&](int from, int to) {
        std::string text = from < to ? "" : "none";
        for (int i = from; i < to; ++i)
            text += (i > from ? ", " : "") + names[order[i]];
        return text;
    };
    std::fprintf(errors, "linkstat: replaced: %s; kept: %s\n", list(0, done).c_str(),
                 list(done, count).c_str());
}

std::string output_open_message(int index) {
    const output_row& row = output_table[index];
    return failure_message(failure::cannot_open_output,
                           row.label ? row.label : plot_script_name(row.script));
}

bool output_in_run(int index, unsigned optional_outputs) {
    unsigned only_with = output_table[index].only_with;
    return only_with == 0 || (optional_outputs & only_with) != 0;
}

void finish_outputs(const finished_run& run, text_sink outputs[output_file_count],
                    unsigned optional_outputs) {
    for (int i = 0; i < output_file_count; ++i) {
        const output_row& row = output_table[i];
        if (!output_in_run(i, optional_outputs)) continue;
        if (row.finish && (run.enough || row.written_when_too_few))
            row.finish(run, outputs[i], row.script);
    }
}

}  // namespace linkstat
