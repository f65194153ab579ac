// What a run replaces where others share its folders: links that another user planted in a
// sticky folder, a racer that swaps a file and a link during the runs, the owners and modes of
// the files that root replaces, and runs at once over the same outputs. The cases of another
// user need root, which the test command is; elsewhere they are skipped.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

const std::string log_name = "LINK0911.TXT";
const std::string foreign_link =
    "a link in a sticky world-writable folder, owned by neither you nor the folder's owner";

// A user of its own for the test, made with useradd and removed with userdel.
class test_user {
  public:
    test_user() {
        std::string name = "lstest" + std::to_string(getpid());
        // Another test of the machine may hold the user database's lock for a moment.
        for (int attempt = 0; attempt < 20 && !made(name); ++attempt) {
            std::system(
                ("useradd -M -U -s /usr/sbin/nologin " + name + " >/dev/null 2>&1").c_str());
            if (!made(name)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~test_user() {
        if (!name_.empty()) std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
    }
    test_user(const test_user&) = delete;
    test_user& operator=(const test_user&) = delete;

    bool exists() const { return !name_.empty(); }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // A symbolic link at `at` to `to`, owned by this user, as if the user had made it.
    void plant_link(const fs::path& to, const fs::path& at) const {
        fs::create_symlink(to, at);
        EXPECT_EQ(lchown(at.c_str(), uid_, gid_), 0);
    }

  private:
    bool made(const std::string& name) {
        if (const passwd* entry = getpwnam(name.c_str())) {
            name_ = name;
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
            return true;
        }
        return false;
    }

    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

#define REQUIRE_ROOT_AND_USER(user)                                                        \
    do {                                                                                   \
        if (geteuid() != 0) GTEST_SKIP() << "only root may make a user and own its files"; \
        ASSERT_TRUE((user).exists()) << "useradd failed";                                  \
    } while (false)

// The names and bytes of everything below `dir`: anything written through a link shows.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = entry.path().lexically_relative(dir).string();
        found[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                      : entry.is_regular_file() ? read_file(entry.path())
                                                : "<other>";
    }
    return found;
}

// A folder that only root may enter, holding a file that only root may read.
fs::path root_only_folder(const scratch_dir& dir) {
    fs::path secret = dir.run().parent_path() / "secret";
    fs::create_directory(secret);
    write_file(secret / "file", "root's own bytes\n");
    write_file(secret / log_name, numbered_reports(40));
    fs::permissions(secret / "file", fs::perms(0600));
    fs::permissions(secret, fs::perms(0700));
    return secret;
}

TEST(Replacing, LinksThatAnotherUserPlantedInAStickyFolderAreNotFollowed) {
    test_user user;
    REQUIRE_ROOT_AND_USER(user);
    // The kernel's own protection refuses the linked folder of the log before linkstat can.
    bool kernel_guards = read_file("/proc/sys/fs/protected_symlinks") == "1\n";
    struct planted_case {
        const char* label;
        const char* name;   // the planted link
        std::string to;     // its target: "SECRET/" is the root-only folder
        bool by_user;       // planted by the other user (else by root, who runs)
        mode_t folder;      // the mode of the folder that the run writes in
        std::string typed;  // the log's name as typed
        std::string out, err;
    };
    const std::string rule = ": " + foreign_link + "\n";
    const std::vector<planted_case> cases = {
        {"a script to a root-only file", "mysnrtpt.plt", "SECRET/file", true, 01777, log_name,
         "Cannot open mysnrtpt.plt file.", "linkstat: mysnrtpt.plt" + rule},
        {"a data file to a new name in a root-only folder", "LINK0911.MY", "SECRET/new", true,
         01777, log_name, "Cannot open .MY file.", "linkstat: LINK0911.MY" + rule},
        {"a script to a device", "hsdfreq.plt", "/dev/null", true, 01777, log_name,
         "Cannot open hsdfreq.plt file.", "linkstat: hsdfreq.plt" + rule},
        {"the summary to the log itself", "LINK0911.sum", "LOG", true, 01777, log_name,
         "Cannot open main output file.", "linkstat: LINK0911.sum" + rule},
        {"the log's folder to a root-only folder", "logs", "SECRET", true, 01777,
         "logs/" + log_name,
         kernel_guards ? "Cannot open logs/" + log_name + "\n" : "Cannot open main output file.",
         kernel_guards ? "" : "linkstat: logs/LINK0911.sum" + rule},
        // Where the kernel's rule would follow the link, so does the run.
        {"root's own link", "mysnrtpt.plt", "SECRET/file", false, 01777, log_name, "", ""},
        {"a link in a folder that is not sticky", "mysnrtpt.plt", "SECRET/file", true, 0777,
         log_name, "", ""},
    };
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        fs::path secret = root_only_folder(dir);
        write_file(dir.at(log_name), numbered_reports(40));
        fs::permissions(dir.run(), fs::perms(c.folder));
        std::string to = c.to == "LOG"                  ? dir.at(log_name).string()
                         : c.to.rfind("SECRET", 0) == 0 ? secret.string() + c.to.substr(6)
                                                        : c.to;
        if (c.by_user) {
            user.plant_link(to, dir.at(c.name));
        } else {
            fs::create_symlink(to, dir.at(c.name));
        }
        const std::map<std::string, std::string> secret_before = tree(secret);
        const std::map<std::string, std::string> before = tree(dir.run());

        run_result run = run_linkstat(dir, c.typed + "\n");

        if (c.out.empty()) {
            // Followed: the target is replaced and the link stays.
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(read_file(secret / "file"), secret_before.at("file"));
            EXPECT_TRUE(fs::is_symlink(dir.at(c.name)));
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, prompt + c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(tree(secret), secret_before);
        EXPECT_EQ(tree(dir.run()), before);
    }
}

TEST(Replacing, ARacerSwappingAFileAndALinkNeverGetsAWriteThrough) {
    if (!native_release_build()) GTEST_SKIP() << "the racer runs once, in the native release";
    test_user user;
    REQUIRE_ROOT_AND_USER(user);
    scratch_dir dir(fast_scratch_base());
    fs::path secret = root_only_folder(dir);
    write_file(dir.at(log_name), numbered_reports(40));
    fs::permissions(dir.run(), fs::perms(01777));
    const std::map<std::string, std::string> secret_before = tree(secret);
    const fs::path target = dir.at("mysnrtpt.plt");

    // The other user puts a plain file and a link to the root-only file in turn at one name.
    std::atomic<bool> stop{false};
    std::thread racer([&] {
        const fs::path link = dir.at("racer.link"), file = dir.at("racer.file");
        while (!stop) {
            std::error_code ignored;
            user.plant_link(secret / "file", link);
            fs::rename(link, target, ignored);
            write_file(file, "the user's own file\n");
            EXPECT_EQ(chown(file.c_str(), user.uid(), user.gid()), 0);
            fs::rename(file, target, ignored);
        }
    });
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        run_result run = run_linkstat(dir, log_name + "\n");
        refused += run.status == 1;
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
    }
    stop = true;
    racer.join();

    EXPECT_EQ(tree(secret), secret_before) << refused << " of 200 runs were refused";
    // Both sides of the race were met.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 200);
}

TEST(Replacing, ReplacedFilesKeepTheirOwnersAndLoseTheirSpecialBits) {
    test_user user;
    REQUIRE_ROOT_AND_USER(user);
    struct mode_case {
        const char* name;
        mode_t before, after;
        bool users;  // owned by the other user and group (else by root)
    };
    const std::vector<mode_case> cases = {
        {"LINK0911.MY", 0640, 0640, true},   {"mysnrtpt.plt", 04755, 0755, false},
        {"hssnrtpt.plt", 02750, 0750, true}, {"myphsecc.plt", 01644, 0644, false},
        {"LINK0911.sum", 06777, 0777, true},
    };
    scratch_dir dir;
    write_file(dir.at(log_name), numbered_reports(40));
    for (const mode_case& c : cases) {
        write_file(dir.at(c.name), "earlier\n");
        if (c.users) {
            ASSERT_EQ(chown(dir.at(c.name).c_str(), user.uid(), user.gid()), 0);
        }
        ASSERT_EQ(chmod(dir.at(c.name).c_str(), c.before), 0);
    }

    run_result run = run_linkstat(dir, log_name + "\n");

    EXPECT_EQ(run.status, 0) << run.err;
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat status;
        ASSERT_EQ(stat(dir.at(c.name).c_str(), &status), 0);
        EXPECT_NE(read_file(dir.at(c.name)), "earlier\n");
        EXPECT_EQ(status.st_mode & 07777, c.after);
        EXPECT_EQ(status.st_uid, c.users ? user.uid() : 0);
        EXPECT_EQ(status.st_gid, c.users ? user.gid() : 0);
    }

    // A file that its owner made read-only is refused, though root could write it.
    write_file(dir.at("LINK0911.HIS"), "read-only\n");
    fs::permissions(dir.at("LINK0911.HIS"), fs::perms(0444));
    const std::map<std::string, std::string> before = tree(dir.run());
    run_result refused = run_linkstat(dir, log_name + "\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, prompt + "Cannot open .HIS file.");
    EXPECT_EQ(refused.err, "linkstat: LINK0911.HIS: read-only for its owner\n");
    EXPECT_EQ(tree(dir.run()), before);
}

// A process of `user` that holds an exclusive flock on `folder` for `seconds`, as anyone who
// may read a folder can; the id of its process group, once the lock is held.
pid_t hold_folder_lock(const test_user& user, const fs::path& folder, int seconds) {
    pid_t holder = fork();
    if (holder == 0) {
        setpgid(0, 0);  // a group of its own, which the test ends whole
        std::string name = getpwuid(user.uid())->pw_name;
        execlp("runuser", "runuser", "-u", name.c_str(), "--", "flock", "-x", folder.c_str(),
               "sleep", std::to_string(seconds).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Held once root's own try without waiting fails.
    const std::string probe = "flock -n " + shell_quote(folder.string()) + " true";
    for (int i = 0; i < 500 && std::system(probe.c_str()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return holder;
}

// Another user holds the lock of an output's folder: the run waits as long as --wait says, says
// so after a second, and then fails as for an output that cannot be opened, replacing nothing;
// a lock let go within the wait lets the run succeed.
TEST(Replacing, AFolderThatAnotherUserHoldsIsWaitedForAsLongAsTheWaitSays) {
    test_user user;
    REQUIRE_ROOT_AND_USER(user);
    scratch_dir dir;
    fs::permissions(dir.run().parent_path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.run(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path folder = dir.at("st");
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    write_file(folder / log_name, numbered_reports(40));
    const std::string log = "st/" + log_name;
    for (const std::string& name : output_names(log))
        write_file(dir.at(name), "earlier " + name + "\r\n");
    const std::map<std::string, std::string> before = tree(dir.run());

    pid_t holder = hold_folder_lock(user, folder, 20);
    auto begun = std::chrono::steady_clock::now();
    run_result held = run_linkstat(dir, "", {"--wait", "2", log});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    kill(-holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.out.substr(held.out.rfind('\n') + 1), "Cannot open .MY file.");
    EXPECT_EQ(held.err,
              "linkstat: st: waiting for another run that holds this folder\n"
              "linkstat: st: held by another process for 2 s\n");
    EXPECT_GE(took, 2.0);
    EXPECT_LT(took, 3.0);
    EXPECT_EQ(tree(dir.run()), before) << "an output was replaced or a temporary left";

    holder = hold_folder_lock(user, folder, 1);
    run_result waited = run_linkstat(dir, "", {"--wait", "5", log});
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(read_file(dir.at(output_names(log)[0])).rfind("earlier", 0), std::string::npos);
    EXPECT_EQ(files_in(folder).size(), 4u) << "a temporary was left";
}

TEST(Replacing, RunsAtOnceOverTheSameOutputsLeaveOneRunsWholeSet) {
    if (!native_release_build()) GTEST_SKIP() << "the rounds run once, in the native release";
    // Two logs whose outputs have the same names; each output names the log it came from.
    const std::vector<std::string> logs = {"LINK0911.TXT", "LINK0911.LOG"};
    const std::vector<std::string> names = output_names(logs[0]);
    ASSERT_EQ(names, output_names(logs[1]));
    scratch_dir dir(fast_scratch_base());
    write_file(dir.at(logs[0]), numbered_reports(40));
    write_file(dir.at(logs[1]), numbered_reports(40, 7));
    std::string runs;
    for (int i = 0; i < 4; ++i)
        runs += program_command() + " " + logs[i % 2] + " >/dev/null 2>&1 & ";
    const std::string round = "cd " + shell_quote(dir.run().string()) + " && { " + runs + "wait; }";

    int mixed = 0;
    for (int r = 0; r < 100; ++r) {
        ASSERT_EQ(std::system(round.c_str()), 0);
        std::set<std::string> sources;
        for (const std::string& name : names) {
            std::string bytes = read_file(dir.at(name));
            for (const std::string& log : logs)
                if (bytes.find(log) != std::string::npos) sources.insert(log);
        }
        mixed += sources.size() != 1;
    }
    EXPECT_EQ(mixed, 0) << mixed << " of 100 rounds left outputs of both logs";
    EXPECT_EQ(files_in(dir.run()).size(), names.size() + logs.size()) << "a temporary was left";
}

// Two sites at once over one folder, their logs in swapped orders so that each gives a log the
// other's page: each commits its pages and index as one step under the folder's lock, so every
// row of the index links the page of that row's log.
TEST(Replacing, SitesAtOnceOverOneFolderLinkEachRowToItsOwnPage) {
    scratch_dir dir(fast_scratch_base());
    std::string forward, backward;
    for (int i = 0; i < 25; ++i) {
        for (const char* folder : {"d1", "d2"}) {
            std::string log = std::string(folder) + "/x" + std::to_string(i) + ".log";
            fs::create_directories(dir.at(folder));
            write_file(dir.at(log), numbered_reports(40, i * 2 + (folder[1] - '1')));
            forward += " " + log;
            backward = " " + log + backward;
        }
    }
    const std::string site = program_command() + " -j 4 --site S";
    const std::string round = "cd " + shell_quote(dir.run().string()) + " && { " + site + forward +
                              " & " + site + backward + " & wait; }";
    const std::regex row("<tr><td data-v=\"[^\"]*\"><a href=\"([^\"]+)\">[^\n]*<td>([^<]*)</tr>");
    int rounds = native_release_build() ? 50 : 10, wrong = 0;
    for (int r = 0; r < rounds; ++r) {
        ASSERT_EQ(std::system(round.c_str()), 0);
        std::string index = read_file(dir.at("S/index.html"));
        int rows = 0;
        bool all_right = true;
        for (std::sregex_iterator at(index.begin(), index.end(), row), end; at != end; ++at) {
            ++rows;
            std::string page = read_file(dir.at("S/" + (*at)[1].str()));
            // The title: "linkstat: ", the session's date, and its log.
            all_right &= page.find(" " + (*at)[2].str() + "</title>") != std::string::npos;
        }
        EXPECT_EQ(rows, 50);
        wrong += !all_right;
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << rounds << " rounds linked a row to another page";
    EXPECT_EQ(files_in(dir.at("S")).size(), 51u) << "a temporary was left";
}

}  // namespace
}  // namespace linkstat_test
