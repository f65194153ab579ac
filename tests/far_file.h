// A log file that passes 4 GiB, sparse, so that the tests of the floor and of the reader write
// almost nothing: zero bytes, then one report.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace linkstat::test_support {

inline constexpr std::uint64_t far_offset = (std::uint64_t{5} << 30) + 7;  // past 32 bits

class FarFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each case its own file: ctest runs them side by side.
        path_ = std::filesystem::temp_directory_path() /
                (std::string("linkstat-far-") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        std::FILE* file = std::fopen(path_.string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        std::filesystem::resize_file(path_, far_offset);
        // Appending writes at the end whatever the stream's own offsets can hold.
        file = std::fopen(path_.string().c_str(), "ab");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), file), tail.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    const std::string tail = "\n120000  DL1ABC  8P2A  1  100  10  0  5  20  40\r\n";
    std::filesystem::path path_;
};

}  // namespace linkstat::test_support
