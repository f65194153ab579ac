// Running the built linkstat as a user would: in a fresh directory, the log's name typed on
// standard input, every file it leaves read back byte for byte.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crlf.h"

namespace linkstat_test {

// A fresh temporary directory with two parts: `run` is the program's current directory,
// `io` holds the captured standard streams so that they never show up among its files.
class scratch_dir {
  public:
    scratch_dir();
    // One below `base` instead of the temporary directory.
    explicit scratch_dir(const std::filesystem::path& base);
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::filesystem::path& run() const { return run_; }
    std::filesystem::path at(const std::string& name) const { return run_ / name; }

  private:
    std::filesystem::path root_, run_;
};

struct run_result {
    int status;       // exit status; -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
    long peak_kib;    // the program's peak resident memory in KiB; -1 without GNU time
};

// The test-only block size that the program's test build reads (the shipped one never does).
inline constexpr const char* block_bytes_variable = "LINKSTAT_BLOCK_BYTES";

// The shell words that start the built program (through the emulator in a cross build): its
// test build while block_bytes_variable is set in this process's environment.
std::string program_command();

// The same as an argument vector for exec: the emulator's words, if any, then the program.
std::vector<std::string> program_argv();

// Runs the program in `dir` with `typed` on standard input (and `args` on its command line),
// started by `launcher` when one is given (a program that runs the rest of its command line).
run_result run_linkstat(const scratch_dir& dir, const std::string& typed,
                        const std::vector<std::string>& args = {},
                        const std::string& launcher = "");

// The same with standard input read from `input`, and standard output written to `output`
// instead of captured when that is given.
run_result run_linkstat_redirected(const scratch_dir& dir, const std::filesystem::path& input,
                                   const std::vector<std::string>& args,
                                   const std::filesystem::path& output = {},
                                   const std::string& launcher = "");

// Writes `bytes` to `path`, replacing it.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The whole file, or "<missing>" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The console's `text` with LF line ends (a Windows program's console ends its lines with CR
// LF), unless `args` ask for the table of --csv, whose CR LF are its own.
std::string console_text(std::string text, const std::vector<std::string>& args);

// Every regular file in `dir` (not below it) with its contents.
std::map<std::string, std::string> files_in(const std::filesystem::path& dir);

// The six header lines of a data file (LF here, DATE for the summary date), as the reports of
// `call` from a log typed as `typed` open it; `his` picks the HIS column line.
std::string data_file_header(const std::string& call, const std::string& typed, bool his);

// One output as the tests expect it: its name, what a failed open says, and whether a run with
// too few data writes it (one that is not is left empty).
struct expected_output {
    std::string name;  // after the base name when `after_log`, else the whole name
    bool after_log;
    std::string open_message;
    bool written_when_too_few;
};

// Every output in its fixed order: the one list that the tests take the outputs from; the
// report page last, with `html`.
const std::vector<expected_output>& expected_outputs(bool html = false);

// The base of the outputs beside a log typed as `typed`: its directory as typed, then its own
// name up to the last dot when that is longer than eight characters, else eight of its own name.
std::string base_of(const std::string& typed);

// The output names for a log typed as `typed`, in their fixed order.
std::vector<std::string> output_names(const std::string& typed, bool html = false);

// The summary date ("dd.mm.yy hh:mm:ss") in `text` after `label`, or "" when there is none.
std::string date_after(const std::string& text, const std::string& label);

// `text` with each well-formed summary date (after "Summary date: ") replaced by DATE, so that
// two runs a second apart compare equal.
std::string undated(std::string text);

// files_in(dir), each file undated.
std::map<std::string, std::string> undated_files_in(const std::filesystem::path& dir);

// How often `part` occurs in `text`, overlapping occurrences too.
std::size_t occurrences(const std::string& text, const std::string& part);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// Path to a file in the source tree (for the sample log).
std::filesystem::path source_path(const std::string& relative);

// The program's own console texts.
inline const std::string prompt = "Enter name of CLOVER input file: ";
inline const std::string title = "Statistical Summary of CLOVER channel status data:\n\n";
inline const std::string too_few = "Not enough data for statistics.\n";

// One report line of a log: the fields padded past the 38-character minimum (CR bytes not
// counted), then CR LF.
std::string report(std::string fields);

// Checks that the summary file and both data files of `base` carry one well-formed summary
// date, the same in all three, and puts DATE in its place so that the rest compares byte for
// byte.
void undate(std::map<std::string, std::string>& files, const std::string& base);

// `count` reports of two calls, DL1ABC and W1XYZ, one a second, every tenth ecc "XX"; `shift`
// moves the times and the values along.
std::string numbered_reports(int count, int shift = 0);

// A folder in memory where there is one (a sync there costs nothing), else the temporary
// directory: for the tests that run the program hundreds of times.
std::filesystem::path fast_scratch_base();

// Whether the tests run the release build natively: where the heavy loops (hundreds of runs,
// racers) run, once.
bool native_release_build();

// `s` in single quotes for the shell, with its own single quotes escaped.
std::string shell_quote(const std::string& s);

// The headless browser on the PATH: Debian's chromium-headless-shell, or a full Chromium; ""
// when there is none.
std::string browser();

// The DOM of `page` once its scripts have run (on virtual time, up to five seconds of it), as
// the browser serializes it; `flags` are more of the browser's own.
std::string dumped_dom(const scratch_dir& dir, const std::filesystem::path& page,
                       const std::string& flags = "");

// The same of the page at `url`, which may carry a fragment (`#station=...`).
std::string dumped_dom_of_url(const scratch_dir& dir, const std::string& url,
                              const std::string& flags = "");

// Firefox ESR where Debian installs it; "" when it is not there.
std::string firefox();

// The DOM of the page at `url` in headless Firefox, once the script expression `until` holds
// (checked every 50 ms, for up to twenty seconds).
std::string firefox_dom(const scratch_dir& dir, const std::string& url, const std::string& until);

}  // namespace linkstat_test
