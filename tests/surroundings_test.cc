// What surrounds a run and has nothing to do with the log: a console pipe that closes, standard
// streams that are closed at the start, FIFOs under output names, and a name that never ends.
// The program is started here directly, so that its descriptors can be set up one by one and a
// run that hangs is stopped.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

// What the program wrote on its console, redirected to `path`, with LF line ends.
std::string console_file(const std::filesystem::path& path) {
    return console_text(read_file(path), {});
}

namespace fs = std::filesystem;

const std::string prompt = "Enter name of CLOVER input file: ";
constexpr std::size_t name_room = PATH_MAX;
constexpr int closed = -1;

// The program's standard descriptors: each a descriptor of this process, or closed.
struct std_fds {
    int in, out, err;
};

struct spawned {
    int status;  // exit status, 128 + the signal that ended it, or -1 when it had to be stopped
    std::string err;
};

// Where the captured standard error goes: beside the run directory, never among its files.
fs::path err_path(const scratch_dir& dir) {
    return dir.run().parent_path() / "io" / "spawned-err";
}

// Runs the program in `dir` on `fds` (standard error captured when `fds.err` is 0), with
// SIGPIPE at its default as a shell leaves it, and stops it after `seconds`. Closes `fds`.
spawned spawn_linkstat(const scratch_dir& dir, std_fds fds, int seconds = 20) {
    if (fds.err == 0)
        fds.err = open(err_path(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Built before the fork: the child only calls what is safe there.
    std::vector<std::string> words = program_argv();
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.run().c_str()) != 0) _exit(120);
        std::signal(SIGPIPE, SIG_DFL);
        int sources[3] = {fds.in, fds.out, fds.err};
        // Moved clear of 0 to 2 first, so that placing one cannot overwrite another.
        for (int& fd : sources)
            if (fd != closed) fd = fcntl(fd, F_DUPFD, 10);
        for (int target = 0; target < 3; ++target) {
            if (sources[target] == closed) {
                close(target);
            } else if (dup2(sources[target], target) != target) {
                _exit(121);
            }
        }
        execvp(argv[0], argv.data());
        _exit(122);
    }
    for (int fd : {fds.in, fds.out, fds.err})
        if (fd > 2) close(fd);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    while (waitpid(child, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &raw, 0);
            return {-1, console_file(err_path(dir))};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, console_file(err_path(dir))};
}

// A descriptor of this process that the program does not inherit unless it is placed.
int open_fd(const fs::path& path, int flags) {
    return open(path.c_str(), flags | O_CLOEXEC, 0600);
}

// Standard input holding `typed`.
int typed_input(const scratch_dir& dir, const std::string& typed) {
    fs::path path = dir.run().parent_path() / "io" / "spawned-in";
    write_file(path, typed);
    return open_fd(path, O_RDONLY);
}

fs::path out_path(const scratch_dir& dir) {
    return dir.run().parent_path() / "io" / "spawned-out";
}

int captured_output(const scratch_dir& dir) {
    return open_fd(out_path(dir), O_WRONLY | O_CREAT | O_TRUNC);
}

// Every name in `dir`, of any kind.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

const std::string log_name = "sample.log";

void put_sample_log(const scratch_dir& dir) {
    fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
}

// A normal run of the sample log: its console text and every file it leaves, dates taken out.
struct reference_run {
    std::string out;
    std::map<std::string, std::string> files;
};

const reference_run& sample_reference() {
    static const reference_run reference = [] {
        scratch_dir dir;
        put_sample_log(dir);
        run_result run = run_linkstat(dir, log_name + "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        return reference_run{undated(run.out), undated_files_in(dir.run())};
    }();
    return reference;
}

TEST(Surroundings, AConsolePipeClosedByItsReaderLosesNoFile) {
    scratch_dir dir;
    put_sample_log(dir);
    int console[2];
    ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
    close(console[0]);

    spawned run = spawn_linkstat(dir, {typed_input(dir, log_name + "\n"), console[1], 0});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot write standard output\nlinkstat: standard output: Broken pipe\n");
    EXPECT_EQ(undated_files_in(dir.run()), sample_reference().files);
}

TEST(Surroundings, ClosedStandardStreamsTakeNoFileAndHideNoFailure) {
    struct closed_case {
        const char* label;
        bool in_open, out_open, err_open;
        int status;
        std::string out, err;  // where open
        bool files_made;       // the files of a normal run, or none at all
    };
    const std::string lost =
        "Cannot write standard output\nlinkstat: standard output: Bad file descriptor\n";
    const std::string no_name = prompt + "No input file name given.\n";
    const std::vector<closed_case> cases = {
        {"output and error", true, false, false, 1, "", "", true},
        {"output", true, false, true, 1, "", lost, true},
        {"error", true, true, false, 0, sample_reference().out, "", true},
        // A closed input is read through a stand-in that refuses it, and says so.
        {"input", false, true, true, 1, no_name, "linkstat: standard input: Bad file descriptor\n",
         false},
        {"all three", false, false, false, 1, "", "", false},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(std::string("closed: ") + c.label);
        scratch_dir dir;
        put_sample_log(dir);

        spawned run = spawn_linkstat(
            dir, {c.in_open ? typed_input(dir, log_name + "\n") : closed,
                  c.out_open ? captured_output(dir) : closed, c.err_open ? 0 : closed});

        EXPECT_EQ(run.status, c.status);
        if (c.out_open) {
            EXPECT_EQ(undated(console_file(out_path(dir))), c.out);
        }
        if (c.err_open) {
            EXPECT_EQ(run.err, c.err);
        }
        std::map<std::string, std::string> expected = sample_reference().files;
        if (!c.files_made) expected = {{log_name, expected.at(log_name)}};
        EXPECT_EQ(undated_files_in(dir.run()), expected);
    }
}

TEST(Surroundings, AFifoWithoutAReaderIsAnOutputThatCannotBeOpened) {
    const std::vector<std::string> names = output_names(log_name);
    // The first, a data file, the first script and the last output.
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{3}, names.size() - 1}) {
        const std::string& message = expected_outputs()[k].open_message;
        SCOPED_TRACE(names[k]);
        scratch_dir dir;
        put_sample_log(dir);
        std::map<std::string, std::string> expected = {{log_name, read_file(dir.at(log_name))}};
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string old = crlf("old " + names[i] + "\n");
            if (i == k) {
                ASSERT_EQ(mkfifo(dir.at(names[i]).c_str(), 0600), 0);
                continue;
            }
            write_file(dir.at(names[i]), old);
            expected[names[i]] = old;
        }

        spawned run =
            spawn_linkstat(dir, {typed_input(dir, log_name + "\n"), captured_output(dir), 0});

        ASSERT_NE(run.status, -1) << "the run waited for a reader of " << names[k];
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(console_file(out_path(dir)), prompt + message);
        EXPECT_EQ(run.err,
                  "linkstat: " + names[k] + ": neither a regular file nor a character device\n");
        EXPECT_EQ(files_in(dir.run()), expected);
        EXPECT_EQ(fs::status(dir.at(names[k])).type(), fs::file_type::fifo);
    }
}

