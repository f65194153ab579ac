// Tests of the outputs' names: the base beside the log, eight characters for a short name and
// the whole part before the last dot for a long one.
#include "app/output_files.h"

#include <gtest/gtest.h>

#include <string>

namespace linkstat {
namespace {

TEST(OutputFiles, BaseNameOfEachKindOfName) {
    struct name_case {
        const char* typed;
        const char* base;
    };
    const name_case cases[] = {
        {"LINK0911.TXT", "LINK0911"},
        {"LOG.TXT", "LOG.TXT"},
        {"sample.log", "sample.l"},
        {"sample.lst", "sample.l"},  // shares its outputs with sample.log
        {"a.txt", "a.txt"},
        {"12345678", "12345678"},
        {"123456789", "123456789"},  // no dot, longer than eight: all of it
        {"station_2026-12-01.log", "station_2026-12-01"},
        {"station_2026-12-02.log", "station_2026-12-02"},
        {"station.2026.12.01.log", "station.2026.12.01"},  // several dots: up to the last
        {"a.b.c.d.e", "a.b.c.d."},                         // eight before the last dot
        {"abcdefgh.i.j", "abcdefgh.i"},                    // ten before the last dot
        {"abcdefgh.log", "abcdefgh"},                      // exactly eight before the dot
        {"abcdefghi.log", "abcdefghi"},                    // nine before the dot
        {".station_log", ".station"},                      // nothing before the only dot
        {"station_log.", "station_log"},                   // the dot is the last character
        {"logs/LINK0911.TXT", "logs/LINK0911"},
        {"/home/ann/logs/a.txt", "/home/ann/logs/a.txt"},
        {"logs.2026/station_2026-12-01.log", "logs.2026/station_2026-12-01"},
        {"logs.2026/sample", "logs.2026/sample"},  // the directory's dot is not the name's
        {"d/", "d/"},
        {"abcdef.\xC3\xBCx", "abcdef."},  // eight would cut the u-umlaut in two
        {"abc.\xE6\x97\xA5\xE6\x9C\xAC", "abc.\xE6\x97\xA5"},            // and a CJK character
        {"ab\xE6\x97\xA5\xE6\x9C\xAC.x", "ab\xE6\x97\xA5\xE6\x9C\xAC"},  // eight whole
        {"abcdef.\xC3x", "abcdef.\xC3"},  // not UTF-8: its bytes as they stand
    };
    for (const name_case& c : cases)
        EXPECT_EQ(base_name(c.typed), c.base) << c.typed;
}

TEST(OutputFiles, LogDataOutputsShareTheBase) {
    EXPECT_EQ(output_file_name(summary_output, "logs/station_2026-12-01.log"),
              "logs/station_2026-12-01.sum");
    EXPECT_EQ(output_file_name(my_data_output, "station_2026-12-01.log"), "station_2026-12-01.MY");
    EXPECT_EQ(output_file_name(his_data_output, "sample.log"), "sample.l.HIS");
}

}  // namespace
}  // namespace linkstat
