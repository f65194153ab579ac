// Plot script writing, walking one table of the seven scripts. A title is built from typed
// pieces (text, a call, a mean), so no row can give a value where its text expects another.
#include "output/plot_scripts.h"

#include "output/data_files.h"
#include "output/fixed_point.h"
#include "output/gnuplot_text.h"

namespace linkstat {
namespace {

enum class piece { end_of_title, text, call, mean };

struct title_piece {
    piece kind;
    const char* text;  // for a text piece
    link_end end;      // whose call or mean
    quantity mean_of;
};

constexpr title_piece text(const char* t) {
    return {piece::text, t, MY, bias};
}

constexpr title_piece call(link_end end) {
    return {piece::call, nullptr, end, bias};
}

constexpr title_piece mean(link_end end, quantity q) {
    return {piece::mean, nullptr, end, q};
}

constexpr int max_title_pieces = 8;

// The text between the title's double quotes; unused pieces end it.
struct plot_title {
    title_piece pieces[max_title_pieces];
};

constexpr plot_title snr_tput_title(link_end end) {
    return {{call(end), text(": E(tpt) = "), mean(end, tput), text(" cps E(SNR) = "),
             mean(end, SNR), text(" dB")}};
}

constexpr plot_title phs_ecc_title(link_end end) {
    return {{call(end), text(": E(phs) = "), mean(end, phs), text(" deg. E(ecc|<= 100) = "),
             mean(end, ecc), text("%")}};
}

constexpr plot_title dfrq_title(link_end end) {
    return {{call(end), text(": E(dfreq) = "), mean(end, dfrq), text(" Hz")}};
}

constexpr plot_title pwr_title = {{call(MY), text(": E(pwr) = "), mean(MY, pwr), text("%   "),
                                   call(HS), text(": E(pwr) = "), mean(HS, pwr), text("%.")}};

struct plot_curve {
    link_end end;  // whose data file
    quantity of;   // plotted from its column there
    const char* key;
    int style;  // line type and point type
};

struct plot_script {
    const char* name;
    plot_title title;
    plot_curve curves[2];
    int curve_count;
};

constexpr plot_script scripts[plot_script_count] = {
    {"mysnrtpt.plt", snr_tput_title(MY), {{MY, tput, "tpt", 1}, {MY, SNR, "SNR", 3}}, 2},
    {"hssnrtpt.plt", snr_tput_title(HS), {{HS, tput, "tpt", 1}, {HS, SNR, "SNR", 3}}, 2},
    {"myphsecc.plt", phs_ecc_title(MY), {{MY, phs, "phs", 1}, {MY, ecc, "ecc", 3}}, 2},
    {"hsphsecc.plt", phs_ecc_title(HS), {{HS, phs, "phs", 1}, {HS, ecc, "ecc", 3}}, 2},
    {"mydfreq.plt", dfrq_title(MY), {{MY, dfrq, "dfreq", 1}}, 1},
    {"hsdfreq.plt", dfrq_title(HS), {{HS, dfrq, "dfreq", 1}}, 1},
    {"myhspwr.plt", pwr_title, {{MY, pwr, "mypwr", 1}, {HS, pwr, "hspwr", 3}}, 2},
};

constexpr int mean_width = 4;
constexpr int mean_decimals = 2;

constexpr const char* common_head =
    "set pointsize 1\n"
    "set rmargin 5\n"
    "set timefmt \"%H/%M/%S\"\n"
    "set xdata time\n"
    "set format x \"%H/%M/%S\"\n";

// gnuplot counts the midnights itself, from column 1 as the data file holds it; a time that
// does not begin with six digits keeps the x that "using 1" gives it and leaves the count alone.
constexpr const char* time_line_functions =
    "# x is the time of day plus 24 hours for each midnight passed before the report\n"
    "digit_at(s, i) = strstrt(\"0123456789\", s[i:i]) > 0\n"
    "counted(s) = strlen(s) == 8 && digit_at(s, 1) && digit_at(s, 2) && digit_at(s, 4) && "
    "digit_at(s, 5) && digit_at(s, 7) && digit_at(s, 8)\n"
    "on_time_line(t) = counted(strcol(1)) ? "
    "(day = day + (t < last - 43200), last = t, t + 86400 * day) : t\n";

const char* call_text(const plot_inputs& in, link_end end) {
    return in.stations->call[end].text;
}

void write_label_end(text_sink& out, bool noenhanced) {
    sink_write(out, noenhanced ? "\" noenhanced\n" : "\"\n");
}

void write_xlabel(text_sink& out, const plot_inputs& in) {
    sink_write(out, "set xlabel \"[input: ");
    write_gnuplot_quoted_text(out, in.log_name);
    sink_write(out, "]          time (HH/MM/SS) -->");
    write_label_end(out, has_gnuplot_markup(in.log_name));
}

void write_title(text_sink& out, const plot_title& title, const plot_inputs& in) {
    sink_write(out, "set title \"");
    bool markup = false;
    for (const title_piece& p : title.pieces) {
        if (p.kind == piece::end_of_title) break;
        if (p.kind == piece::text) {
            sink_write(out, p.text);
        } else if (p.kind == piece::call) {
            write_gnuplot_quoted_text(out, call_text(in, p.end));
            markup = markup || has_gnuplot_markup(call_text(in, p.end));
        } else {
            write_fixed(out, in.estimates[p.end].avg[p.mean_of], mean_width, mean_decimals);
        }
    }
    write_label_end(out, markup);
}

// Whether the reports of the log run over midnight, so that x must carry the day.
bool reports_pass_midnight(const plot_inputs& in) {
    const data_file* files = in.data_files;
    bool my_given = in.stations->my_given;
    return passes_midnight(files[MY].times) || passes_midnight(files[HS].times) ||
           starts_day_after(files, HS, my_given) || starts_day_after(files, MY, my_given);
}

// The day count a curve of the end's data file starts with.
int first_day(const plot_inputs& in, link_end end) {
    return starts_day_after(in.data_files, end, in.stations->my_given) ? 1 : 0;
}

void write_curve_x(text_sink& out, const plot_curve& curve, const plot_inputs& in, bool days) {
    if (!days) {
        write_gnuplot_file_name(out, in.data_files[curve.end].name);
        sink_write(out, " using 1:");
        return;
    }
    sink_write(out, "day = ");
    sink_write_integer(out, first_day(in, curve.end));
    sink_write(out, ", last = -1, ");
    write_gnuplot_file_name(out, in.data_files[curve.end].name);
    sink_write(out, " using (on_time_line(timecolumn(1))):");
}

void write_curves(text_sink& out, const plot_script& script, const plot_inputs& in) {
    bool days = reports_pass_midnight(in);
    if (days) sink_write(out, time_line_functions);
    sink_write(out, "plot ");
    for (int c = 0; c < script.curve_count; ++c) {
        const plot_curve& curve = script.curves[c];
        if (c > 0) sink_write(out, days ? ", " : ",");
        write_curve_x(out, curve, in, days);
        sink_write_integer(out, data_column(curve.of));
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
    write_xlabel(out, inputs);
    write_title(out, scripts[script].title, inputs);
    write_curves(out, scripts[script], inputs);
}

}  // namespace linkstat
