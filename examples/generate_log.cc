// generate_log: writes a synthetic CLOVER link status log to standard output,
// reproducible byte for byte from its seed. With no arguments it writes the
// bundled examples/sample.log; with --reports it makes logs for benchmarks, and
// with --start a session that begins at another time of day (examples/midnight.log
// runs across midnight).
//
//   generate_log [--reports N] [--seed S] [--stations K] [--xx-percent P] [--start HHMMSS]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// xorshift64* seeded through splitmix64. Only integer arithmetic with fixed
// widths, so every platform and compiler yields the same stream.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) {
        std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        state_ = z ^ (z >> 31);
        if (state_ == 0) state_ = 1;  // xorshift must never hold zero
    }

    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

    // Uniform enough in [0, n): the high 32 bits scaled by n, no library mapping.
    std::uint32_t below(std::uint32_t n) {
        return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
    }

    int between(int lo, int hi) {
        return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1)));
    }

    bool percent(unsigned p) { return below(100) < p; }
    bool per_mille(unsigned p) { return below(1000) < p; }

  private:
    std::uint64_t state_;
};

// Everything goes through one static buffer written in large blocks; a
// million reports are about 55 MB and must not cost a write call per line.
class Output {
  public:
    ~Output() { flush(); }

    void text(std::string_view s) {
        reserve(s.size());
        std::memcpy(buf_ + used_, s.data(), s.size());
        used_ += s.size();
    }

    void ch(char c) {
        reserve(1);
        buf_[used_++] = c;
    }

    void blanks(std::size_t n) {
        reserve(n);
        std::memset(buf_ + used_, ' ', n);
        used_ += n;
    }

    void end_line() { text("\r\n"); }

    // Left-aligned in a column; a text that overfills it still gets one blank
    // so that the next field never runs into it.
    void left(std::string_view s, std::size_t width) {
        text(s);
        blanks(s.size() < width ? width - s.size() : 1);
    }

    // Right-aligned in a column, always at least one blank before it.
    void right(std::string_view s, std::size_t width) {
        blanks(s.size() < width ? width - s.size() : 1);
        text(s);
    }

    void right(int v, std::size_t width) {
        char tmp[16];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        right(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)), width);
    }

    void two_digits(int v) {
        ch(static_cast<char>('0' + v / 10));
        ch(static_cast<char>('0' + v % 10));
    }

    void clock(int seconds_of_day) {
        two_digits(seconds_of_day / 3600);
        two_digits(seconds_of_day / 60 % 60);
        two_digits(seconds_of_day % 60);
    }

    void colon_clock(int seconds_of_day) {
        two_digits(seconds_of_day / 3600);
        ch(':');
        two_digits(seconds_of_day / 60 % 60);
        ch(':');
        two_digits(seconds_of_day % 60);
    }

    void flush() {
        if (used_ > 0) std::fwrite(buf_, 1, used_, stdout);
        used_ = 0;
    }

  private:
    void reserve(std::size_t n) {
        if (used_ + n > sizeof buf_) flush();
    }

    static inline char buf_[1 << 20];
    std::size_t used_ = 0;
};

constexpr const char* kModulation[] = {"BPSM", "QPSM", "8PSM", "8P2A", "16P4A", "16PSM"};
constexpr int kLevels = 6;
// SNR in dB the modem wants before it steps up to a level.
constexpr int kNeededSnr[kLevels] = {-3, 4, 9, 14, 19, 24};
// Throughput in cps of a clean block at each level.
constexpr int kBaseRate[kLevels] = {22, 45, 70, 105, 150, 210};

constexpr const char* kCalls[] = {"DL1ABC", "W1XYZ",  "G4KLM",  "F6DEF", "JA1QRS",
                                  "VK2TUV", "PA3GHI", "OH2NOP", "I5JKL", "SM5WXY"};
constexpr int kNamedCalls = 10;

constexpr int kStartTime = 14 * 3600 + 2 * 60 + 10;  // 14:02:10
constexpr int kDay = 24 * 3600;

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Rounds tenths to whole units, halves away from zero.
int tenths_to_units(int t) {
    return t >= 0 ? (t + 5) / 10 : -((-t + 5) / 10);
}

// The channel as one end of the link sees it, and that end's modem state.
struct Station {
    std::string call;
    int snr10 = 0;       // SNR in tenths of a dB, a mean-reverting random walk
    int snr_home10 = 0;  // the level the channel drifts around
    int fade_left = 0;   // reports left in a fade, 0 when none
    int fade_depth10 = 0;
    int level = 0;     // index into kModulation
    int up_votes = 0;  // consecutive reports that would allow a faster level
    int bias = 0;
    int dfrq = 0;
    int drift = 0;  // -1, 0 or +1 Hz per step of the slow offset drift
    int pwr = 0;
    int pwr_home = 0;
};

