// Tests of the staged outputs on real files in a fresh directory: where the temporary lies and
// what it replaces, what is written directly, what is refused, and that nothing is left behind.
#include "app/staged_output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace linkstat {
namespace {

namespace fs = std::filesystem;

// Each test runs in a directory of its own with the interrupts guarded from before the first
// stage_file until its body has ended, the order that staged files need. Tests go through
// write_staged, which stops short of the commit, so they can look at the folder before they commit
// or discard.
class StagedOutputTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and dir_ takes the
        // path after the call.
        std::string pattern = (fs::temp_directory_path() / "linkstat_staged_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        sink_ = std::make_unique<text_sink>();
        guard_interrupts(1);
    }
    void TearDown() override {
        release_interrupts();
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, error);
    }

    std::string at(const std::string& name) const { return (dir_ / name).string(); }

    static void make_file(const std::string& path, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Follows links. A file that cannot be opened reads as "", so comparing it with expected text
    // fails.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Every name below the directory, links and temporaries included.
    std::set<std::string> names() const {
        std::set<std::string> found;
        // The iterator lists a link to a folder without entering it, and lexically_relative
        // resolves no links, so each entry appears once under its own name.
        for (auto& entry : fs::recursive_directory_iterator(dir_))
            found.insert(entry.path().lexically_relative(dir_).string());
        return found;
    }

    // Stages `name`, writes `text` through a sink and closes it; false when staging failed.
    bool write_staged(staged_output& output, const std::string& name, const std::string& text) {
        // A null file returns before the sink is opened. Otherwise close_staged flushes and, since
        // sync_staged_set was not called, syncs a replacing temporary itself; the caller still has
        // to commit or discard.
        std::FILE* file = stage_file(output, at(name).c_str());
        if (!file) return false;
        open_sink(*sink_, file, false);
        sink_write(*sink_, text);
        EXPECT_TRUE(close_staged(output, *sink_));
        return true;
    }

    fs::path dir_;
    std::unique_ptr<text_sink> sink_;
};

TEST_F(StagedOutputTest, TheTargetChangesOnlyOnCommit) {
    fs::create_directories(dir_ / "a" / "b");
    make_file(at("a/b/real.txt"), "earlier");
    fs::permissions(at("a/b/real.txt"), fs::perms(0640));
    // A chain of links, each read from its own directory, through a linked folder too.
    fs::create_symlink("b/real.txt", dir_ / "a" / "hop");
    fs::create_symlink(dir_ / "a", dir_ / "folder");
    // out.txt leads to folder/hop, folder to a, and hop, read from a, to b/real.txt: the file to
    // replace is a/b/real.txt.
    fs::create_symlink("folder/hop", dir_ / "out.txt");
    const std::set<std::string> before = names();
    auto output = std::make_unique<staged_output>();

    ASSERT_TRUE(write_staged(*output, "out.txt", "new bytes"));
    EXPECT_STREQ(output->name, "real.txt");
    // The temporary has to lie beside the real file, not beside the link that was named, and its
    // name is relative to that folder.
    EXPECT_TRUE(fs::exists(dir_ / "a" / "b" / output->temporary)) << output->temporary;
    EXPECT_EQ(contents(at("a/b/real.txt")), "earlier");
    EXPECT_TRUE(commit_staged(*output));

    EXPECT_EQ(contents(at("out.txt")), "new bytes");
    // A rename brings the temporary's own mode with it, so 0640 survives only if it was given to
    // the temporary.
    EXPECT_EQ(fs::status(at("a/b/real.txt")).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(names(), before);
}

TEST_F(StagedOutputTest, ADiscardedOutputLeavesTheEarlierFileAndNoTemporary) {
    make_file(at("out.txt"), "earlier");
    const std::set<std::string> before = names();
    auto output = std::make_unique<staged_output>();

    ASSERT_TRUE(write_staged(*output, "out.txt", "new bytes"));
    // One name more than before: the closed temporary, still waiting for a commit or a discard.
    EXPECT_EQ(names().size(), before.size() + 1);
    discard_staged(*output);

    EXPECT_EQ(contents(at("out.txt")), "earlier");
    EXPECT_EQ(names(), before);
}

TEST_F(StagedOutputTest, ACharacterDeviceIsWrittenDirectlyAndOtherKindsAreRefused) {
    fs::create_directory(dir_ / "dir");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socket_path = at("sock");
    // Strictly less leaves room for the terminating zero, which copy does not write and the zeroed
    // address supplies.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Two links that point at each other, so following them reaches no file.
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    fs::create_symlink("/dev/null", dir_ / "null");
    const std::set<std::string> before = names();
    struct kind_case {
        const char* name;
        bool opened;
    };
    const std::vector<kind_case> cases = {{"dir", false},   {"fifo", false},      {"sock", false},
                                          {"loop1", false}, {"missing/x", false}, {"null", true}};
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = std::make_unique<staged_output>();
        EXPECT_EQ(write_staged(*output, c.name, "bytes"), c.opened);
        // Empty for the refused names and for the device alike. It also makes close_staged skip
        // the sync, and the commit below succeeds with nothing to rename.
        EXPECT_STREQ(output->temporary, "");
        EXPECT_TRUE(commit_staged(*output));
    }
    close(sock);
    EXPECT_EQ(names(), before);
}

// A staged file keeps only a name within its folder: the longest one the system allows is
// written and renamed whole, and one byte more is refused before anything is made.
TEST_F(StagedOutputTest, TheLongestNameAFolderAllowsIsStagedWhole) {
    struct name_case {
        std::size_t length;
        bool opened;
    };
    // The limit is on one path component, not the whole path: where NAME_MAX is 255, 255 bytes
    // pass and 256 are refused.
    const std::vector<name_case> cases = {{NAME_MAX, true}, {NAME_MAX + 1, false}};
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.length);
        // Different letters keep the names apart: the longer one, if wrongly cut to the limit,
        // would show up as a new file instead of matching the first.
        const std::string name(c.length, c.opened ? 'y' : 'n');
        // Taken anew for each case, since the first case's file is still there in the second.
        std::set<std::string> after = names();
        auto output = std::make_unique<staged_output>();
        ASSERT_EQ(write_staged(*output, name, "bytes"), c.opened);
        if (!c.opened) {
            EXPECT_EQ(output->error, ENAMETOOLONG);
            EXPECT_EQ(names(), after);
            continue;
        }
        EXPECT_EQ(std::string(output->name), name);
        EXPECT_TRUE(commit_staged(*output));
        EXPECT_EQ(contents(at(name)), "bytes");
        // The listing may grow by the target alone, so a temporary left after the rename would
        // fail the comparison.
        after.insert(name);
        EXPECT_EQ(names(), after);
    }
}

}  // namespace
}  // namespace linkstat
