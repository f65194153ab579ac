// Test harness for the end-to-end tests: the real binary, a real directory, real files.
#include "run_helpers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace linkstat_test {

namespace fs = std::filesystem;

// run_linkstat_redirected looks for this path on each run. Where it is absent the program still
// runs, but the peak is reported as -1.
constexpr const char* gnu_time = "/usr/bin/time";

scratch_dir::scratch_dir() : scratch_dir(fs::temp_directory_path()) {}

// mkdtemp fills in the X's in place, so root_ may be taken from pattern only after the call. The
// program works in "run", while its captured streams go to the sibling "io", so a listing of "run"
// shows none of the harness's own files.
scratch_dir::scratch_dir(const fs::path& base) {
    std::string pattern = (base / "linkstat-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    run_ = root_ / "run";
    fs::create_directory(run_);
    fs::create_directory(root_ / "io");
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // Tests may leave read-only directories behind; give write access back first.
    for (auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
        // is_directory follows links, so a link to a folder would pass it. The second test keeps
        // the permission change from reaching a target outside the scratch directory.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            // The iterator enters a folder only after this body has run, so a folder that was
            // closed to its owner can be read by then.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root_, ignored);
}

// Single quotes keep everything literal but a single quote itself, so that one closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty string becomes '',
// which is still an argument.
std::string shell_quote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> program_argv() {
    // A cross-built program runs under the emulator that runs the tests themselves.
    std::vector<std::string> words;
    std::istringstream emulator(LINKSTAT_EMULATOR);
    // Splitting at whitespace makes each option of the emulator a word of its own. An empty
    // setting adds no word, and the program then comes first.
    for (std::string word; emulator >> word;)
        words.push_back(word);
    // Only the test build of the program reads the test-only block size.
    words.push_back(std::getenv(block_bytes_variable) ? LINKSTAT_KNOBS_BINARY : LINKSTAT_BINARY);
    return words;
}

// On Linux /dev/shm is held in memory, which suits tests that repeat many runs. Making entries in
// it takes both write and search permission, hence the two bits; otherwise the usual temporary
// directory serves.
fs::path fast_scratch_base() {
    std::error_code error;
    if (fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

// Decided by the build's own macros: false with sanitizers, else true only when no emulator is
// set. Tests use it to skip or shorten their long loops.
bool native_release_build() {
#if defined(LINKSTAT_SANITIZED)
    return false;
#else
    return std::string(LINKSTAT_EMULATOR).empty();
#endif
}

// Quotes word by word, so that the shell still sees the emulator, its options and the program as
// separate arguments. words[0] exists because program_argv ends by adding a binary in any case.
std::string program_command() {
    std::vector<std::string> words = program_argv();
    std::string command = shell_quote(words[0]);
    for (std::size_t i = 1; i < words.size(); ++i) {
        command += ' ';
        command += shell_quote(words[i]);
    }
    return command;
}

std::string console_text(std::string text, const std::vector<std::string>& args) {
#ifdef LINKSTAT_TESTED_ON_WINDOWS
    // CSV output is handed back with its line ends untouched, so a test of it sees the exact
    // bytes; other text is compared with plain LF.
    if (std::find(args.begin(), args.end(), "--csv") == args.end())
        return replace_all(std::move(text), "\r\n", "\n");
#else
    (void)args;
#endif
    return text;
}

// Standard input comes from a file, so the program meets the end of input right after the typed
// text, and at once when that is empty. The empty output path passed on means that stdout is
// captured.
run_result run_linkstat(const scratch_dir& dir, const std::string& typed,
                        const std::vector<std::string>& args, const std::string& launcher) {
    fs::path input = dir.run().parent_path() / "io" / "stdin";
    write_file(input, typed);
    return run_linkstat_redirected(dir, input, args, {}, launcher);
}

// Builds one shell line: cd, then the optional time and launcher, the program, its arguments and
// the redirections. The cd comes first, so a relative input or output path is resolved in the run
// folder, not in the test's own directory.
run_result run_linkstat_redirected(const scratch_dir& dir, const fs::path& input,
                                   const std::vector<std::string>& args, const fs::path& output,
                                   const std::string& launcher) {
    fs::path io = dir.run().parent_path() / "io";
    std::string command = "cd ";
    command += shell_quote(dir.run().string());
    command += " && ";
    // GNU time measures the program's own peak memory; the test process's pages, which a
    // forked child shares until it runs another program, would count in the child's peak.
    bool measured = fs::exists(gnu_time);
    // With -o the figure goes to a file of its own and stays out of the captured stderr. With -q a
    // failing program adds no message before the number, which atol below would otherwise read as
    // 0.
    if (measured)
        command +=
            std::string(gnu_time) + " -q -f %M -o " + shell_quote((io / "peak").string()) + " ";
    // Quoted as a single word, so a launcher cannot bring arguments with it. It stands behind time
    // and is therefore measured too.
    if (!launcher.empty()) command += shell_quote(launcher) + " ";
    command += program_command();
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    // When the caller names an output, stdout goes there and result.out stays empty; the caller
    // reads the file.
    fs::path out = output.empty() ? io / "stdout" : output;
    command += " <" + shell_quote(input.string()) + " >" + shell_quote(out.string()) + " 2>" +
               shell_quote((io / "stderr").string());
    int raw = std::system(command.c_str());
    run_result result;
    // std::system returns a wait status, not an exit code. -1 stands for a shell that did not exit
    // normally.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = console_text(output.empty() ? read_file(io / "stdout") : "", args);
    // The empty argument list is deliberate: --csv exempts only stdout from the line-end
    // conversion, never stderr.
    result.err = console_text(read_file(io / "stderr"), {});
    result.peak_kib = measured ? std::atol(read_file(io / "peak").c_str()) : -1;
    return result;
}

// Replaces any earlier content. Binary mode keeps CR LF as given on every platform. Throws if the
// stream has failed, as when the path cannot be opened.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A marker instead of an exception lets a comparison fail with readable text. An empty file
    // gives "" and so stays distinct from a missing one.
    if (!in) return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::map<std::string, std::string> files_in(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& entry : fs::directory_iterator(dir)) {
        // Follows links, so a link to a regular file is listed under the link's name with its
        // target's bytes. Subfolders are neither listed nor entered.
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

// Gives the header with DATE in place of the date, the form that undated and undate leave. The two
// column lines differ by one space before "phs".
std::string data_file_header(const std::string& call, const std::string& typed, bool his) {
    return "#Status data for " + call + ".\n#Input file is [" + typed +
           "].\n#Summary date: DATE\n#(ecc = \"XX\" written as \"110\")\n\n" +
           (his ? "#H/M/S   mod  b tp SNR df  phs ecc pwr\n"
                : "#H/M/S   mod  b tp SNR df phs ecc pwr\n");
}

const std::vector<expected_output>& expected_outputs(bool html) {
    static const std::vector<expected_output> outputs = {
        {".sum", true, "Cannot open main output file.", true},
        {".MY", true, "Cannot open .MY file.", true},
        {".HIS", true, "Cannot open .HIS file.", true},
        {"mysnrtpt.plt", false, "Cannot open mysnrtpt.plt file.", false},
        {"hssnrtpt.plt", false, "Cannot open hssnrtpt.plt file.", false},
        {"myphsecc.plt", false, "Cannot open myphsecc.plt file.", false},
        {"hsphsecc.plt", false, "Cannot open hsphsecc.plt file.", false},
        {"mydfreq.plt", false, "Cannot open mydfreq.plt file.", false},
        {"hsdfreq.plt", false, "Cannot open hsdfreq.plt file.", false},
        {"myhspwr.plt", false, "Cannot open myhspwr.plt file.", false},
    };
    // Copies the first table and appends to it, so an index means the same output with or without
    // html. Both tables are static, which keeps the returned references valid.
    static const std::vector<expected_output> with_html = [] {
        std::vector<expected_output> all = outputs;
        all.push_back({".html", true, "Cannot open .html file.", true});
        return all;
    }();
    return html ? with_html : outputs;
}

std::string base_of(const std::string& typed) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole string is the
    // file name.
    std::size_t own = typed.rfind('/') + 1;
    std::string file = typed.substr(own);
    std::size_t dot = file.rfind('.');
    std::size_t stem = dot == std::string::npos ? file.size() : dot;
    // A stem over eight characters is kept whole; otherwise the first eight characters of the name
    // are taken, dot included. So logs/LINK0911.TXT gives logs/LINK0911, LONGNAME12.TXT gives
    // LONGNAME12, and x1.log stays x1.log.
    return typed.substr(0, own) + (stem > 8 ? file.substr(0, stem) : file.substr(0, 8));
}

std::vector<std::string> output_names(const std::string& typed, bool html) {
    std::string base = base_of(typed);
    std::vector<std::string> names;
    for (const expected_output& output : expected_outputs(html))
        names.push_back(output.after_log ? base + output.name : output.name);
    return names;
}

std::string date_after(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    if (at == std::string::npos) return "";
    // 17 is the length of "dd.mm.yy hh:mm:ss". Only the first label is looked at, and only the
    // shape is checked, not whether the date exists.
    std::string rest = text.substr(at + label.size(), 17);
    static const std::regex date(R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d)");
    return std::regex_match(rest, date) ? rest : "";
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Advancing by one counts overlapping matches too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string undated(std::string text) {
    const std::string label = "Summary date: ";
    for (std::size_t at = 0; (at = text.find(label, at)) != std::string::npos;) {
        at += label.size();
        // The substring starts at this very label, so date_after checks the date here and not an
        // earlier one. Text of another shape stays as it is, for a comparison to show.
        if (!date_after(text.substr(at - label.size()), label).empty())
            text.replace(at, 17, "DATE");
    }
    // The pages print the run's date as ISO 8601, to the minute.
    const std::string page_label = "<dt>Run</dt><dd>";
    static const std::regex page_date(R"(\d{4}-\d\d-\d\d \d\d:\d\d)");
    for (std::size_t at = 0; (at = text.find(page_label, at)) != std::string::npos;) {
        at += page_label.size();
        if (std::regex_match(text.substr(at, 16), page_date)) text.replace(at, 16, "DATE");
    }
    return text;
}

std::map<std::string, std::string> undated_files_in(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files = files_in(dir);
    for (auto& [name, bytes] : files)
        bytes = undated(bytes);
    return files;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    // Stepping over the inserted text keeps a replacement that contains the pattern, such as LF to
    // CR LF, from being replaced again.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

fs::path source_path(const std::string& relative) {
    return fs::path(LINKSTAT_SOURCE_DIR) / relative;
}

std::string report(std::string fields) {
    // The reader drops CR bytes, so they do not count towards the length.
    std::size_t visible = 0;
    for (char c : fields)
        visible += c != '\r';
    // Pads to 40 characters without counting CR: "abc" and a CR count as 3 and get 37 spaces,
    // which makes 41 bytes before the line end.
    if (visible < 40) fields.append(40 - visible, ' ');
    return fields + "\r\n";
}

// Checks that the three files carry the same date before masking it, which undated does not. The
// ASSERT macros need a void function and leave only this one, so after a failure the caller goes
// on with files partly changed.
void undate(std::map<std::string, std::string>& files, const std::string& base) {
    auto sum = files.find(base + ".sum");
    ASSERT_NE(sum, files.end()) << base << ".sum is missing";
    std::string date = date_after(sum->second, "Summary date: ");
    ASSERT_FALSE(date.empty()) << "no dd.mm.yy hh:mm:ss date in " << base << ".sum";
    for (const char* ext : {".sum", ".MY", ".HIS"}) {
        auto file = files.find(base + ext);
        ASSERT_NE(file, files.end()) << base << ext << " is missing";
        EXPECT_EQ(date_after(file->second, "Summary date: "), date) << base << ext;
        file->second = replace_all(file->second, "Summary date: " + date, "Summary date: DATE");
    }
}

// Each report is one second after the last, and its fields cycle with different periods. For i = 7
// the line holds 000007, W1XYZ, -3, 107, 17, -13, 7, 7 and 47; every i divisible by ten has XX in
// the second-to-last field. A shift starts the sequence later, so two logs of equal count differ
// in their bytes.
std::string numbered_reports(int count, int shift) {
    std::string log;
    for (int n = 0; n < count; ++n) {
        int i = n + shift;
        const char* call = i % 2 ? "W1XYZ " : "DL1ABC";
        char line[80];
        // The temporary from to_string lives until this whole call ends, so its c_str stays valid
        // while the line is formatted.
        std::snprintf(line, sizeof line,
                      "%02d%02d%02d  %s  8P2A  %2d  %3d  %2d  %3d  %2d  %s  %2d\r\n", i / 3600 % 24,
                      i / 60 % 60, i % 60, call, i % 7 - 3, 100 + i % 90, 10 + i % 20, i % 40 - 20,
                      i % 30, i % 10 ? std::to_string(i % 100).c_str() : "XX", 40 + i % 50);
        log += line;
    }
    return log;
}

// The headless browser on the PATH: Debian's chromium-headless-shell, or a full Chromium.
std::string browser() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The name is the outer loop: an earlier name anywhere on the PATH wins over a later name in
    // an earlier folder.
    for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
        std::size_t start = 0;
        // With <= an empty entry at the end is tried as well; it yields a bare name, looked up in
        // the current directory. After the last entry start is size + 1, which ends the loop.
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
            start = end + 1;
        }
    }
    return "";
}

// The DOM of the page at `url` (a fragment of the address included) once its scripts have run,
// as the browser serializes it; `flags` are more of the browser's own.
std::string dumped_dom_of_url(const scratch_dir& dir, const std::string& url,
                              const std::string& flags) {
    // The flags go in unquoted right behind the browser's path, so they may hold several options
    // but must begin with a space.
    std::string command = shell_quote(browser()) + flags +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          shell_quote(dir.at("profile").string());
    // Chromium's sandbox refuses to start as root, which is how CI runs.
    if (geteuid() == 0) command += " --no-sandbox";
    fs::path dom = dir.at("dom.html");
    // Virtual time runs until the page's timers are done, so that a dump sees their work.
    command += " --virtual-time-budget=5000 --dump-dom " + shell_quote(url) + " >" +
               shell_quote(dom.string()) + " 2>/dev/null";
    // EXPECT rather than ASSERT, since this function returns a value. After a failure it still
    // returns what the dump file holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(dom);
}

std::string dumped_dom(const scratch_dir& dir, const fs::path& page, const std::string& flags) {
    // fs::absolute resolves a relative page against the test's own directory, as a file URL needs
    // a full path.
    return dumped_dom_of_url(dir, "file://" + fs::absolute(page).string(), flags);
}

// Looks at one fixed path and not along the PATH, unlike browser; empty means that it is not there
// or may not be executed.
std::string firefox() {
    const char* path = "/usr/bin/firefox-esr";
    return access(path, X_OK) == 0 ? path : "";
}

// Firefox dumps no DOM itself: a small client drives it over its remote protocol.
std::string firefox_dom(const scratch_dir& dir, const std::string& url, const std::string& until) {
    fs::path dom = dir.at("firefox-dom.html");
    // The browser's path reaches the client through the environment, while the URL and until are
    // its arguments, each quoted as one word.
    std::string command = "LINKSTAT_FIREFOX=" + shell_quote(firefox()) + " python3 " +
                          shell_quote(source_path("tests/firefox_dom.py").string()) + " " +
                          shell_quote(url) + " " + shell_quote(until) + " >" +
                          shell_quote(dom.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(dom);
}

}  // namespace linkstat_test
