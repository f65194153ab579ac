// The floor's files on every system: sizes and offsets past 4 GiB (a sparse file, so that the
// test writes almost nothing) and identities.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "far_file.h"

#ifdef _WIN32
#include "platform/win32_support.h"
#endif

namespace linkstat {
namespace {

namespace fs = std::filesystem;
using test_support::far_offset;
using test_support::FarFile;

TEST_F(FarFile, SizesAndOffsetsPassFourGibibytes) {
    std::FILE* log = open_regular_for_reading(path_.string().c_str());
    ASSERT_NE(log, nullptr);
    file_state state{};
    ASSERT_TRUE(state_of_open(fileno(log), state));
    // An offset or size cut to 32 bits would lose the part above 4 GiB and fail here.
    EXPECT_EQ(state.size, static_cast<long long>(far_offset + tail.size()));
    char bytes[8] = {};
    EXPECT_EQ(read_at(fileno(log), bytes, 7, far_offset + 9), 7);
    // Seven bytes are asked for and counted above, but only the first six are compared.
    EXPECT_EQ(std::string(bytes, 6), "DL1ABC");
    std::fclose(log);
}

TEST(FileIdentity, TellsAFileFromAnotherAndFindsItByItsName) {
    fs::path dir = fs::temp_directory_path();
    fs::path one = dir / "linkstat-identity-one.txt";
    fs::path two = dir / "linkstat-identity-two.txt";
    for (const fs::path& p : {one, two}) {
        std::FILE* file = std::fopen(p.string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("x", file);
        std::fclose(file);
    }
    std::FILE* open = open_regular_for_reading(one.string().c_str());
    ASSERT_NE(open, nullptr);
    file_identity of_open{};
    file_identity of_one{};
    file_identity of_two{};
    ASSERT_TRUE(identity_of_open(open, of_open));
    EXPECT_EQ(identity_of_name(one.string().c_str(), of_one), identity_found::found);
    EXPECT_EQ(identity_of_name(two.string().c_str(), of_two), identity_found::found);
    EXPECT_EQ(of_open, of_one);
    EXPECT_NE(of_open, of_two);
    file_identity none{};
    EXPECT_EQ(identity_of_name((dir / "linkstat-identity-none" / "x").string().c_str(), none),
              identity_found::no_file);
    std::fclose(open);
    fs::remove(one);
    fs::remove(two);
}

#ifdef _WIN32
// A name whose whole path reaches MAX_PATH goes to the system as "\\?\" and that path, which
// holds whatever LongPathsEnabled says; a short one goes as typed.
TEST(WideName, ALongPathTakesItsLongFormAndAShortOneStaysAsTyped) {
    std::wstring wide;
    ASSERT_TRUE(win32::wide_name("logs/a.log", wide));
    EXPECT_EQ(std::wstring(wide.c_str()), L"logs/a.log");
    std::string part(40, 'p');
    std::string relative;
    for (int i = 0; i < 7; ++i)
        relative += part + "/";
    relative += "a.log";
    ASSERT_TRUE(win32::wide_name(relative.c_str(), wide));
    std::wstring given(wide.c_str());
    std::wstring current = fs::current_path().wstring();
    EXPECT_EQ(given.substr(0, 4), L"\\\\?\\");
    EXPECT_EQ(given.substr(4, current.size()), current);
    EXPECT_EQ(given.find(L'/'), std::wstring::npos);  // normalised to backslashes
    EXPECT_EQ(given.size(), 4 + current.size() + 1 + relative.size());
}

// The long form of every way a long path is typed: ".." taken out, a share as "\\?\UNC\", a
// name already in the long form as it is, a drive's current folder for "C:name".
TEST(WideName, EveryWayOfTypingALongPathTakesItsNormalisedLongForm) {
    std::wstring part(40, L'p');
    std::wstring rest;
    for (int i = 0; i < 7; ++i)
        rest += part + L"\\";
    rest += L"a.log";
    std::wstring current = fs::current_path().wstring();
    auto utf8 = [](const std::wstring& wide) { return fs::path(wide).u8string(); };
    struct form_case {
        std::wstring typed;
        std::wstring form;
    };
    const std::vector<form_case> cases = {
        {L"x\\..\\" + rest, L"\\\\?\\" + current + L"\\" + rest},
        {L"\\\\server\\share\\" + rest, L"\\\\?\\UNC\\server\\share\\" + rest},
        {L"//server/share/" + rest, L"\\\\?\\UNC\\server\\share\\" + rest},
        {L"\\\\?\\C:\\" + rest, L"\\\\?\\C:\\" + rest},
        {current.substr(0, 2) + rest, L"\\\\?\\" + current + L"\\" + rest},
    };
    for (const form_case& c : cases) {
        std::string typed(reinterpret_cast<const char*>(utf8(c.typed).c_str()));
        SCOPED_TRACE(typed);
        std::wstring wide;
        ASSERT_TRUE(win32::wide_name(typed.c_str(), wide));
        EXPECT_EQ(std::wstring(wide.c_str()), c.form);
    }
}
#endif

}  // namespace
}  // namespace linkstat
