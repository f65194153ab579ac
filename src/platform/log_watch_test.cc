// The watch over a growing log on every system: what each change of the file is taken for.
#include "platform/log_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace linkstat {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes, const char* mode) {
    std::FILE* file = std::fopen(path.string().c_str(), mode);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

TEST(LogWatch, TellsAGrownLogFromACutReplacedOrRemovedOne) {
    const std::string start = std::string(5000, 'a') + "\n";  // longer than the head it keeps
    struct change_case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::vector<log_change> looks;  // what the looks after the change find, in turn
    };
    const std::vector<change_case> cases = {
        {"nothing", [](const fs::path&) {}, {log_change::same}},
        {"appended",
         [](const fs::path& p) { write_bytes(p, "more\n", "ab"); },
         {log_change::grew, log_change::same}},
        {"truncated, its first 4 KiB kept",
         [](const fs::path& p) { fs::resize_file(p, 4100); },
         {log_change::cut}},
        {"rewritten at its start, as long",
         [](const fs::path& p) { write_bytes(p, "b", "r+b"); },
         {log_change::cut}},
        {"rewritten past its first 4 KiB: the same session",
         [&](const fs::path& p) {
             std::FILE* f = std::fopen(p.string().c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             std::fseek(f, 4500, SEEK_SET);
             std::fputc('b', f);
             std::fclose(f);
         },
         {log_change::same}},
        {"replaced by a new file",
         [&](const fs::path& p) {
             fs::rename(p, p.string() + ".1");
             write_bytes(p, start + "x\n", "wb");
         },
         {log_change::replaced}},
#ifndef _WIN32
        // Wine keeps a deleted file's name until its last handle closes and does not say that
        // its deletion is pending, which Windows itself does: there this case cannot be held.
        {"removed", [](const fs::path& p) { fs::remove(p); }, {log_change::removed}},
#endif
        {"renamed away, a moment without a file of its name",
         [](const fs::path& p) { fs::rename(p, p.string() + ".1"); },
         {log_change::same, log_change::removed}},
    };
    fs::path dir = fs::temp_directory_path() / "linkstat-log-watch";
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        fs::path log = dir / "LOG";
        write_bytes(log, start, "wb");
        std::FILE* file = open_regular_for_reading(log.string().c_str());
        ASSERT_NE(file, nullptr);
        std::string name = log.string();
        log_watch watch;
        ASSERT_TRUE(start_log_watch(watch, name.c_str(), fileno(file)));
        EXPECT_EQ(watch.size, start.size());
        c.change(log);
        for (log_change expected : c.looks)
            EXPECT_EQ(look_at_log(watch), expected);
        stop_log_watch(watch);
        std::fclose(file);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace linkstat
