// The digits of the estimates as a user sees them, on every machine: a deviation that is
// exactly a decimal tie, and one whose value under the root rounding leaves below zero.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

const std::string prompt = "Enter name of CLOVER input file: ";
const std::string title = "Statistical Summary of CLOVER channel status data:\n\n";

// One report line of 38 characters and its LF, the shortest a report can be.
std::string report(const char* call, int bias, int snr) {
    char line[64];
    std::snprintf(line, sizeof line, "120000 %-6s BPSM %d 20 %d 0 5 0 50", call, bias, snr);
    std::string text = line;
    text.resize(38, ' ');
    return text + "\n";
}

// What the console shows for a log whose ends differ only in counts, bias and SNR, all else
// constant; `bias` and `snr` are the two lines of each.
std::string console_for(long my_reports, long hs_reports, const std::string& bias,
                        const std::string& snr, int my_max_snr, int hs_max_snr) {
    return prompt + title + "Number of reports on DL1ABC = " + std::to_string(my_reports) +
           "\nNumber of reports on W1XYZ = " + std::to_string(hs_reports) + "\n\n" + bias +
           "E(MY_tput) = 20.00 cps, sd(MY_tput) = 0.00 cps\n"
           "E(HS_tput) = 20.00 cps, sd(HS_tput) = 0.00 cps\n" +
           snr +
           "E(MY_dfrq) = 0.00 Hz, sd(MY_dfrq) = 0.00 Hz\n"
           "E(HS_dfrq) = 0.00 Hz, sd(HS_dfrq) = 0.00 Hz\n"
           "E(MY_phs)  = 5.00 deg., sd(MY_phs) = 0.00 deg.\n"
           "E(HS_phs)  = 5.00 deg., sd(HS_phs) = 0.00 deg.\n"
           "E(MY_ecc)  = 0.00%, sd(MY_ecc) = 0.00%\n"
           "E(HS_ecc)  = 0.00%, sd(HS_ecc) = 0.00%\n"
           "E(MY_pwr)  = 50.00%, sd(MY_pwr) = 0.00%\n"
           "E(HS_pwr)  = 50.00%, sd(HS_pwr) = 0.00%\n\n"
           "Error correcting capability exceeded 0 times on MY link\n"
           "Error correcting capability exceeded 0 times on HS link\n\n"
           "maximum \"MY\" throughput = 20 cps, maximum \"MY\" SNR = " +
           std::to_string(my_max_snr) +
           " dB\n"
           "maximum \"HS\" throughput = 20 cps, maximum \"HS\" SNR = " +
           std::to_string(hs_max_snr) +
           " dB\n\nModulation counts:\nMY: " + std::to_string(my_reports) +
           " BPSM 0 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM\nHS: " + std::to_string(hs_reports) +
           " BPSM 0 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM\n";
}

// Runs the program on the log `typed` in `dir`: a normal end, nothing on standard error, and
// `console` on the console.
void expect_run(const scratch_dir& dir, const std::string& typed, const std::string& console) {
    run_result run = run_linkstat(dir, typed + "\n");
    EXPECT_EQ(run.out, console);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Estimates, ADecimalTiePrintsTheSameDigitsEverywhere) {
    // 576 reports per end, bias 3 in all but the last of each end (0 there): the true deviation
    // is exactly 0.125; the 64-bit steps land just above it, plain doubles on it.
    std::string log;
    for (int i = 0; i < 576; ++i) {
        int bias = i == 575 ? 0 : 3;
        log += report("DL1ABC", bias, 10) + report("W1XYZ", bias, 10);
    }
    scratch_dir dir;
    write_file(dir.at("TIE.TXT"), log);
    expect_run(dir, "TIE.TXT",
               console_for(576, 576,
                           "E(MY_bias) = 3.0, sd(MY_bias) = 0.13\n"
                           "E(HS_bias) = 3.0, sd(HS_bias) = 0.13\n",
                           "E(MY_SNR)  = 10.00 dB, sd(MY_SNR) = 0.00 dB\n"
                           "E(HS_SNR)  = 10.00 dB, sd(HS_SNR) = 0.00 dB\n",
                           10, 10));
}

TEST(Estimates, RoundingBelowZeroUnderTheRootPrintsAZeroDeviation) {
    // 8,394,372 reports of DL1ABC, SNR 32766 in all but the last (32767): the smallest such
    // log whose value under the root rounds below zero. The true deviation is 0.000345.
    const long my_reports = 8394372;
    scratch_dir dir;
    {
        std::ofstream log(dir.at("BIG.TXT"), std::ios::binary);
        log << report("DL1ABC", 0, 32766) << report("W1XYZ", 0, 10) << report("W1XYZ", 0, 10);
        const std::string same = report("DL1ABC", 0, 32766);
        std::string block;
        for (int i = 0; i < 4096; ++i)
            block += same;
        long left = my_reports - 2;
        for (; left >= 4096; left -= 4096)
            log << block;
        for (; left > 0; --left)
            log << same;
        log << report("DL1ABC", 0, 32767);
        ASSERT_TRUE(log.good());
    }
    expect_run(dir, "BIG.TXT",
               console_for(my_reports, 2,
                           "E(MY_bias) = 0.0, sd(MY_bias) = 0.00\n"
                           "E(HS_bias) = 0.0, sd(HS_bias) = 0.00\n",
                           "E(MY_SNR)  = 32766.00 dB, sd(MY_SNR) = 0.00 dB\n"
                           "E(HS_SNR)  = 10.00 dB, sd(HS_SNR) = 0.00 dB\n",
                           32767, 10));
}

}  // namespace
}  // namespace linkstat_test
