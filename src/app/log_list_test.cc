// Tests of the list of logs: folders in byte order of their files' names, and the copy kept of
// logs of the same bytes.
#include "app/log_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace linkstat {
namespace {

namespace fs = std::filesystem;

TEST(LogList, AFolderStandsForItsRegularFilesInByteOrder) {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path dir = fs::temp_directory_path() / ("log_list_" + std::to_string(now));
    fs::remove_all(dir);
    fs::create_directories(dir / "logs" / "sub");
    // Names that differ in more than letter case, which Windows folds; a UTF-8 name made as
    // UTF-8 there too.
    for (const char8_t* name : {u8"b.log", u8"C.log", u8"a.log", u8"sub/inner.log", u8"\u00e4.log"})
        std::ofstream(dir / "logs" / fs::path(std::u8string(name))) << "x";
    std::string folder = (dir / "logs").string();
    std::string slashed = folder + "/";
    std::vector<const char*> given = {"first.log", folder.c_str(), "-", slashed.c_str()};
    log_list list;
    ASSERT_TRUE(list_logs(given, list, stderr));
    std::vector<std::string> got(list.logs.begin(), list.logs.end());
    std::vector<std::string> in_folder = {"C.log", "a.log", "b.log", "\xc3\xa4.log"};
    std::vector<std::string> expected = {"first.log"};
    for (const std::string& name : in_folder)
        expected.push_back(folder + "/" + name);
    expected.push_back("-");
    for (const std::string& name : in_folder)
        expected.push_back(slashed + name);
    EXPECT_EQ(got, expected);
    fs::remove_all(dir);
}

TEST(LogList, KeepsTheCopyDatedByItsNameElseTheFirst) {
    struct test_case {
        const char* name;
        std::vector<copy_facts> logs;
        std::vector<int> bytes;  // which logs hold the same bytes: equal numbers
        std::vector<std::uint32_t> expected;
    };
    const std::uint32_t k = kept_copy;
    const std::vector<test_case> cases = {
        {"no copies", {{true, 1, 1, true}, {true, 2, 2, false}}, {0, 1}, {k, k}},
        {"the first of two undated by name",
         {{true, 5, 9, false}, {true, 5, 9, false}},
         {0, 0},
         {k, 0}},
        {"the later one dated by its name",
         {{true, 5, 9, false}, {true, 7, 7, false}, {true, 5, 9, true}},
         {0, 1, 0},
         {2, k, k}},
        {"the same digest, other bytes", {{true, 5, 9, false}, {true, 5, 9, true}}, {0, 1}, {k, k}},
        {"a log not read is no copy", {{false, 5, 9, false}, {true, 5, 9, false}}, {0, 0}, {k, k}},
        {"three, the middle dated by name",
         {{true, 5, 9, false}, {true, 5, 9, true}, {true, 5, 9, true}},
         {0, 0, 0},
         {1, k, 1}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto same = [&](std::size_t a, std::size_t b) { return c.bytes[a] == c.bytes[b]; };
        EXPECT_EQ(find_kept_copies(c.logs, same), c.expected);
    }
}

}  // namespace
}  // namespace linkstat
