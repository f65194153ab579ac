// Plot script writing, walking one table of the seven scripts. A title is a printf-style
// format whose %s takes a call and whose %W.Df takes a mean.
#include "output/plot_scripts.h"

#include <cstdlib>

#include "output/fixed_point.h"
#include "output/gnuplot_text.h"

namespace linkstat {
namespace {

struct title_arg {
    link_end end;
    quantity mean_of = bias;  // unused for a call
};

struct plot_curve {
    link_end end;  // whose data file
    int column;
    const char* key;
    int style;  // line type and point type
};

struct plot_script {
    const char* name;
    const char* title_format;
    title_arg args[4];  // in the order of the format's placeholders
    plot_curve curves[2];
    int curve_count;
};

constexpr const char* snr_tput_title = "set title \"%s: E(tpt) = %4.2f cps E(SNR) = %4.2f dB\"\n";
constexpr const char* phs_ecc_title =
    "set title \"%s: E(phs) = %4.2f deg. E(ecc|<= 100) = %4.2f%%\"\n";
constexpr const char* dfrq_title = "set title \"%s: E(dfreq) = %4.2f Hz\"\n";
constexpr const char* pwr_title = "set title \"%s: E(pwr) = %4.2f%%   %s: E(pwr) = %4.2f%%.\"\n";

constexpr plot_script scripts[plot_script_count] = {
    {"mysnrtpt.plt",
     snr_tput_title,
     {{MY}, {MY, tput}, {MY, SNR}},
     {{MY, 4, "tpt", 1}, {MY, 5, "SNR", 3}},
     2},
    {"hssnrtpt.plt",
     snr_tput_title,
     {{HS}, {HS, tput}, {HS, SNR}},
     {{HS, 4, "tpt", 1}, {HS, 5, "SNR", 3}},
     2},
    {"myphsecc.plt",
     phs_ecc_title,
     {{MY}, {MY, phs}, {MY, ecc}},
     {{MY, 7, "phs", 1}, {MY, 8, "ecc", 3}},
     2},
    {"hsphsecc.plt",
     phs_ecc_title,
     {{HS}, {HS, phs}, {HS, ecc}},
     {{HS, 7, "phs", 1}, {HS, 8, "ecc", 3}},
     2},
    {"mydfreq.plt", dfrq_title, {{MY}, {MY, dfrq}}, {{MY, 6, "dfreq", 1}}, 1},
    {"hsdfreq.plt", dfrq_title, {{HS}, {HS, dfrq}}, {{HS, 6, "dfreq", 1}}, 1},
    {"myhspwr.plt",
     pwr_title,
     {{MY}, {MY, pwr}, {HS}, {HS, pwr}},
     {{MY, 9, "mypwr", 1}, {HS, 9, "hspwr", 3}},
     2},
};

constexpr const char* common_head =
    "set pointsize 1\n"
    "set rmargin 5\n"
    "set timefmt \"%H/%M/%S\"\n"
    "set xdata time\n"
    "set format x \"%H/%M/%S\"\n";

void write_title(text_sink& out, const plot_script& script, const plot_inputs& in) {
    const title_arg* arg = script.args;
    const char* p = script.title_format;
    while (*p) {
        const char* plain = p;
        while (*p && *p != '%')
            ++p;
        sink_write(out, std::string_view(plain, static_cast<std::size_t>(p - plain)));
        if (!*p) break;
        ++p;
        if (*p == '%') {
            sink_write(out, "%");
            ++p;
        } else if (*p == 's') {
            write_gnuplot_quoted_text(out, in.stations->call[arg->end].text);
            ++arg;
            ++p;
        } else {
            char* rest;
            int width = static_cast<int>(std::strtol(p, &rest, 10));
            int decimals = static_cast<int>(std::strtol(rest + 1, &rest, 10));
            char text[fixed_text_size];
            std::size_t n =
                format_fixed(text, in.estimates[arg->end].avg[arg->mean_of], width, decimals);
            sink_write(out, std::string_view(text, n));
            ++arg;
            p = rest + 1;  // past the "f"
        }
    }
}

void write_curves(text_sink& out, const plot_script& script, const plot_inputs& in) {
    sink_write(out, "plot ");
    for (int c = 0; c < script.curve_count; ++c) {
        const plot_curve& curve = script.curves[c];
        if (c > 0) sink_write(out, ",");
        write_gnuplot_file_name(out, in.data_file[curve.end]);
        sink_write(out, " using 1:");
        sink_write_integer(out, curve.column);
        sink_write(out, " title \"");
        sink_write(out, curve.key);
        sink_write(out, "\" with linespoints lt ");
        sink_write_integer(out, curve.style);
        sink_write(out, " pt ");
        sink_write_integer(out, curve.style);
    }
}

}  // namespace

const char* plot_script_name(int script) {
    return scripts[script].name;
}

void write_plot_script(text_sink& out, int script, const plot_inputs& inputs) {
    sink_write(out, common_head);
    sink_write(out, "set xlabel \"[input: ");
    write_gnuplot_quoted_text(out, inputs.fname0);
    sink_write(out, "]          time (HH/MM/SS) -->\"\n");
    write_title(out, scripts[script], inputs);
    write_curves(out, scripts[script], inputs);
}

void write_plot_scripts(text_sink* const sinks[plot_script_count], const plot_inputs& inputs) {
    for (int i = 0; i < plot_script_count; ++i)
        write_plot_script(*sinks[i], i, inputs);
}

}  // namespace linkstat
