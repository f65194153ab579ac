// Every way a run of linkstat can end: its console text, its exit status and exactly which files
// it leaves behind, with their bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

// Three reports from each end, one "XX" ecc at MY: enough for the whole summary.
std::string full_log() {
    // The first and the last pair of reports alternate BPSM, QPSM and 8PSM so that the modulation
    // counts differ by end. With the "XX" left out, MY still has two numeric ecc values, 30 and
    // 20; the NOECC case below, with only one, ends as too few reports. Removing a report or a
    // numeric ecc here can turn the normal runs into that case.
    return "# CLOVER link DL1ABC - W1XYZ\r\n" + report("120001 DL1ABC BPSM 1 100 20 -3 5 30 50") +
           report("120003 W1XYZ QPSM 2 90 18 4 -6 40 60") +
           report("120011 DL1ABC QPSM 0 120 22 -1 7 XX 55") +
           report("120013 W1XYZ BPSM -1 80 17 2 -4 35 65") +
           report("120021 DL1ABC BPSM 2 110 21 -2 6 20 45") +
           report("120023 W1XYZ 8PSM 1 95 19 3 -5 45 70");
}

// Every name in `dir`, of any kind (directories, links and FIFOs too).
std::set<std::string> entries(const fs::path& dir) {
    // The iterator does not descend, so what lies in a subdirectory has to be checked with a call
    // of its own.
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The directory before a run that must leave it alone, for comparison afterwards.
struct snapshot {
    // The names are kept besides the bytes because files_in leaves directories out: one created or
    // removed by the run would show only here.
    std::set<std::string> names;
    std::map<std::string, std::string> files;
};

// Call it after everything the case needs is in place and before the run; anything made later
// would count as a change by the program.
snapshot take_snapshot(const fs::path& dir) {
    return {entries(dir), files_in(dir)};
}

// Both checks are EXPECT, so a stray entry and changed bytes are reported together.
void expect_unchanged(const snapshot& before, const fs::path& dir) {
    EXPECT_EQ(entries(dir), before.names);
    EXPECT_EQ(files_in(dir), before.files);
}

// A log that cannot be opened must be found out before any output is created. The console says
// which file, standard error says why, and the directory stays as the snapshot recorded it.
TEST(WaysOut, LogThatCannotBeOpenedCreatesNothing) {
    struct log_case {
        const char* label;
        std::string typed;
        // A plain function pointer, which lambdas without captures convert to; null means that
        // nothing is created at the name.
        void (*make)(const fs::path& path);  // what stands at the typed name, if anything
        const char* reason;                  // the reason line's, after the name
    };
    // The ASSERT_EQ in the FIFO lambda leaves only the lambda when it fails, not the test; the run
    // then still goes ahead and the later checks apply.
    const std::vector<log_case> cases = {
        {"missing", "absent.log", nullptr, "No such file or directory"},
        {"directory", "logs", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"FIFO", "pipe.log", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"below a file", "other.log/x.log", nullptr, "Not a directory"},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        // Written for every case: "below a file" needs a regular file where a directory should be,
        // and for the others it is a bystander that must survive untouched.
        write_file(dir.at("other.log"), full_log());
        if (c.make) c.make(dir.at(c.typed));
        snapshot before = take_snapshot(dir.run());

        run_result result = run_linkstat(dir, c.typed + "\n");

        EXPECT_EQ(result.out, prompt + "Cannot open " + c.typed + "\n");
        EXPECT_EQ(result.err, "linkstat: " + c.typed + ": " + c.reason + "\n");
        EXPECT_EQ(result.status, 1);
        expect_unchanged(before, dir.run());
    }
}

// One output is blocked by a directory of the same name, which cannot be opened for writing.
// Outputs that come before it in the list must not be left created or emptied, so the run may
// change nothing until it knows that all of them can be opened.
TEST(WaysOut, OutputThatCannotBeOpenedStopsTheRunAndReplacesNothing) {
    struct output_case {
        // Indexes output_names and expected_outputs alike, so the two must keep the same order.
        int k;                      // the output that is a directory
        bool earlier_had_contents;  // the other outputs were left by an earlier run
        bool html;                  // with the report page
    };
    // Every output in turn, half of them over an earlier run's outputs; the page's with --html.
    std::vector<output_case> cases;
    for (bool html : {false, true}) {
        // Odd k runs over earlier contents and even k in a directory with none: k = 0 blocks the
        // summary with no other output there, k = 1 blocks the MY file while every other output
        // holds old text.
        for (int k = 0; k < static_cast<int>(expected_outputs(html).size()); ++k)
            cases.push_back({k, k % 2 == 1, html});
    }
    for (const output_case& c : cases) {
        const std::vector<std::string> names = output_names("STATUS", c.html);
        SCOPED_TRACE(names[c.k] + (c.html ? " with --html" : ""));
        scratch_dir dir;
        write_file(dir.at("STATUS"), full_log());
        // The directory at position k gets no entry, and in a fresh case nothing but the log does.
        // With k = 2 and no earlier contents, a file left behind for output 0 or 1 would therefore
        // fail the comparison.
        std::map<std::string, std::string> expected = {{"STATUS", full_log()}};
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            // Each old text contains its own file name, so contents that ended up under the wrong
            // name would show as well.
            std::string old = crlf("old " + names[i] + "\n");
            if (i == c.k) {
                fs::create_directory(dir.at(names[i]));
            } else if (c.earlier_had_contents) {
                write_file(dir.at(names[i]), old);
                expected[names[i]] = old;
            }
        }

        run_result result =
            run_linkstat(dir, "STATUS\n",
                         c.html ? std::vector<std::string>{"--html"} : std::vector<std::string>{});

        // Each output has its own console message, used here exactly as stored, with no line end
        // added.
        EXPECT_EQ(result.out, prompt + expected_outputs(c.html)[c.k].open_message);
        EXPECT_EQ(result.err, "linkstat: " + names[c.k] + ": Is a directory\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(files_in(dir.run()), expected);
        // The blocking directory must neither be replaced by a file nor have anything put into it.
        EXPECT_TRUE(fs::is_directory(dir.at(names[c.k])));
        EXPECT_TRUE(fs::is_empty(dir.at(names[c.k])));
    }
}

// A user who may not write the log's folder is told which output and why. Root may write
// anywhere, so the run is made as nobody through setpriv; elsewhere the case is skipped.
TEST(WaysOut, AFolderTheUserCannotWriteNamesTheOutputAndWhy) {
    // Changing to another user id needs root, so this is checked before looking for the tool that
    // does it.
    if (geteuid() != 0) GTEST_SKIP() << "only root may run the program as another user";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    scratch_dir dir;
    fs::create_directory(dir.at("logs"));
    // The log has to be written with its folder before the permissions are narrowed, and it must
    // stay readable to nobody, or the run would stop at the log and never reach the output.
    write_file(dir.at("logs/sample.log"), full_log());
    // Nobody may pass through the folders and read the log, but write none of them.
    for (const fs::path& folder : {dir.run().parent_path(), dir.run(), dir.at("logs")})
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    // The wrapper stands beside the run directory, not in it. Its exec replaces the shell, so the
    // exit status that arrives is the program's own, and "$@" passes the program and its arguments
    // on unchanged.
    fs::path as_nobody = dir.run().parent_path() / "as_nobody";
    write_file(as_nobody,
               "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"\n");
    // Even root can start a file only when one of its execute bits is set.
    fs::permissions(as_nobody,
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    // A trial run that touches no log: if the program cannot be started as nobody, for instance
    // because a folder above it is closed to others, that says nothing about the case and must
    // skip it, not fail it.
    if (run_linkstat(dir, "", {"--version"}, as_nobody.string()).status != 0)
        GTEST_SKIP() << "the program lies out of nobody's reach";

    run_result run = run_linkstat(dir, "", {"logs/sample.log"}, as_nobody.string());

    // No prompt is expected here, because the name comes from the command line and not from
    // standard input.
    EXPECT_EQ(run.out, "Cannot open main output file.");
    // The ten characters of sample.log are cut to eight, "sample.l", before the extension is
    // added; the folder is kept in front.
    EXPECT_EQ(run.err, "linkstat: logs/sample.l.sum: Permission denied\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(entries(dir.at("logs")), std::set<std::string>{"sample.log"});
}

// Opening such an output for writing would empty the log being read. The cases reach the same file
// by an equal name, a symbolic link and a hard link, so comparing names alone would not be enough
// to pass them.
TEST(WaysOut, LogThatIsOneOfItsOwnOutputsIsLeftAlone) {
    struct self_case {
        const char* label;
        std::string typed;
        std::string output;                 // the output name the message gives
        // Takes the run directory, unlike the function in the first test, which takes the path to
        // create.
        void (*make)(const fs::path& run);  // links or moves the log once it is written
    };
    // For ABCDEFGH.sum the base is ABCDEFGH, and adding ".sum" gives the log's own name again. The
    // symbolic links hold relative targets, which are resolved from the directory the link stands
    // in.
    const std::vector<self_case> cases = {
        {"own summary name", "ABCDEFGH.sum", "ABCDEFGH.sum", nullptr},
        {"long own summary name", "station_2026-12-01.sum", "station_2026-12-01.sum", nullptr},
        {"own HIS name", "ABCDEFGH.HIS", "ABCDEFGH.HIS", nullptr},
        {"first script name", "mysnrtpt.plt", "mysnrtpt.plt", nullptr},
        {"last script name", "myhspwr.plt", "myhspwr.plt", nullptr},
        {"output is a symbolic link to the log", "LOG", "LOG.MY",
         [](const fs::path& run) { fs::create_symlink("LOG", run / "LOG.MY"); }},
        {"output is a hard link to the log", "LOG", "hsdfreq.plt",
         [](const fs::path& run) { fs::create_hard_link(run / "LOG", run / "hsdfreq.plt"); }},
        {"log is a symbolic link to an output", "link.txt", "link.txt.sum",
         [](const fs::path& run) {
             // The move comes first, since a link cannot be created at a name that is still taken.
             // Afterwards the typed name leads to link.txt.sum, which is also the summary's name.
             fs::rename(run / "link.txt", run / "link.txt.sum");
             fs::create_symlink("link.txt.sum", run / "link.txt");
         }},
    };
    for (const self_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        write_file(dir.at(c.typed), full_log());
        if (c.make) c.make(dir.run());
        snapshot before = take_snapshot(dir.run());

        run_result result = run_linkstat(dir, c.typed + "\n");

        EXPECT_EQ(result.out,
                  prompt + "Input file " + c.typed + " is also output file " + c.output + ".\n");
        // No system call has failed in these cases, so there is no reason line; the console
        // message is all the user gets.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 1);
        expect_unchanged(before, dir.run());
        // Read through the typed name, following any link, and compared with the original text, so
        // the check does not depend on the snapshot.
        EXPECT_EQ(read_file(dir.at(c.typed)), full_log());
    }
}

// The empty text ends the input at once; the other offers only blanks, tabs and line ends. Both
// must count as no name, with no outputs created under an empty base name.
TEST(WaysOut, NoNameAtAllCreatesNothing) {
    for (const std::string typed : {"", "   \n\n\t \r\n \n"}) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        scratch_dir dir;

        run_result result = run_linkstat(dir, typed);

        EXPECT_EQ(result.out, prompt + "No input file name given.\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(entries(dir.run()).empty());
    }
}

// A log with too few reports for statistics, and the three files it must leave (LF here, CR LF on
// disk, DATE for the summary date).
struct too_few_case {
    const char* label;
    std::string name;
    std::string log;
    // In the order of the first three output names: summary, MY data, HIS data.
    std::string sum, my, his;
};

// The five lines the summary file holds before any statistics (LF here, DATE for the date).
std::string summary_header(const std::string& typed, const std::string& my_call,
                           const std::string& hs_call) {
    // A call that was never found leaves its place empty, as in the NONE case, where both are. The
    // closing blank line is the fifth of the header and has to stay in the text.
    return "Statistical Summary of CLOVER status data.\nInput file is [" + typed +
           "].\nMYcall (\"MY\") = " + my_call + "; HIScall (\"HS\") = " + hs_call +
           ".\nSummary date: DATE\n\n";
}

// Built once on first use and shared by both too-few tests, which must therefore leave it
// unchanged.
const std::vector<too_few_case>& too_few_cases() {
    // Each case falls short in another way. NONE has a line with seven of ten fields, an empty
    // line and a full report behind "#", and its header's calls are not taken up either. ONE never
    // hears the other end. SHORT has two reports at MY but one at HS. NOECC has three at each end
    // but a single numeric ecc at MY. In the data files a time such as 120001 becomes 12/00/01,
    // the call is dropped, and an "XX" ecc is written as 110.
    static const std::vector<too_few_case> cases = {
        {"no accepted line", "NONE",
         "# CLOVER link DL1ABC - W1XYZ\r\n"
         "120001 DL1ABC BPSM 1 100 20 -3\r\n"
         "\r\n" +
             report("# 120003 W1XYZ QPSM 2 90 18 4 -6 40 60"),
         summary_header("NONE", "", ""), data_file_header("", "NONE", false),
         data_file_header("", "NONE", true)},
        {"one accepted line", "ONE",
         "# CLOVER link DL1ABC\r\n" + report("120001 DL1ABC BPSM 1 100 20 -3 5 30 50"),
         summary_header("ONE", "DL1ABC", ""), data_file_header("DL1ABC", "ONE", false),
         data_file_header("", "ONE", true)},
        {"one report at HS", "SHORT",
         report("120001 DL1ABC BPSM 1 100 20 -3 5 30 50") +
             report("120003 W1XYZ QPSM 2 90 18 4 -6 40 60") +
             report("120011 DL1ABC QPSM 0 120 22 -1 7 25 55"),
         summary_header("SHORT", "DL1ABC", "W1XYZ"),
         data_file_header("DL1ABC", "SHORT", false) + "12/00/01 BPSM 1 100 20 -3 5 30 50\n"
                                                      "12/00/11 QPSM 0 120 22 -1 7 25 55\n",
         data_file_header("W1XYZ", "SHORT", true) + "12/00/03 QPSM 2 90 18 4 -6 40 60\n"},
        {"one numeric ecc at MY", "NOECC",
         report("120001 DL1ABC BPSM 1 100 20 -3 5 XX 50") +
             report("120003 W1XYZ QPSM 2 90 18 4 -6 40 60") +
             report("120011 DL1ABC QPSM 0 120 22 -1 7 30 55") +
             report("120013 W1XYZ BPSM -1 80 17 2 -4 35 65") +
             report("120021 DL1ABC BPSM 2 110 21 -2 6 XX 45") +
             report("120023 W1XYZ 8PSM 1 95 19 3 -5 45 70"),
         summary_header("NOECC", "DL1ABC", "W1XYZ"),
         data_file_header("DL1ABC", "NOECC", false) + "12/00/01 BPSM 1 100 20 -3 5 110 50\n"
                                                      "12/00/11 QPSM 0 120 22 -1 7 30 55\n"
                                                      "12/00/21 BPSM 2 110 21 -2 6 110 45\n",
         data_file_header("W1XYZ", "NOECC", true) + "12/00/03 QPSM 2 90 18 4 -6 40 60\n"
                                                    "12/00/13 BPSM -1 80 17 2 -4 35 65\n"
                                                    "12/00/23 8PSM 1 95 19 3 -5 45 70\n"},
    };
    return cases;
}

// Runs a too-few case, over the outputs of an earlier run when `earlier_run` is set.
void check_too_few(const too_few_case& c, bool earlier_run) {
    scratch_dir dir;
    write_file(dir.at(c.name), c.log);
    const std::vector<std::string> names = output_names(c.name);
    // Stale text goes under every output name, including those that a too-few run leaves empty, so
    // a file that is merely skipped is caught.
    if (earlier_run) {
        for (const std::string& name : names)
            write_file(dir.at(name), crlf("stale " + name + "\n"));
    }

    run_result result = run_linkstat(dir, c.name + "\n");

    // Too few reports is a normal end: the message is on the console, standard error is empty and
    // the status is 0.
    EXPECT_EQ(result.out, prompt + title + too_few);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    std::map<std::string, std::string> files = files_in(dir.run());
    // Takes the outputs' base name. The log names of these cases have at most eight characters and
    // no extension, so the base is the log name itself.
    undate(files, c.name);
    std::map<std::string, std::string> expected = {
        {c.name, c.log}, {names[0], crlf(c.sum)}, {names[1], crlf(c.my)}, {names[2], crlf(c.his)}};
    // The remaining outputs must exist and be empty. An absent file would fail too, because the
    // maps are compared by name as well as by contents.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!expected_outputs()[i].written_when_too_few) expected[names[i]] = "";
    EXPECT_EQ(files, expected);
}

TEST(WaysOut, TooFewReportsLeaveHeadersAndEmptyScripts) {
    for (const too_few_case& c : too_few_cases()) {
        SCOPED_TRACE(c.label);
        check_too_few(c, false);
    }
}

// Expects exactly what a fresh directory gives, so no byte of the longer or shorter stale text may
// survive.
TEST(WaysOut, TooFewReportsStillReplaceAnEarlierRunsOutputs) {
    for (const too_few_case& c : too_few_cases()) {
        SCOPED_TRACE(c.label);
        check_too_few(c, true);
    }
}

// Outputs have to be rewritten in place. Renaming a new file over the old name would turn a link
// into a regular file and lose the permissions set here.
TEST(WaysOut, ReplacedOutputsKeepTheirLinksAndPermissions) {
    scratch_dir dir;
    write_file(dir.at("STATUS"), full_log());
    const std::vector<std::string> names = output_names("STATUS");
    fs::create_directory(dir.at("kept"));
    // The summary is a link into another directory, a script a link to a file not made yet.
    write_file(dir.at("kept/summary.txt"), "earlier summary\r\n");
    // The modes 0600, 0640 and 0604 differ from one another and from the 0644 that a umask of 022
    // gives a new file, so a file created afresh would usually be noticed.
    fs::permissions(dir.at("kept/summary.txt"), fs::perms(0600));
    fs::create_symlink("kept/summary.txt", dir.at(names[0]));
    // The link dangles until the run creates its target, so opening the output has to follow it
    // and not take the name for a missing file.
    fs::create_symlink("kept/script.plt", dir.at(names[3]));
    write_file(dir.at(names[1]), "earlier MY\r\n");
    fs::permissions(dir.at(names[1]), fs::perms(0640));
    write_file(dir.at(names[2]), "earlier HIS\r\n");
    fs::permissions(dir.at(names[2]), fs::perms(0604));

    run_result result = run_linkstat(dir, "STATUS\n");

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // is_symlink looks at the name itself, without following it.
    EXPECT_TRUE(fs::is_symlink(dir.at(names[0])));
    EXPECT_TRUE(fs::is_symlink(dir.at(names[3])));
    EXPECT_NE(read_file(dir.at("kept/summary.txt")).find("Modulation counts:"), std::string::npos);
    EXPECT_NE(read_file(dir.at("kept/script.plt")).find("plot 'STATUS.MY'"), std::string::npos);
    // The exact set also shows that no helper file is left beside the link targets.
    EXPECT_EQ(entries(dir.at("kept")), (std::set<std::string>{"script.plt", "summary.txt"}));
    // The umask can be read only by setting it, so the second call puts it back at once. It
    // belongs to the whole process, and files made between the two calls would get no mask at all.
    mode_t mask = umask(0);
    umask(mask);
    // What a file asked for with 0666 gets: under a umask of 022 that is 0644.
    const fs::perms fresh = fs::perms(0666 & ~mask);
    struct mode_case {
        std::string name;
        fs::perms mode;
    };
    const std::vector<mode_case> modes = {{names[1], fs::perms(0640)},
                                          {names[2], fs::perms(0604)},
                                          {"kept/summary.txt", fs::perms(0600)},
                                          {"kept/script.plt", fresh},
                                          {names[4], fresh},
                                          {names[9], fresh}};
    for (const mode_case& m : modes) {
        SCOPED_TRACE(m.name);
        // status follows links, so the mode compared is always that of the file behind the name;
        // the mask drops everything that is not a permission bit.
        EXPECT_EQ(fs::status(dir.at(m.name)).permissions() & fs::perms::all, m.mode);
        EXPECT_EQ(read_file(dir.at(m.name)).find("earlier"), std::string::npos);
    }
}

TEST(WaysOut, NormalEndWritesAllTenFiles) {
    scratch_dir dir;
    write_file(dir.at("STATUS"), full_log());
    const std::vector<std::string> names = output_names("STATUS");
    for (const std::string& name : names)
        write_file(dir.at(name), crlf("stale " + name + "\n"));

    run_result result = run_linkstat(dir, "STATUS\n");

    // Counted by hand from full_log: MY sends BPSM, QPSM, BPSM and HS sends QPSM, BPSM, 8PSM. The
    // MY report with the "XX" ecc is counted too, which makes three at each end.
    const std::string modulation_lines =
        "Modulation counts:\n"
        "MY: 2 BPSM 1 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM\n"
        "HS: 1 BPSM 1 QPSM 1 8PSM 0 8P2A 0 16P4A 0 16PSM\n";
    // rfind from position 0 can match only at the very start, so this tests for a prefix without
    // searching the rest.
    EXPECT_EQ(result.out.rfind(prompt + title, 0), 0u) << result.out;
    EXPECT_TRUE(result.out.ends_with(modulation_lines)) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    std::map<std::string, std::string> files = files_in(dir.run());
    std::set<std::string> expected_names(names.begin(), names.end());
    expected_names.insert("STATUS");
    // Checked on the directory itself, since the lookups in the map below would add an empty entry
    // for a missing name.
    EXPECT_EQ(entries(dir.run()), expected_names);
    EXPECT_EQ(files["STATUS"], full_log());
    // The summary ends with the same lines as the console, but with CR LF line ends.
    EXPECT_TRUE(files[names[0]].ends_with(crlf(modulation_lines))) << files[names[0]];
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files[name].empty());
        EXPECT_EQ(files[name].find("stale"), std::string::npos);
    }
}

// The log's contents are the same in every case, so the outputs may differ from the reference
// run's only in their names and in the log name shown inside them.
TEST(WaysOut, OutputNamesComeFromTheFirstWordTyped) {
    // The run every other name is compared with.
    scratch_dir reference_dir;
    write_file(reference_dir.at("STATUS"), full_log());
    run_result reference = run_linkstat(reference_dir, "STATUS\n");
    // Every comparison below rests on this run, so the test stops here if it failed.
    ASSERT_EQ(reference.status, 0);
    std::map<std::string, std::string> reference_files = files_in(reference_dir.run());
    undate(reference_files, "STATUS");

    struct name_case {
        std::string typed;     // all of standard input; <run> stands for the run directory
        std::string log;       // where the log stands, below the run directory
        std::string used;      // the name the headers show, <run> as in `typed`
        std::string data_dir;  // where the summary and data files land ("" for the run directory)
        std::string base;      // their base name within it
    };
    const std::string long_name = "abcdefghijklmnopqrstuvwxyz.log";  // 30 characters
    // The expected bases follow from the file name alone: up to eight characters it is kept whole,
    // as LOG.TXT and LATE.LOG. LINK0911.TXT is cut after eight to LINK0911, and the nine
    // characters of a.b.c.d.e to "a.b.c.d.", final dot included. Where the part before the
    // extension is longer than eight, as in station_2026-12-01.log, it is kept in full.
    const std::vector<name_case> cases = {
        {"STATUS\n", "STATUS", "STATUS", "", "STATUS"},
        {"LINK0911.TXT\n", "LINK0911.TXT", "LINK0911.TXT", "", "LINK0911"},
        {"LOG.TXT\n", "LOG.TXT", "LOG.TXT", "", "LOG.TXT"},
        // Beside the log, named from its own file name.
        {"logs/a.txt\n", "logs/a.txt", "logs/a.txt", "logs", "a.txt"},
        {"logs/LINK0911.TXT\n", "logs/LINK0911.TXT", "logs/LINK0911.TXT", "logs", "LINK0911"},
        {"./logs/../logs/a.b.c.d.e\n", "logs/a.b.c.d.e", "./logs/../logs/a.b.c.d.e", "logs",
         "a.b.c.d."},
        {"<run>/logs/a.txt\n", "logs/a.txt", "<run>/logs/a.txt", "logs", "a.txt"},
        {long_name + "\n", long_name, long_name, "", "abcdefghijklmnopqrstuvwxyz"},
        {"logs/station_2026-12-01.log\n", "logs/station_2026-12-01.log",
         "logs/station_2026-12-01.log", "logs", "station_2026-12-01"},
        {"station_log_no_dot\n", "station_log_no_dot", "station_log_no_dot", "",
         "station_log_no_dot"},
        {"LOG.TXT other\n", "LOG.TXT", "LOG.TXT", "", "LOG.TXT"},
        {"\n\n  \r\n\tLATE.LOG\n", "LATE.LOG", "LATE.LOG", "", "LATE.LOG"},
    };
    std::vector<std::string> scripts;
    // Outputs not named after the log are the scripts; they land in the run directory under fixed
    // names, wherever the log stands.
    for (const expected_output& output : expected_outputs())
        if (!output.after_log) scripts.push_back(output.name);
    for (const name_case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        scratch_dir dir;
        // Must exist before the log is written into it, and also for the path that goes through
        // logs and back.
        if (!c.data_dir.empty()) fs::create_directory(dir.at(c.data_dir));
        write_file(dir.at(c.log), full_log());
        // The scratch directory's path is known only now, so the placeholder in the table is
        // filled in here and again in the typed text.
        const std::string used = replace_all(c.used, "<run>", dir.run().string());

        run_result result = run_linkstat(dir, replace_all(c.typed, "<run>", dir.run().string()));

        // The console never shows the log's name, so it is the reference's to the byte, with the
        // prompt once.
        EXPECT_EQ(result.out, reference.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);

        fs::path data_dir = c.data_dir.empty() ? dir.run() : dir.at(c.data_dir);
        std::set<std::string> expected_data_names = {
            c.base + ".sum", c.base + ".MY", c.base + ".HIS", fs::path(c.log).filename().string()};
        std::set<std::string> expected_run_names(scripts.begin(), scripts.end());
        // With the log in the run directory, scripts and data files share one listing. Otherwise
        // that listing holds the scripts and the subdirectory, and the subdirectory must hold the
        // log and its three data files but no script.
        if (c.data_dir.empty()) {
            expected_run_names.insert(expected_data_names.begin(), expected_data_names.end());
        } else {
            expected_run_names.insert(c.data_dir);
            EXPECT_EQ(entries(data_dir), expected_data_names);
        }
        EXPECT_EQ(entries(dir.run()), expected_run_names);

        std::map<std::string, std::string> files = files_in(data_dir);
        undate(files, c.base);
        for (const char* ext : {".sum", ".MY", ".HIS"}) {
            SCOPED_TRACE(ext);
            // The name is shown as it was typed, so "./logs/../logs/a.b.c.d.e" is not shortened.
            // The brackets are part of the search text so that only the log's name is replaced.
            EXPECT_EQ(files[c.base + ext], replace_all(reference_files["STATUS" + std::string(ext)],
                                                       "[STATUS]", "[" + used + "]"));
        }
        for (const std::string& script : scripts) {
            // Only tested for being filled: the scripts name their data files, so their text
            // changes with the base and cannot equal the reference's.
            EXPECT_FALSE(read_file(dir.at(script)).empty()) << script;
        }
    }
}

// The two names agree in their first eight characters, "station_", and differ only in the last
// digit of the day. If the base were cut to eight, the second run would overwrite the first one's
// files.
TEST(WaysOut, DatedLogsOfOneMonthKeepTheirOwnOutputs) {
    scratch_dir dir;
    fs::create_directory(dir.at("logs"));
    const std::vector<std::string> logs = {"logs/station_2026-12-01.log",
                                           "logs/station_2026-12-02.log"};
    // Both logs are in place before the first run, so each run has the other's log, and the second
    // also the first's outputs, beside it.
    for (const std::string& log : logs)
        write_file(dir.at(log), full_log());
    for (const std::string& log : logs) {
        run_result result = run_linkstat(dir, "", {"--html", log});
        ASSERT_EQ(result.status, 0) << log << result.err;
    }
    // Two logs with four outputs each make ten names in the folder; the scripts are not among
    // them, as they go to the run directory.
    std::set<std::string> expected = {"station_2026-12-01.log", "station_2026-12-02.log"};
    for (const std::string& log : logs)
        for (const char* ext : {".sum", ".MY", ".HIS", ".html"})
            expected.insert(fs::path(base_of(log)).filename().string() + ext);
    EXPECT_EQ(entries(dir.at("logs")), expected);
    // Each summary must still show its own log, which the list of names alone would not prove.
    for (const std::string& log : logs)
        EXPECT_NE(read_file(dir.at(base_of(log) + ".sum")).find("[" + log + "]"), std::string::npos)
            << log;
}

}  // namespace
}  // namespace linkstat_test