std::string call_for(int index) {
    if (index < kNamedCalls) return kCalls[index];
    return "N" + std::to_string(index) + "X";
}

struct Settings {
    std::uint64_t reports = 1200;
    std::uint64_t seed = 19980305;
    int stations = 2;
    unsigned xx_percent = 3;
    int start = kStartTime;  // seconds of the day
};

class Generator {
  public:
    explicit Generator(const Settings& s) : set_(s), rng_(s.seed) {
        for (int i = 0; i < set_.stations; ++i) {
            Station st;
            st.call = call_for(i);
            st.snr_home10 = rng_.between(90, 210);
            st.snr10 = st.snr_home10 + rng_.between(-30, 30);
            st.bias = rng_.between(-2, 2);
            st.dfrq = rng_.between(-8, 8);
            st.drift = rng_.between(-1, 1);
            st.pwr_home = rng_.between(40, 85);
            st.pwr = st.pwr_home;
            stations_.push_back(st);
        }
        // The far end measures the same offset with the opposite sign.
        if (set_.stations >= 2) stations_[1].dfrq = -stations_[0].dfrq + rng_.between(-1, 1);
    }

    void run() {
        header();
        std::uint64_t next_relink = schedule_relink(0);
        int who = 0;
        for (std::uint64_t n = 0; n < set_.reports; ++n) {
            if (n == next_relink) {
                relink();
                next_relink = schedule_relink(n);
            }
            report(stations_[static_cast<std::size_t>(who)]);
            time_ = (time_ + 2 + rng_.between(0, 2)) % kDay;
            // Mostly the two ends take turns; now and then one reports twice in a
            // row. The second report always comes from the far end, so a log
            // always starts with both calls.
            if (n == 0 || !rng_.per_mille(25)) who = (who + 1) % set_.stations;
        }
        out_.text("# ");
        out_.colon_clock(time_);
        out_.text(" link closed");
        out_.end_line();
        out_.flush();
    }

  private:
    std::uint64_t schedule_relink(std::uint64_t now) {
        return now + static_cast<std::uint64_t>(rng_.between(350, 650));
    }

    void header() {
        out_.text("# CLOVER-II link status log of ");
        out_.text(stations_[0].call);
        out_.end_line();
        out_.text("# link ");
        out_.text(stations_[0].call);
        if (set_.stations >= 2) {
            out_.text(" - ");
            out_.text(stations_[1].call);
        }
        if (set_.stations > 2) {
            out_.text(" (");
            out_.text(std::to_string(set_.stations - 2));
            out_.text(" more stations on frequency)");
        }
        out_.text(" established ");
        out_.colon_clock(time_);
        out_.end_line();
        out_.text("#time   call    mod     b   tp SNR    df phs  ecc  pwr");
        out_.end_line();
    }

    // The link drops, the modems resync after a pause and start again slowly.
    void relink() {
        out_.text("# ");
        out_.colon_clock(time_);
        out_.text(" link lost, retrying");
        out_.end_line();
        out_.end_line();
        time_ = (time_ + rng_.between(20, 90)) % kDay;
        out_.text("# ");
        out_.colon_clock(time_);
        out_.text(" link re-established");
        out_.end_line();
        for (Station& st : stations_) {
            st.level = 0;
            st.up_votes = 0;
            st.fade_left = 0;
        }
    }

    void step_channel(Station& st) {
        st.snr10 += rng_.between(-15, 15) + (st.snr_home10 - st.snr10) / 24;
        st.snr10 = clamp(st.snr10, -50, 350);
        if (st.fade_left > 0) {
            --st.fade_left;
        } else if (rng_.per_mille(12)) {
            st.fade_left = rng_.between(4, 20);
            st.fade_depth10 = rng_.between(60, 220);
        }

        if (rng_.percent(20)) st.bias = clamp(st.bias + rng_.between(-1, 1), -5, 5);
        if (st.bias > 3 || st.bias < -3) {
            if (rng_.percent(50)) st.bias += st.bias > 0 ? -1 : 1;
        }

        if (rng_.percent(3)) st.drift = rng_.between(-1, 1);
        if (rng_.percent(12)) st.dfrq += st.drift;
        if (st.dfrq >= 20) st.drift = -1;
        if (st.dfrq <= -20) st.drift = 1;
        st.dfrq = clamp(st.dfrq, -20, 20);

        // The operator turns the power up while the channel is poor.
        int home = st.pwr_home + (st.snr10 < 80 ? 20 : 0);
        if (rng_.percent(20)) st.pwr += rng_.between(-8, 8);
        st.pwr += (home - st.pwr) / 8;
        st.pwr = clamp(st.pwr, 20, 100);
    }