TEST(Surroundings, OutputsOnACharacterDeviceStillWork) {
    scratch_dir dir;
    put_sample_log(dir);
    std::map<std::string, std::string> expected = sample_reference().files;
    for (const std::string name : {"sample.l.HIS", "mysnrtpt.plt", "myhspwr.plt"}) {
        fs::create_symlink("/dev/null", dir.at(name));
        expected.erase(name);
    }

    spawned run = spawn_linkstat(dir, {typed_input(dir, log_name + "\n"), captured_output(dir), 0});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(undated(console_file(out_path(dir))), sample_reference().out);
    EXPECT_EQ(undated_files_in(dir.run()), expected);
}

// Standard input from a process that writes `byte` until its reader goes away.
struct endless_input {
    int fd;
    pid_t writer;
};

endless_input endless(char byte) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {closed, -1};
    pid_t writer = fork();
    if (writer == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        close(ends[0]);
        const std::string block(1 << 16, byte);
        while (write(ends[1], block.data(), block.size()) > 0) {
        }
        _exit(0);
    }
    close(ends[1]);
    return {ends[0], writer};
}

TEST(Surroundings, AnEndlessNameIsRefusedInBoundedTime) {
    struct endless_case {
        const char* label;
        char byte;
        std::string out;
        std::string err;
    };
    const std::string kept(name_room - 1, 'a');
    const std::vector<endless_case> cases = {
        {"zero bytes", '\0', prompt + "No input file name given.\n", ""},
        {"letters", 'a', prompt + "Cannot open " + kept + "\n",
         "linkstat: " + kept + ": File name too long\n"},
    };
    for (const endless_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        endless_input input = endless(c.byte);
        ASSERT_NE(input.fd, closed);

        spawned run = spawn_linkstat(dir, {input.fd, captured_output(dir), 0});
        kill(input.writer, SIGKILL);
        waitpid(input.writer, nullptr, 0);

        ASSERT_NE(run.status, -1) << "the run kept on reading its name";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(console_file(out_path(dir)), c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(entries(dir.run()).empty());
    }

    // The same from /dev/zero itself.
    scratch_dir dir;
    spawned run = spawn_linkstat(dir, {open_fd("/dev/zero", O_RDONLY), captured_output(dir), 0});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(console_file(out_path(dir)), prompt + "No input file name given.\n");
    EXPECT_TRUE(entries(dir.run()).empty());
}

TEST(Surroundings, ANameThatDoesNotFitIsRefusedEvenWhereItsStartNamesALog) {
    // "./" repeated, then a name: the path of the longest word that fits, and of one more byte,
    // whose first name_room - 1 bytes still name a log ("LO").
    std::string longest;
    while (longest.size() < name_room - 4)
        longest += "./";
    const std::string fits = longest.substr(0, name_room - 4) + "LOG";
    const std::string too_long = longest.substr(0, name_room - 4) + "/LOG";
    ASSERT_EQ(fits.size(), name_room - 1);
    ASSERT_EQ(too_long.size(), name_room);

    scratch_dir refused_dir;
    for (const char* name : {"LOG", "LO"})
        fs::copy_file(source_path("examples/sample.log"), refused_dir.at(name));
    std::set<std::string> before = entries(refused_dir.run());
    spawned refused = spawn_linkstat(
        refused_dir, {typed_input(refused_dir, too_long + "\n"), captured_output(refused_dir), 0});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(console_file(out_path(refused_dir)),
              prompt + "Cannot open " + too_long.substr(0, name_room - 1) + "\n");
    EXPECT_EQ(entries(refused_dir.run()), before);

    // The name that fits is taken as the log; its summary beside it has a name one byte too long.
    scratch_dir fits_dir;
    fs::copy_file(source_path("examples/sample.log"), fits_dir.at("LOG"));
    spawned accepted = spawn_linkstat(
        fits_dir, {typed_input(fits_dir, fits + "\n"), captured_output(fits_dir), 0});
    EXPECT_EQ(accepted.status, 1);
    EXPECT_EQ(accepted.err, "linkstat: " + fits + ".sum: File name too long\n");
    EXPECT_EQ(console_file(out_path(fits_dir)), prompt + "Cannot open main output file.");
    EXPECT_EQ(entries(fits_dir.run()), std::set<std::string>{"LOG"});
}

}  // namespace
}  // namespace linkstat_test
