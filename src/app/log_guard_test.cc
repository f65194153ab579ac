// Tests of the checks on the log before any output is opened: a regular file, and none of the
// run's own outputs under any name or link.
#include "app/log_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/output_files.h"
#include "output/plot_scripts.h"

namespace linkstat {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh directory of its own, as a run does in the user's directory.
class LogGuardTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        std::string pattern = (fs::temp_directory_path() / "linkstat_guard_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }

    void TearDown() override {
        if (old_dir_[0]) {
            EXPECT_EQ(chdir(old_dir_), 0);
        }
        std::error_code error;
        if (!dir_.empty()) fs::remove_all(dir_, error);
    }

    static void make_file(const std::string& name, const std::string& text = "120000 DL1ABC\r\n") {
        std::ofstream(name, std::ios::binary) << text;
    }

    // The check as a run makes it, on the log it has opened.
    static int output_that_is(const std::string& log_name, bool html = false) {
        std::FILE* log = open_regular_log(log_name);
        if (!log) {
            ADD_FAILURE() << log_name << " cannot be opened";
            return -2;
        }
        int index = output_that_is_log(log, log_name, html ? page_output_bit : 0u).output;
        std::fclose(log);
        return index;
    }

    std::string dir_;
    char old_dir_[PATH_MAX] = {};
};

TEST_F(LogGuardTest, OnlyARegularFileIsOpenedAsALog) {
    make_file("status.log");
    fs::create_directory("logs");
    fs::create_symlink("status.log", "link.log");
    fs::create_symlink("missing.log", "dangling.log");
    fs::create_symlink("logs", "dirlink");
    ASSERT_EQ(mkfifo("pipe.log", 0600), 0);
    struct log_case {
        const char* name;
        bool regular;
    };
    const std::vector<log_case> cases = {
        {"status.log", true}, {"link.log", true},   {"missing.log", false},
        {"logs", false},      {"dirlink", false},   {"dangling.log", false},
        {"pipe.log", false},  {"/dev/null", false}, {"", false},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        std::FILE* log = open_regular_log(c.name);
        EXPECT_EQ(log != nullptr, c.regular);
        if (!log) continue;
        // Opened without waiting, but read as a plain blocking stream.
        EXPECT_EQ(fcntl(fileno(log), F_GETFL) & O_NONBLOCK, 0);
        char first[7] = {};
        EXPECT_EQ(std::fread(first, 1, 6, log), 6u);
        EXPECT_STREQ(first, "120000");
        std::fclose(log);
    }
}

TEST_F(LogGuardTest, LogNamedAsAnOutputIsFound) {
    // The scripts follow the HIS data file, and the page the scripts.
    constexpr int last_plot = first_plot_output + plot_script_count - 1;
    constexpr int page = first_plot_output + plot_script_count;
    struct named_case {
        const char* log;
        bool html;
        int index;
    };
    const std::vector<named_case> cases = {
        {"ABCDEFGH.sum", false, summary_output},
        {"ABCDEFGH.MY", false, my_data_output},
        {"ABCDEFGH.HIS", false, his_data_output},
        {"mysnrtpt.plt", false, first_plot_output},
        {"./mysnrtpt.plt", false, first_plot_output},
        {"myhspwr.plt", false, last_plot},
        {"STATUS", false, -1},
        {"ABCDEFGH.sumx", false, -1},
        // The page is an output only when it is asked for.
        {"ABCDEFGH.html", true, page},
        {"ABCDEFGH.html", false, -1},
        {"myhspwr.plt", true, last_plot},
    };
    for (const named_case& c : cases) {
        SCOPED_TRACE(std::string("log ") + c.log + (c.html ? " with the page" : ""));
        make_file(c.log);
        EXPECT_EQ(output_that_is(c.log, c.html), c.index);
        fs::remove(c.log);
    }
}

TEST_F(LogGuardTest, LinksToTheLogAreFound) {
    make_file("LINK0911.TXT");
    EXPECT_EQ(output_that_is("LINK0911.TXT"), -1);

    // Outputs that exist but are other files do not count.
    make_file("LINK0911.sum");
    make_file("mysnrtpt.plt");
    EXPECT_EQ(output_that_is("LINK0911.TXT"), -1);

    fs::create_hard_link("LINK0911.TXT", "LINK0911.HIS");
    EXPECT_EQ(output_that_is("LINK0911.TXT"), his_data_output);

    fs::create_symlink("LINK0911.TXT", "LINK0911.MY");
    EXPECT_EQ(output_that_is("LINK0911.TXT"), my_data_output);
}

TEST_F(LogGuardTest, AnOutputWhoseIdentityCannotBeLearntCountsAsTheLog) {
    make_file("LINK0911.TXT");
    // A loop of links: its stat fails with ELOOP, and it might have led to the log.
    fs::create_symlink("loop", "LINK0911.HIS");
    fs::create_symlink("LINK0911.HIS", "loop");
    EXPECT_EQ(output_that_is("LINK0911.TXT"), his_data_output);
}

TEST_F(LogGuardTest, LogThatIsALinkToAnOutputIsFound) {
    make_file("hsdfreq.plt");
    fs::create_symlink("hsdfreq.plt", "today.log");
    EXPECT_EQ(output_that_is("today.log"), first_plot_output + 5);
}

}  // namespace
}  // namespace linkstat