    // Like an adaptive modem: one level down at once when the SNR no longer
    // carries it, one level up only after a few good reports.
    static void adapt(Station& st, int snr) {
        int target = 0;
        for (int l = kLevels - 1; l > 0; --l) {
            if (snr >= kNeededSnr[l]) {
                target = l;
                break;
            }
        }
        if (target < st.level) {
            --st.level;
            st.up_votes = 0;
        } else if (target > st.level) {
            if (++st.up_votes >= 3) {
                ++st.level;
                st.up_votes = 0;
            }
        } else {
            st.up_votes = 0;
        }
    }

    void report(Station& st) {
        step_channel(st);
        int snr10 = st.snr10 - (st.fade_left > 0 ? st.fade_depth10 : 0);
        int snr = clamp(tenths_to_units(snr10), -5, 35);
        adapt(st, snr);

        int margin = snr - kNeededSnr[st.level];
        int ecc = clamp(70 - 9 * margin + rng_.between(-8, 8), 0, 100);
        bool exceeded = rng_.percent(set_.xx_percent);
        int base = kBaseRate[st.level];
        int tp = base * (100 - ecc / 3) / 100 + rng_.between(-base / 10, base / 10);
        if (exceeded) tp = rng_.between(0, base / 8);  // the block has to be repeated
        tp = clamp(tp, 0, 250);
        int phs = clamp((30 - snr) * 2 / 3 + rng_.between(0, 5), 0, 30);
        int dfrq = clamp(st.dfrq + rng_.between(-1, 1), -20, 20);

        out_.clock(time_);
        out_.blanks(2);
        out_.left(st.call, 8);
        out_.left(kModulation[st.level], 6);
        out_.right(st.bias, 3);
        out_.right(tp, 5);
        out_.right(snr, 4);
        out_.right(dfrq, 6);
        out_.right(phs, 4);
        if (exceeded) {
            out_.right("XX", 5);
        } else {
            out_.right(ecc, 5);
        }
        out_.right(st.pwr, 5);
        out_.end_line();
    }

    Settings set_;
    Rng rng_;
    Output out_;
    std::vector<Station> stations_;
    int time_ = set_.start;
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: generate_log [--reports N] [--seed S] [--stations K] [--xx-percent P]\n"
        "  no options: the bundled sample log (1200 reports, 2 stations, 3% XX)\n"
        "  --reports N     write N reports (XX then defaults to 10%)\n"
        "  --seed S        seed of the pseudo-random sequence\n"
        "  --stations K    reports come from K distinct calls (1..10000, default 2)\n"
        "  --xx-percent P  percent of reports whose ecc is XX (0..100)\n"
        "  --start HHMMSS  time of day of the first report (default 140210)\n",
        to);
}

bool parse_number(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    Settings set;
    bool xx_given = false;
    bool reports_given = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        std::string_view name = arg;
        std::string_view value;
        bool has_value = false;
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        } else if (i + 1 < argc) {
            value = argv[i + 1];
        }
        std::uint64_t v = 0;
        bool known = name == "--reports" || name == "--seed" || name == "--stations" ||
                     name == "--xx-percent" || name == "--start";
        if (!known) {
            std::fprintf(stderr, "generate_log: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        }
        if (!parse_number(value, v)) {
            std::fprintf(stderr, "generate_log: %.*s needs a non-negative integer\n",
                         static_cast<int>(name.size()), name.data());
            return 2;
        }
        if (!has_value) ++i;

        if (name == "--reports") {
            set.reports = v;
            reports_given = true;
        } else if (name == "--seed") {
            set.seed = v;
        } else if (name == "--stations") {
            if (v < 1 || v > 10000) {
                std::fprintf(stderr, "generate_log: --stations must be 1..10000\n");
                return 2;
            }
            set.stations = static_cast<int>(v);
        } else if (name == "--start") {
            std::uint64_t hours = v / 10000, minutes = v / 100 % 100, seconds = v % 100;
            if (hours > 23 || minutes > 59 || seconds > 59) {
                std::fprintf(stderr, "generate_log: --start must be a time of day HHMMSS\n");
                return 2;
            }
            set.start = static_cast<int>(hours * 3600 + minutes * 60 + seconds);
        } else {
            if (v > 100) {
                std::fprintf(stderr, "generate_log: --xx-percent must be 0..100\n");
                return 2;
            }
            set.xx_percent = static_cast<unsigned>(v);
            xx_given = true;
        }
    }
    // Benchmark logs carry a rougher channel than the sample.
    if (reports_given && !xx_given) set.xx_percent = 10;

    Generator gen(set);
    gen.run();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "generate_log: write error\n");
        return 1;
    }
    return 0;
}
