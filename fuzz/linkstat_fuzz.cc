// libFuzzer target: any bytes go through the whole run as the log, from the typed name to the
// last plot script, in a scratch directory of its own. Each input runs three times: as it is,
// behind a comment line that puts it across the end of the reader's first buffer fill, and with
// three workers on blocks of a few bytes; all three runs must write the same outputs.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/output_files.h"
#include "app/run.h"
#include "input/line_reader.h"

namespace {

const char* const log_name = "fuzz.log";
// Every output a run with the page may write, named by the program's own table.
const std::vector<std::string> output_names = [] {
    std::vector<std::string> names;
    for (int i = 0; i < linkstat::output_file_count; ++i)
        names.push_back(linkstat::output_file_name(i, log_name));
    return names;
}();

std::string scratch;

void remove_scratch() {
    std::remove((scratch + "/" + log_name).c_str());
    for (const std::string& name : output_names)
        std::remove((scratch + "/" + name).c_str());
    rmdir(scratch.c_str());
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "linkstat_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool ends_with(const std::string& text, const char* tail) {
    std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string read_back(const char* name) {
    std::string bytes;
    if (std::FILE* f = std::fopen(name, "rb")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

void write_log(const std::string& bytes) {
    std::FILE* log = std::fopen(log_name, "wb");
    if (!log || std::fwrite(bytes.data(), 1, bytes.size(), log) != bytes.size() ||
        std::fclose(log) != 0) {
        fail("cannot write the log", "");
    }
}

// Whether `errors` holds nothing but the lines that doubt the log's lines, which any log may earn
// and which leave the outputs as they are.
bool only_line_doubts(const std::string& errors) {
    const std::string head = std::string("linkstat: ") + log_name + ": ";
    for (std::size_t at = 0; at < errors.size();) {
        std::size_t end = errors.find('\n', at);
        if (end == std::string::npos) return false;
        std::string line = errors.substr(at, end - at);
        bool doubt = line.compare(0, head.size(), head) == 0 &&
                     (line.find(" read as one (line ") != std::string::npos ||
                      line.find(" characters (line ") != std::string::npos);
        if (!doubt) return false;
        at = end + 1;
    }
    return true;
}

// Replaces the run's date after each `label` in `text` with `blank`, so that two runs compare.
void blank_after(std::string& text, const std::string& label, const std::string& blank) {
    for (std::size_t at = 0; (at = text.find(label, at)) != std::string::npos;) {
        at += label.size();
        text.replace(at, blank.size(), blank);
    }
}

// Everything a run leaves: its console text and the eleven outputs, the run's date blanked out
// so that two runs can be compared.
std::string run_on(const std::string& log, int jobs = 1) {
    for (const std::string& name : output_names)
        std::remove(name.c_str());
    write_log(log);
    char typed[] = "fuzz.log\n";
    std::FILE* name_input = fmemopen(typed, sizeof typed - 1, "r");
    char* out = nullptr;
    char* err = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* console = open_memstream(&out, &out_size);
    std::FILE* errors = open_memstream(&err, &err_size);
    if (!name_input || !console || !errors) fail("cannot open the standard streams", "");

    // With the report page, so that its series and escapes see every kind of log too.
    linkstat::options opts;
    opts.jobs = jobs;
    opts.optional_outputs = linkstat::page_output_bit;
    int status = linkstat::run_linkstat(name_input, console, errors, opts);
    std::fclose(name_input);
    std::fclose(console);
    std::fclose(errors);
    std::string console_text(out, out_size), error_text(err, err_size);
    std::free(out);
    std::free(err);

    // Whatever the log holds, the run ends normally: with the summary's last line or with too
    // little data, nothing on the error stream but the doubts about its lines, and the log as it
    // was.
    if (status != 0) fail("exit status is not 0", console_text + error_text);
    if (!ends_with(console_text, "16PSM\n") &&
        !ends_with(console_text, "Not enough data for statistics.\n")) {
        fail("the console does not end with the summary or the no-data line", console_text);
    }
    if (!only_line_doubts(error_text))
        fail("something was written to the error stream", error_text);
    if (read_back(log_name) != log) fail("the log was changed", "");

    std::string all = console_text;
    for (const std::string& name : output_names) {
        all += "\n=== " + name + "\n" + read_back(name.c_str());
    }
    blank_after(all, "Summary date: ", "dd.mm.yy hh:mm:ss");
    blank_after(all, "<dt>Run</dt><dd>", "yyyy-mm-dd hh:mm");
    return all;
}

// A comment line of `n` bytes (an empty line when n is 1): it is passed over, so the log
// behind it gives the same outputs, but the log's bytes now come in the reader's second fill.
std::string comment_line(std::size_t n) {
    if (n == 0) return "";
    if (n == 1) return "\n";
    return "#" + std::string(n - 2, '-') + "\n";
}

// The run writes into the current directory, so the fuzzer works in a scratch directory. Paths
// on the command line (corpus directories, artifact prefix, dictionary) are made absolute first,
// and crash files go to the directory the fuzzer was started in unless a prefix is given.
void make_paths_absolute(int* argc, char*** argv, const std::string& home) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    const char* path_flags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="};
    bool prefix_given = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        if (i > 0 && arg[0] != '-' && arg[0] != '/') arg = home + "/" + arg;
        for (const char* flag : path_flags) {
            std::size_t n = std::strlen(flag);
            if (arg.compare(0, n, flag) != 0) continue;
            if (std::strcmp(flag, "-artifact_prefix=") == 0) prefix_given = true;
            if (arg[n] != '/') arg.insert(n, home + "/");
        }
        args.push_back(arg);
    }
    if (!prefix_given) args.push_back("-artifact_prefix=" + home + "/");
    for (std::string& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    char home[4096];
    if (!getcwd(home, sizeof home)) {
        std::perror("linkstat_fuzz: getcwd");
        std::exit(1);
    }
    make_paths_absolute(argc, argv, home);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/linkstat-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        std::perror("linkstat_fuzz: scratch directory");
        std::exit(1);
    }
    scratch = pattern;
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string log(reinterpret_cast<const char*>(data), size);
    std::string plain = run_on(log);

    // The last byte picks where the first fill ends inside the input, so the mutator can move
    // that point across every line end, CR, NUL and Ctrl-Z.
    std::size_t split = size ? data[size - 1] * 17u % (size + 1) : 0;
    std::string shifted = run_on(comment_line(linkstat::read_buffer_size - split) + log);
    if (shifted != plain) {
        fail("the log behind a comment line gives other outputs",
             "as it is:\n" + plain + "\nbehind a comment line:\n" + shifted);
    }

    // The first byte picks the block size, so that short inputs span many blocks.
    std::string block = std::to_string(size ? 1 + data[0] % 61 : 1);
    setenv("LINKSTAT_BLOCK_BYTES", block.c_str(), 1);
    std::string in_blocks = run_on(log, 3);
    unsetenv("LINKSTAT_BLOCK_BYTES");
    if (in_blocks != plain) {
        fail("three workers on small blocks give other outputs",
             "blocks of " + block + "\none worker:\n" + plain + "\nthree workers:\n" + in_blocks);
    }
    return 0;
}
