// Tests of the command-line tool, run as a user runs it: the tool is a
// separate process, started with posix_spawn, its standard input read from a
// file and its standard output and error written to files. The tests cover
// good input, lines that fail, usage errors, a configuration with planted
// faults (check names each with its line), non-ASCII input and output, the
// shipped default configuration, streaming, and standard output that cannot
// be written (a full device, a closed descriptor, a pipe whose reader has
// gone while SIGPIPE is ignored).
//
// The conversions use tests/fixtures/tool_points.reg, whose relations are
// single built-in steps, so the expected values are the steps' own (the
// values the steps' tests pin), written as the library formats them.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/grid_files.h"

extern char** environ;

namespace {

const std::string kTool = VOSTREL_TOOL;
const std::string kPoints = std::string(VOSTREL_FIXTURES) + "/tool_points.reg";
const std::string kFaults = std::string(VOSTREL_FIXTURES) + "/tool_check_faults.reg";
const std::string kDefault = VOSTREL_CONFIG_FILE;
const std::string kRegistry = "--registry=" + kPoints;
const std::string kDegree = "\xC2\xB0";  // the degree sign in UTF-8

struct ToolRun {
    int status;  // the exit status, or -1 when the tool did not exit normally
    std::string out;
    std::string err;
    long maxRssKb;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// The number (from 1) of the first line of a file that contains a text, or 0.
int LineOf(const std::string& path, const std::string& text)
{
    std::vector<std::string> lines = Lines(ReadWholeFile(path));
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return (int)i + 1;
    return 0;
}

struct NothingWrongCase {
    const char* id;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    int status;
    std::string message;  // after "vostrel convert: "
    const char* from;     // where the expectation comes from
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::string(VOSTREL_TEST_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Where the tool's standard output goes: a file read back, /dev/full, a
    // closed descriptor, or a pipe whose reader has closed it (the tool then
    // runs with SIGPIPE ignored).
    enum class Sink { kFile, kFull, kClosed, kDeadPipe };
    Sink sink_ = Sink::kFile;

    // Runs the tool with the arguments, the input on standard input and the
    // environment of this process, less the variables that would change what
    // the tool reads or writes (VOSTREL_REGISTRY, the locale), plus `env`.
    // The locale is C.UTF-8 unless `env` names LC_ALL.
    ToolRun Run(const std::vector<std::string>& args, const std::string& input = "",
                const std::vector<std::string>& env = {})
    {
        WriteFile(Path("stdin"), input);
        return RunOnFile(args, Path("stdin"), env, true);
    }

    // The same with standard input read from a file; the output is read back
    // only when asked for.
    ToolRun RunOnFile(const std::vector<std::string>& args, const std::string& inputPath,
                      const std::vector<std::string>& env, bool readOutput)
    {
        int in = open(inputPath.c_str(), O_RDONLY);
        int out = -1;
        if (sink_ == Sink::kFile) {
            out = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else if (sink_ == Sink::kFull) {
            out = open("/dev/full", O_WRONLY);
        } else if (sink_ == Sink::kDeadPipe) {
            int ends[2];
            EXPECT_EQ(pipe(ends), 0);
            close(ends[0]);
            out = ends[1];
        }
        int err = open(Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        if (sink_ == Sink::kClosed)
            posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_adddup2(&actions, out, 1);
        posix_spawn_file_actions_adddup2(&actions, err, 2);
        // An ignored signal stays ignored across exec.
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        if (sink_ == Sink::kDeadPipe) sigaction(SIGPIPE, &ignore, &previous);

        std::vector<std::string> argStrings{kTool};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            if (entry.rfind("VOSTREL_", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 ||
                entry.rfind("LANGUAGE=", 0) == 0 || entry.rfind("LOCPATH=", 0) == 0)
                continue;
            envStrings.push_back(entry);
        }
        bool locale = false;
        for (const std::string& entry : env) locale = locale || entry.rfind("LC_ALL=", 0) == 0;
        if (!locale) envStrings.push_back("LC_ALL=C.UTF-8");
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<char*> argv, envp;
        for (std::string& s : argStrings) argv.push_back(s.data());
        for (std::string& s : envStrings) envp.push_back(s.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        ToolRun run{-1, "", "", 0};
        pid_t pid;
        int spawned = posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (sink_ == Sink::kDeadPipe) sigaction(SIGPIPE, &previous, nullptr);
        close(in);
        if (out >= 0) close(out);
        close(err);
        EXPECT_EQ(spawned, 0) << "cannot start " << kTool;
        if (spawned != 0) return run;
        int status = 0;
        struct rusage usage;
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.maxRssKb = usage.ru_maxrss;
        }
        if (readOutput && sink_ == Sink::kFile) run.out = ReadWholeFile(Path("stdout"));
        run.err = ReadWholeFile(Path("stderr"));
        return run;
    }

    // Runs each case over the shipped configuration: its output, its exit
    // status, and its first message (none where the case names none).
    void ExpectCases(const NothingWrongCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const NothingWrongCase& c = cases[i];
            std::vector<std::string> args{"--registry=" + std::string(VOSTREL_CONFIG_FILE), "convert"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            ToolRun run = Run(args, c.input);
            EXPECT_EQ(run.status, c.status) << c.id << " (" << c.from << ")\n" << run.err;
            EXPECT_EQ(run.out, c.output) << c.id << " (" << c.from << ")\n" << run.err;
            if (c.message.empty()) {
                EXPECT_EQ(run.err, "") << c.id;
            } else {
                EXPECT_EQ(run.err.rfind("vostrel convert: " + c.message, 0), 0u)
                    << c.id << "\nexpected: vostrel convert: " << c.message << "...\nactual:   " << run.err;
            }
        }
    }

    std::string dir_;
};

// --- convert: good input -----------------------------------------------------

struct GoodCase {
    const char* id;
    std::vector<std::string> args;
    std::string input;
    std::string output;
};

TEST_F(ToolTest, ConvertWritesOneLinePerPoint)
{
    const GoodCase cases[] = {
        {"krovak-to-decimal",
         {"--context", "T", "Krovak", "FiLambda", "--decimal"},
         "1000000 700000\n",
         "50.5228054 14.9378249\n"},
        {"krovak-to-dms",
         {"--context", "T", "Krovak", "FiLambda"},
         "1000000 700000\n",
         "50" + kDegree + "31'22.1\" 14" + kDegree + "56'16.2\"\n"},
        {"krovak-to-target-word-decimal",
         {"--context", "T", "Krovak", "FiLambdaDecimal"},
         "1000000 700000\n",
         "50.5228054 14.9378249\n"},
        {"dms-with-blanks-by-semicolon",
         {"--context", "T", "FiLambda", "Krovak"},
         "49 30 0;15 0 0\n",
         "1113358;710258\n"},
        {"dms-with-blanks-by-tab", {"--context", "T", "FiLambda", "Krovak"}, "49 30 0\t15 0 0\n", "1113358\t710258\n"},
        {"decimal-angles-by-blank", {"--context", "T", "FiLambda", "Krovak"}, "  49.5   15  \n", "1113358 710258\n"},
        {"labelled-krovak",
         {"--context", "T", "FiLambda", "Krovak", "--labelled"},
         "49.5 15\n",
         "X = 1113358\tY = 710258\n"},
        {"natgrid-to-gridref",
         {"--context", "T", "NatGrid", "OrdSurv"},
         "515783 125731\n651410 313177\n",
         "TQ 15783 25731\nTG 51410 13177\n"},
        // A six-figure reference names the south-west corner of its 100 m square.
        {"gridref-to-natgrid",
         {"--context", "T", "OrdSurv", "NatGrid"},
         "TQ 157 257\ntq 15783   25731\n",
         "515700 125700\n515783 125731\n"},
        {"wgs84-labelled",
         {"--context", "T", "FiLambda", "WGS84", "--labelled"},
         "50.0875 14.4214\n",
         "x = 458609\ty = -5548520\n"},
        {"decimal-source-with-comma",
         {"--context", "T", "FiLambdaDecimal", "WGS84"},
         "50,0875 14,4214\n",
         "458609 -5548520\n"},
        {"system-words-any-case",
         {"--context", "t", "filambdadecimal", "wgs84"},
         "50.0875 14.4214\n",
         "458609 -5548520\n"},
        {"rewrite-dms-as-decimal",
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50 30 0;-14 30 0\n",
         "50.5000000;-14.5000000\n"},
        {"rewrite-labelled-dms",
         {"--context", "T", "FiLambda", "FiLambda", "--labelled"},
         "50.5 -14.5\n",
         "50" + kDegree + "30'00.0\" s\xC5\xA1.\t14" + kDegree + "30'00.0\" zd.\n"},
        {"utf8-degree-signs-in",
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50" + kDegree + "30'00.0\"\t14" + kDegree + "30'00.0\"\n",
         "50.5000000\t14.5000000\n"},
        {"czech-context-name",
         {"--context",
          "P\xC5\x99"
          "erov",
          "Krovak", "FiLambda", "--decimal"},
         "1000000 700000\n",
         "50.5228054 14.9378249\n"},
        {"model-step", {"--context", "T", "Sevrinka", "FiLambda", "--decimal"}, "0 0\n", "50.0000000 15.0000000\n"},
        {"blank-and-comment-lines",
         {"--context", "T", "NatGrid", "OrdSurv"},
         "\n# a comment\n  \n515783 125731\r\n",
         "\n# a comment\n  \nTQ 15783 25731\n"},
        // Grid inputs with decimals are rounded half up to the whole metres the library takes.
        {"decimals-rounded",
         {"--context", "T", "NatGrid", "OrdSurv"},
         "515782.5 125730.6\n515782.4 125731.4\n",
         "TQ 15783 25731\nTQ 15782 25731\n"},
        // Degrees and decimal minutes: 49 30 is 49.5 degrees (the dms cases above).
        {"degrees-and-decimal-minutes",
         {"--context", "T", "FiLambda", "Krovak"},
         "49 30;15\n49 30.0;15 0\n",
         "1113358;710258\n1113358;710258\n"},
    };
    for (const GoodCase& c : cases) {
        std::vector<std::string> args{kRegistry, "convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, c.input);
        EXPECT_EQ(run.status, 0) << c.id << "\nstderr: " << run.err;
        EXPECT_EQ(run.out, c.output) << c.id << " input: " << c.input;
        EXPECT_EQ(run.err, "") << c.id;
    }
}

// --- convert: lines that fail ------------------------------------------------

struct FailCase {
    const char* id;
    std::vector<std::string> args;
    std::string input;
    std::string output;   // what the good lines give
    std::string message;  // the message of the failing line, after "vostrel convert: "
};

TEST_F(ToolTest, ConvertReportsEachFailingLineAndGoesOn)
{
    const FailCase cases[] = {
        {"not-a-number",
         {"--context", "T", "NatGrid", "OrdSurv"},
         "515783 125731\nabc 1\n515783 125731\n",
         "TQ 15783 25731\n*\nTQ 15783 25731\n",
         "line 2: \"abc\" is not a number"},
        {"beyond-int32",
         {"--context", "T", "Krovak", "FiLambda"},
         "3000000000 1\n",
         "* *\n",
         "line 1: \"3000000000\" is not a number within the signed 32-bit range"},
        {"one-number",
         {"--context", "T", "Krovak", "FiLambda"},
         "1\n",
         "* *\n",
         "line 1: expected two values in fields 1 and 2, found 1 field"},
        {"dms-without-separator",
         {"--context", "T", "FiLambda", "Krovak"},
         "49 30 0 15 0 0\n",
         "* *\n",
         "line 1: 6 numbers on the line: separate angles that contain blanks by a tab or ';'"},
        {"dms-without-separator-with-exponents",
         {"--context", "T", "FiLambda", "Krovak"},
         "50 5.5e0 14 25\n",
         "* *\n",
         "line 1: 4 numbers on the line: separate angles that contain blanks by a tab or ';'"},
        {"four-numbers-are-no-angle",
         {"--context", "T", "FiLambda", "Krovak"},
         "49 30 20 10;15\n",
         "*;*\n",
         "line 1: \"49 30 20 10\" is not an angle"},
        {"decimal-only",
         {"--context", "T", "FiLambdaDecimal", "WGS84"},
         "50 6;14.4\n",
         "*;*\n",
         "line 1: \"50 6\" is not a decimal number of degrees"},
        {"no-such-square",
         {"--context", "T", "OrdSurv", "NatGrid"},
         "ZZ 1 1\n",
         "* *\n",
         "line 1: step 1 (Special,OrdSurv_NatGrid) rejects the text"},
        {"grid-reference-too-long",
         {"--context", "T", "OrdSurv", "NatGrid"},
         "TQ " + std::string(100, '1') + " 2\n",
         "* *\n",
         "line 1: \"TQ " + std::string(77, '1') + "...\" is not a grid reference"},
        {"outside-the-squares",
         {"--context", "T", "NatGrid", "OrdSurv"},
         "700000 100000\n",
         "*\n",
         "line 1: the point 700000 100000 lies outside the National Grid's area (eastings 0 to 700000 and "
         "northings 0 to 1300000)"},
        {"krovak-input-as-epsg-5514-writes-it",  // Prague in EPSG:5514: -743000 -1043000
         {"--context", "T", "Krovak", "FiLambda"},
         "-743000 -1043000\n",
         "* *\n",
         "line 1: the point -743000 -1043000 lies outside the Krovak grid's area (X 880000 to 1420000 and Y 100000 "
         "to 960000: Czechia and Slovakia; X southwards then Y westwards; EPSG:5514 writes them negated and the "
         "other way round)"},
        {"outside-the-host-grid",  // the Albers inverse has no latitude there
         {"--context", "T", "Sevrinka", "FiLambda", "--decimal"},
         "1000000000 1000000000\n0 0\n",
         "* *\n50.0000000 15.0000000\n",
         "line 1: the point 1000000000 1000000000 lies outside the host grid's area (x -300000 to 300000 and y "
         "-400000 to 200000: Europe)"},
        {"line-numbers-count-blank-lines",
         {"--context", "T", "NatGrid", "OrdSurv"},
         "\n# comment\nx 1\n",
         "\n# comment\n*\n",
         "line 3: \"x\" is not a number"},
        {"not-utf8",
         {"--context", "T", "FiLambda", "Krovak"},
         "50\xB0 30;15 0\n",
         "*;*\n",
         "line 1: field 1 is not UTF-8"},
        {"quoted-text-in-utf8",
         {"--context", "T", "Krovak", "FiLambda"},
         "\xC5\xA1"
         "1 2\n",
         "* *\n",
         "line 1: \"\xC5\xA1"
         "1\" is not a number"},
    };
    for (const FailCase& c : cases) {
        std::vector<std::string> args{kRegistry, "convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, c.input);
        EXPECT_EQ(run.status, 1) << c.id;
        EXPECT_EQ(run.out, c.output) << c.id;
        std::vector<std::string> errLines = Lines(run.err);
        ASSERT_FALSE(errLines.empty()) << c.id;
        EXPECT_EQ(errLines[0].rfind("vostrel convert: " + c.message, 0), 0u)
            << c.id << "\nexpected: vostrel convert: " << c.message << "...\nactual:   " << errLines[0];
        EXPECT_NE(run.err.find("points failed"), std::string::npos) << c.id << ": no summary line";
    }
}

// The step a failing point leaves is the one the engine's run report saw fail,
// wherever it stands in the chain: here the second of two, the point south of
// every 100 km square. A point that converts is not reported.
TEST_F(ToolTest, ConvertNamesTheFailingStepOfALongerChain)
{
    WriteFile(Path("chain.reg"),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\FiLambda_OrdSurv]\n"
              "\"1\"=\"Special,FiLambda_NatGrid\"\n\"2\"=\"Special,NatGrid_OrdSurv\"\n");
    ToolRun run = Run({"--registry=" + Path("chain.reg"), "convert", "--context", "T", "FiLambda", "OrdSurv"},
                      "10 0\n51.5 -0.12\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "*\nTQ 30478 79625\n");  // the failed line's placeholder keeps the lines aligned
    std::vector<std::string> errLines = Lines(run.err);
    ASSERT_FALSE(errLines.empty());
    EXPECT_EQ(errLines[0], "vostrel convert: line 1: the point lies outside the domain of step 2 "
                           "(Special,NatGrid_OrdSurv) (line: \"10 0\")");
    EXPECT_NE(run.err.find("1 of 2 points failed"), std::string::npos) << run.err;
}

TEST_F(ToolTest, ConvertReadsFilesInTurnWithTheirOwnLineNumbers)
{
    WriteFile(Path("a.txt"), "515783 125731\nbad\n");
    WriteFile(Path("b.txt"), "651410 313177\n1 2x\n");
    ToolRun run = Run({kRegistry, "convert", "--context", "T", "NatGrid", "OrdSurv", Path("a.txt"), Path("missing.txt"),
                       Path("b.txt")});
    EXPECT_EQ(run.status, 2) << "an unreadable file is a usage error";
    EXPECT_EQ(run.out, "TQ 15783 25731\n*\nTG 51410 13177\n*\n");
    EXPECT_NE(run.err.find("vostrel convert: " + Path("a.txt") + ": line 2: expected two values"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cannot open " + Path("missing.txt")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vostrel convert: " + Path("b.txt") + ": line 2: \"2x\" is not a number"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vostrel convert: 2 of 4 points failed"), std::string::npos) << run.err;
}

// --- convert: the table of tool cases -------------------------------------------

// One run of convert: the arguments after "convert", the input, the exact
// standard output and the exit status; `from` says where the expected value
// comes from. Cases on context GB and CZ use the shipped configuration,
// the others tests/fixtures/tool_points.reg (context T, single steps).
struct ToolCase {
    const char* id;
    bool shipped;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    int status;
    const char* from;
};

TEST_F(ToolTest, ConvertToolCases)
{
    const std::string dms = "\xC2\xB0";
    const ToolCase cases[] = {
        // Hemisphere letters.
        {"greenwich-west-letter",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "51.4778 0.0015W\n",
         "538883 177320\n",
         0,
         "PROJ cs2cs EPSG:4326 -> EPSG:27700 gives 538883.16 177320.31"},
        {"greenwich-minus-sign",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "51.4778 -0.0015\n",
         "538883 177320\n",
         0,
         "PROJ cs2cs, as above"},
        {"letters-before-and-lower-case",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "N51.4778 w0.0015\nn 51.4778 W 0.0015\n51.4778 N 0.0015 W\n",
         "538883 177320\n538883 177320\n538883 177320\n",
         0,
         "the same point as -0.0015 (PROJ cs2cs, as above)"},
        {"letters-name-the-axes",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "0.0015W 51.4778N\n",
         "538883 177320\n",
         0,
         "the same point given longitude first"},
        {"minus-and-letter",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "51.4778 -0.0015W\n",
         "* *\n",
         1,
         "a sign and a letter together are refused"},
        {"two-latitude-letters",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "51.4778N 0.0015S\n",
         "* *\n",
         1,
         "N and S name no longitude"},
        {"labelled-output-reads-back",
         true,
         {"--context", "GB", "FiLambda", "OrdSurv"},
         "56" + dms + "47'48.7\" s\xC5\xA1.\t5" + dms + "00'13.2\" zd.\n56 47 48.7;-5 0 13.2\n",
         "NN 16668 71283\nNN 16668 71283\n",
         0,
         "the labelled form of OrdSurv NN 16667 71283 (README example) reads as its signed form, within a metre"},
        {"labels-at-blanks",
         true,
         {"--context", "GB", "FiLambda", "OrdSurv"},
         "56" + dms + "47'48.7\" s\xC5\xA1. 5" + dms + "00'13.2\" zd.\n",
         "NN 16668 71283\n",
         0,
         "as above"},
        {"dashes-are-no-separators",
         true,
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50-5-25 14\n",
         "* *\n",
         1,
         "50-5-25 is not an angle (it is not south)"},
        // Grid references: the Ordnance Survey's meaning, the south-west corner of the square named.
        {"six-figure-reference",
         true,
         {"--context", "GB", "OrdSurv", "NatGrid"},
         "TQ 388 773\nTQ388773\n",
         "538800 177300\n538800 177300\n",
         0,
         "TQ is square (5, 1); 388 773 names the 100 m square at 38800 77300"},
        {"ten-figure-references",
         true,
         {"--context", "GB", "OrdSurv", "NatGrid"},
         "TQ 38800 77300\nNN1666771283\nnn 16667 71283\n",
         "538800 177300\n216667 771283\n216667 771283\n",
         0,
         "NN is square (2, 7) of the square table"},
        {"two-and-eight-figures",
         false,
         {"--context", "T", "OrdSurv", "NatGrid"},
         "TQ 1 2\nTQ 1578 2573\nTQ15\n",
         "510000 120000\n515780 125730\n510000 150000\n",
         0,
         "10 km and 10 m squares of TQ (500000, 100000)"},
        {"six-digits-a-number",
         true,
         {"--context", "GB", "OrdSurv", "NatGrid"},
         "NN 166667 712833\n",
         "* *\n",
         1,
         "more than 5 digits a number is no grid reference"},
        {"odd-digits",
         true,
         {"--context", "GB", "OrdSurv", "NatGrid"},
         "NN 16667\nTQ 123 45\n",
         "* *\n* *\n",
         1,
         "an odd number of digits splits no square; two groups of unequal length are one reference, refused"},
        {"grid-digits-truncate",
         false,
         {"--context", "T", "NatGrid", "OrdSurv", "--grid-digits", "4"},
         "515799 125799\n",
         "TQ 15 25\n",
         0,
         "truncated, not rounded, as the Ordnance Survey writes references"},
        {"grid-digits-two-and-six",
         false,
         {"--context", "T", "NatGrid", "OrdSurv", "--grid-digits", "2"},
         "515799 125799\n",
         "TQ 1 2\n",
         0,
         "as above"},
        {"grid-digits-six",
         false,
         {"--context", "T", "NatGrid", "OrdSurv", "--grid-digits", "6"},
         "538883 177320\n",
         "TQ 388 773\n",
         0,
         "the six-figure reference of the Greenwich point above"},
        // Domain checks.
        {"latitude-beyond-90",
         true,
         {"--context", "CZ", "FiLambda", "Krovak"},
         "91 14\n-90.5 14\n",
         "* *\n* *\n",
         1,
         "latitudes lie within -90 to 90"},
        {"longitude-beyond-180",
         false,
         {"--context", "T", "FiLambda", "Krovak"},
         "50 180.5\n50 W 181\n",
         "* *\n* *\n",
         1,
         "longitudes lie within -180 to 180"},
        {"swapped-latitude-longitude",
         true,
         {"--context", "CZ", "FiLambda", "Krovak"},
         "14.4003 50.0903\n",
         "* *\n",
         1,
         "the Krovak grid is positive over central Europe; the point at 14 N 50 E is not"},
        {"prague-castle",
         true,
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50.0903 14.4003\n",
         "1042496 744252\n",
         0,
         "PROJ cs2cs EPSG:4326 -> EPSG:5514 gives -744251.97 -1042495.93 (README example)"},
        {"outside-the-national-grid",
         true,
         {"--context", "GB", "FiLambda", "NatGrid"},
         "40 -5\n",
         "* *\n",
         1,
         "a point in Spain lies south of the National Grid's squares"},
        // Angle forms, with or without marks, e notation for every form.
        {"decimal-minutes",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50 5.5;14 25.25\n50" + dms + "05.5' 14" + dms + "25.25'\n",
         "50.0916667;14.4208333\n50.0916667 14.4208333\n",
         0,
         "5.5' is 0.0916667 degrees, 25.25' is 0.4208333"},
        {"dms-with-marks",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50" + dms + "5'15\"N 14" + dms + "25'17\"E\n50 5 15;14 25 17\n50" + dms + "5'15''\t14" + dms + "25'17''\n",
         "50.0875000 14.4213889\n50.0875000;14.4213889\n50.0875000\t14.4213889\n",
         0,
         "5'15\" is 0.0875 degrees, 25'17\" is 0.4213889"},
        {"marks-and-blanks",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50" + dms + " 5' 15\" N 14" + dms + " 25' 17\" E\n50" + dms + "5' 14" + dms + "25'\n50" + dms + " 14" + dms +
             "\n",
         "50.0875000 14.4213889\n50.0833333 14.4166667\n50.0000000 14.0000000\n",
         0,
         "at blanks, an angle's marked minutes and seconds stay with its degrees (values as above)"},
        {"e-notation-every-form",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "5.00875e1 1.44214e1\n50 5 1.5e1;14 25 1.7e1\n50 5.25e0;14 25.2833333e0\n",
         "50.0875000 14.4214000\n50.0875000;14.4213889\n50.0875000;14.4213889\n",
         0,
         "the same angles as above, with exponents in the last number"},
        {"e-notation-only-last",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "5e1 5 15;14 25 17\n",
         "*;*\n",
         1,
         "only the last number of an angle may have decimals or an exponent"},
        {"minutes-below-60",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50 60 0;14 0 0\n",
         "*;*\n",
         1,
         "minutes run 0 to 59"},
        // Numbers.
        {"precision-of-decimal-degrees",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal", "--precision", "2"},
         "50.0875 14.4214\n",
         "50.09 14.42\n",
         0,
         "rounded to 2 decimals"},
        {"precision-of-seconds",
         false,
         {"--context", "T", "FiLambda", "FiLambda", "--precision", "3"},
         "50.0875 14.4214\n",
         "50" + dms + "05'15.000\" 14" + dms + "25'17.040\"\n",
         0,
         "0.0875 degrees is 5'15\", 0.4214 degrees is 25'17.04\""},
        {"precision-carries-seconds",
         false,
         {"--context", "T", "FiLambda", "FiLambda", "--precision", "1"},
         "49.999999 15\n",
         "50" + dms + "00'00.0\" 15" + dms + "00'00.0\"\n",
         0,
         "49.999999 degrees is 49 59'59.9964\", 60.0 seconds carried (the library's format writes 59'60.0\")"},
        {"library-seconds-by-default",
         false,
         {"--context", "T", "FiLambda", "FiLambda"},
         "49.999999 15\n",
         "49" + dms + "59'60.0\" 14" + dms + "59'60.0\"\n",
         0,
         "DisplayCoord's degree steps, which do not carry"},
        {"grid-decimals-rounded-half-up",
         false,
         {"--context", "T", "NatGrid", "OrdSurv"},
         "538883.4 177320.6\n538882.5 177319.5\n5.388825e5 1.773195e5\n",
         "TQ 38883 77321\nTQ 38883 77320\nTQ 38883 77320\n",
         0,
         "floor(v + 0.5), as the library rounds"},
        // UTM33: WGS84 with the northing positive.
        {"utm33-out",
         false,
         {"--context", "T", "FiLambda", "UTM33"},
         "50.0875 14.4214\n",
         "458609 5548520\n",
         0,
         "the WGS84 step's published pair (458609, -5548520); cs2cs EPSG:4326 -> EPSG:32633: 458608.86 5548519.73"},
        {"utm33-in",
         false,
         {"--context", "T", "UTM33", "FiLambda", "--decimal"},
         "458609 5548520\n",
         "50.0875024 14.4214019\n",
         0,
         "the WGS84 step's published inverse, 50.0875024 and 14.4214019 degrees"},
        {"utm33-and-wgs84-words",
         false,
         {"--context", "T", "UTM33", "WGS84"},
         "457102 5548843\n",
         "457102 -5548843\n",
         0,
         "the same system, the northing's sign turned"},
        {"utm33-labelled",
         false,
         {"--context", "T", "WGS84", "utm33", "--labelled"},
         "457102 -5548843\n",
         "x = 457102\ty = 5548843\n",
         0,
         "the WGS84 labels, the northing positive"},
        // EPSG names, in EPSG's axis order and signs.
        {"epsg-5514-in",
         false,
         {"--context", "T", "EPSG:5514", "FiLambda"},
         "-700000 -1000000\n",
         "50" + dms + "31'22.1\" 14" + dms + "56'16.2\"\n",
         0,
         "the Krovak pair X 1000000, Y 700000 (case krovak-to-dms) as EPSG:5514 writes it: easting -Y, northing -X"},
        {"epsg-5514-out",
         false,
         {"--context", "T", "krovak", "epsg:5514"},
         "1000000 700000\n1042499.6 740844.4\n",
         "-700000 -1000000\n-740844 -1042500\n",
         0,
         "the same system, EPSG:5514's easting = -Y, northing = -X"},
        {"epsg-5514-swapped",
         false,
         {"--context", "T", "EPSG:5514", "FiLambda"},
         "700000 1000000\n",
         "* *\n",
         1,
         "positive values are no EPSG:5514 pair of the Krovak grid's area"},
        {"epsg-4326-to-32633",
         false,
         {"--context", "T", "EPSG:4326", "EPSG:32633"},
         "50.0875 14.4214\n",
         "458609 5548520\n",
         0,
         "as utm33-out: cs2cs EPSG:4326 -> EPSG:32633 gives 458608.86 5548519.73"},
        {"epsg-27700-to-ordsurv",
         false,
         {"--context", "T", "EPSG:27700", "OrdSurv"},
         "515783 125731\n",
         "TQ 15783 25731\n",
         0,
         "the grid-reference step's pair (515783, 125731), EPSG:27700 easting northing"},
        // Alignment, delimiters and columns.
        {"one-line-per-line",
         false,
         {"--context", "T", "NatGrid", "OrdSurv"},
         "515783 125731\n\n# note\nbad line\n651410 313177\n",
         "TQ 15783 25731\n\n# note\n*\nTG 51410 13177\n",
         1,
         "the steps' pairs (515783, 125731) and (651410, 313177); blank and comment lines echoed"},
        {"pass-through-after-blanks",
         false,
         {"--context", "T", "NatGrid", "OrdSurv"},
         "515783 125731 12.5 2024-05-01T10:00 id7\n",
         "TQ 15783 25731 12.5 2024-05-01T10:00 id7\n",
         0,
         "the fields after the coordinates pass through, as cs2cs passes them"},
        {"pass-through-numbers-after-decimal-degrees",
         false,
         {"--context", "T", "FiLambda", "FiLambdaDecimal"},
         "50.0875 14.4214 230.5 7\n-33.5e0 151.25 12 3 4\n",
         "50.0875000 14.4214000 230.5 7\n-33.5000000 151.2500000 12 3 4\n",
         0,
         "both coordinates have fractions, so each is a whole angle: a height and an id pass through"},
        {"csv-columns-header",
         false,
         {"--context", "T", "-d", ",", "--columns", "2,3", "--header", "NatGrid", "OrdSurv"},
         "id,e,n,name\nA,515783,125731,\"Smith, J\"\nB,x,1,c\n",
         "id,e,n,name\nA,TQ 15783 25731,\"Smith, J\"\nB,*,c\n",
         1,
         "the steps' pair; the grid reference takes field 2 and field 3 goes"},
        {"csv-quotes-in-and-out",
         false,
         {"--context", "T", "-d", ",", "Krovak", "FiLambda"},
         "\"1000000\",700000,x\n",
         "\"50" + dms + "31'22.1\"\"\",\"14" + dms + "56'16.2\"\"\",x\n",
         0,
         "the Krovak step's inverse of (1000000, 700000) above; the seconds sign is quoted"},
        {"csv-quoted-angle-with-comma",
         false,
         {"--context", "T", "-d", ",", "FiLambda", "FiLambdaDecimal"},
         "\"50,5\",\"14,5\"\n",
         "50.5000000,14.5000000\n",
         0,
         "a decimal comma inside quotes"},
        {"semicolon-columns-swapped",
         false,
         {"--context", "T", "-d", ";", "--columns", "3,1", "NatGrid", "OrdSurv"},
         "125731;x;515783\n",
         "x;TQ 15783 25731\n",
         0,
         "easting in field 3, northing in field 1"},
        {"tab-delimiter",
         false,
         {"--context", "T", "-d", "tab", "Krovak", "FiLambda", "--decimal"},
         "1000000\t700000\tx y\n",
         "50.5228054\t14.9378249\tx y\n",
         0,
         "the Krovak step's inverse above"},
        {"grid-reference-columns",
         false,
         {"--context", "T", "-d", ",", "--columns", "2,3", "OrdSurv", "NatGrid"},
         "a,TQ 157 257,b\n",
         "a,515700,125700,b\n",
         0,
         "the reference gives two fields in its place"},
        {"grid-reference-pass-through",
         false,
         {"--context", "T", "OrdSurv", "NatGrid"},
         "TQ 157 257 10 x\n",
         "515700 125700 10 x\n",
         0,
         "a reference takes the digit groups of one length after its letters"},
        {"unclosed-quote",
         false,
         {"--context", "T", "-d", ",", "NatGrid", "OrdSurv"},
         "\"515783,125731\n",
         "*\n",
         1,
         "a quoted field ends on its line"},
    };
    for (const ToolCase& c : cases) {
        std::vector<std::string> args{c.shipped ? "--registry=" + kDefault : kRegistry, "convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, c.input);
        EXPECT_EQ(run.status, c.status) << c.id << " (" << c.from << ")\n" << run.err;
        EXPECT_EQ(run.out, c.output) << c.id << " (" << c.from << ")\n" << run.err;
        if (c.status == 0)
            EXPECT_EQ(run.err, "") << c.id;
        else
            EXPECT_NE(run.err.find("points failed"), std::string::npos) << c.id << "\n" << run.err;
    }
}

// Answers that would be wrong yet look like successes: each input with what
// it must give (the output, the exit status and the start of the first
// message, or an empty message where none is written), over the shipped
// configuration. The library's side of the impossible angles (every export,
// every path) is tests/places_test.cpp.

TEST_F(ToolTest, NothingWrongIsReportedAsSuccess)
{
    const std::string utmArea = "lies outside the UTM 33 grid's area (eastings -200000 to 1200000 and northings 0 to "
                                "9330000: within 700 km of 15 degrees E from the equator to 84 degrees N)";
    const std::string hostArea =
        "lies outside the host grid's area (x -300000 to 300000 and y -400000 to 200000: Europe)";
    const NothingWrongCase cases[] = {
        // Points whose latitude or longitude would be no angle.
        {"utm-northing-a-digit-too-many",
         {"--context", "CZ", "UTM33", "FiLambda"},
         "458000 55488430\n",
         "* *\n",
         1,
         "line 1: the point 458000 55488430 " + utmArea,
         "the UTM inverse would give a latitude of 499 degrees"},
        {"utm-northings-beyond-the-pole",
         {"--context", "CZ", "UTM33", "FiLambda", "--decimal"},
         "458000 10100000\n458000 20000000\n458000 2147483647\n458609 5548520\n",
         "* *\n* *\n* *\n50.0875024 14.4214019\n",
         1,
         "line 1: the point 458000 10100000 " + utmArea,
         "latitudes of 91, 180 and 19331 degrees; the last line is the WGS84 step's published inverse"},
        {"wgs84-pair-beyond-the-pole",
         {"--context", "CZ", "WGS84", "Krovak"},
         "458000 -55488430\n",
         "* *\n",
         1,
         "line 1: the point 458000 -55488430 " + utmArea,
         "the library's WGS84 pair negates the northing"},
        {"utm-result-far-from-the-zone",
         {"--context", "CZ", "FiLambda", "UTM33"},
         "51.5 -0.12\n",
         "* *\n",
         1,
         "line 1: the result -546658 5814638 " + utmArea.substr(0, 30),
         "London lies 15 degrees west of the zone's central meridian"},
        {"host-grid-pairs-far-away",
         {"--context", "CZ", "Sevrinka", "FiLambda", "--decimal"},
         "2000000000 2000000000\n-2000000000 -2000000000\n-7425 -2703\n",
         "* *\n* *\n50.0875055 14.4214355\n",
         1,
         "line 1: the point 2000000000 2000000000 " + hostArea,
         "longitudes of 281988 and -281963 degrees; the last is Prague's host pair, the forward of 50.0875 14.4214"},
        // Grid references and angles that can be read two ways.
        {"grid-reference-with-unequal-groups",
         {"--context", "GB", "OrdSurv", "NatGrid"},
         "TQ 3887 773\n",
         "* *\n",
         1,
         "line 1: \"TQ 3887 773\" is not a grid reference: its easting and northing have one number of digits",
         "a 100 m reference with a digit in the wrong group, as -d , refuses it"},
        {"grid-reference-with-unequal-groups-delimited",
         {"--context", "GB", "-d", ",", "OrdSurv", "NatGrid"},
         "TQ 3887 773,x\n",
         "*,*,x\n",
         1,
         "line 1: \"TQ 3887 773\" is not a grid reference",
         "as above"},
        {"grid-reference-with-unequal-groups-at-tabs",
         {"--context", "GB", "OrdSurv", "NatGrid"},
         "TQ 3887 773\tx\n",
         "*\t*\tx\n",
         1,
         "line 1: \"TQ 3887 773\" is not a grid reference",
         "as above"},
        {"angles-two-ways",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50.5 14 30\n50 30 14.5\n",
         "* * 30\n* * 14.5\n",
         1,
         "line 1: the line reads as more than one pair of angles (\"14 30\" may be one angle, in degrees and minutes",
         "50.5 and 14 with 30 after them, or 50.5 and 14 30'; 50 and 30, or 50 30' and 14.5"},
        {"angles-one-way",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50.0903 14.4003 235\n50.5 14.5 30\n50 14 235\n50 5;14 25 30\n",
         "1042496 744252 235\n998315 731020 30\n1048449 774041 235\n1043505;742607\n",
         0,
         "",
         "a height after whole angles, a number no minutes can be, fields at ';': one reading each (cs2cs "
         "EPSG:4326 -> EPSG:5514: -744251.97 -1042495.93, -731019.81 -998315.13, -774041.31 -1048448.75, "
         "-742606.69 -1043504.68)"},
        // The decimal text rounded half up, not the double nearest it.
        {"grid-decimals-rounded-as-written",
         {"--context", "GB", "NatGrid", "OrdSurv"},
         "538883.49999999999 177320.49999999999\n538883.5 177320.5\n5.38883499999999999e5 177320\n",
         "TQ 38883 77320\nTQ 38884 77321\nTQ 38883 77320\n",
         0,
         "",
         "538883.49999999999 lies below the half; the nearest double, 538883.5, does not"},
        {"negative-halves-go-up",
         {"--context", "CZ", "Sevrinka", "Sevrinka"},
         "-7425.5 -2703.51\n",
         "-7425 -2704\n",
         0,
         "",
         "floor(v + 0.5): -7425.5 gives -7425, -2703.51 gives -2704"},
        // The line's own fields.
        {"tab-fields-kept",
         {"--context", "CZ", "--columns", "2,3", "FiLambda", "Krovak"},
         "id\t50.0903\t14.4003\tx\n",
         "id\t1042496\t744252\tx\n",
         0,
         "",
         "four fields in, four out (prague-castle above)"},
        {"semicolon-fields-kept",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50.0903;14.4003;x\n",
         "1042496;744252;x\n",
         0,
         "",
         "as above"},
        {"byte-order-mark-skipped",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "\xEF\xBB\xBF"
         "50.0903 14.4003\n50.0903 14.4003\n",
         "1042496 744252\n1042496 744252\n",
         0,
         "",
         "a UTF-8 file's mark is no part of its first point"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(ToolTest, ConvertQuotesAtMost80CharactersOfABadLine)
{
    std::string line = std::string(50, '1') + " " + std::string(100, 'x');
    ToolRun run = Run({kRegistry, "convert", "--context", "T", "NatGrid", "OrdSurv"}, "515783 125731\n" + line + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "TQ 15783 25731\n*\n");
    std::string quoted = "(line: \"" + line.substr(0, 80) + "...\")";
    EXPECT_EQ(Lines(run.err).at(0).rfind("vostrel convert: line 2: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(quoted), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line.substr(0, 81)), std::string::npos) << run.err;
}

TEST_F(ToolTest, AMissingContextOrRelationIsOneUsageErrorBeforeAnyInput)
{
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "1000000 700000\n";
    const struct {
        const char* id;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no-context",
         {"--context", "XX", "Krovak", "FiLambda"},
         "vostrel convert: no relation Krovak_FiLambda: the configuration has no context \"XX\""},
        {"no-relation",
         {"--context", "T", "Krovak", "OrdSurv"},
         "vostrel convert: no relation Krovak_OrdSurv in context T"},
        {"context-too-long",
         {"--context", "ABCDEFGHI", "Krovak", "FiLambda"},
         "vostrel convert: no relation Krovak_FiLambda: the context name \"ABCDEFGHI\" is longer than 8 characters"},
        {"misconfigured-chain",
         {"--context", "T", "Krovak", "NatGrid"},
         "vostrel convert: relation Krovak_NatGrid in context T is misconfigured: its chain reads a latitude/longitude "
         "pair"},
        {"bad-grid-digits",
         {"--context", "T", "NatGrid", "OrdSurv", "--grid-digits", "5"},
         "vostrel convert: --grid-digits takes 2, 4, 6, 8 or 10"},
        {"bad-precision",
         {"--context", "T", "Krovak", "FiLambda", "--precision", "10"},
         "vostrel convert: --precision takes 0 to 9"},
        {"bad-columns", {"--context", "T", "Krovak", "FiLambda", "--columns", "2,2"}, "vostrel convert: --columns"},
        {"bad-delimiter", {"--context", "T", "Krovak", "FiLambda", "-d", "ab"}, "vostrel convert: --delimiter"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{kRegistry, "convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, many);
        EXPECT_EQ(run.status, 2) << c.id;
        EXPECT_EQ(run.out, "") << c.id;
        ASSERT_EQ(Lines(run.err).size(), 1u) << c.id << "\n" << run.err.substr(0, 500);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.id << "\n" << run.err;
    }
}

// The tool as a co-process: with --flush, each answer comes before the next
// line is written (and before standard input ends).
TEST_F(ToolTest, ConvertWithFlushAnswersEachLineAtOnce)
{
    int toTool[2], fromTool[2];
    ASSERT_EQ(pipe(toTool), 0);
    ASSERT_EQ(pipe(fromTool), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toTool[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromTool[1], 1);
    posix_spawn_file_actions_addclose(&actions, toTool[1]);
    posix_spawn_file_actions_addclose(&actions, fromTool[0]);
    std::vector<std::string> argStrings{kTool, kRegistry, "convert", "--flush", "--context", "T", "NatGrid", "OrdSurv"};
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toTool[0]);
    close(fromTool[1]);
    auto ask = [&](const std::string& line) {
        EXPECT_EQ(write(toTool[1], line.data(), line.size()), (ssize_t)line.size());
        std::string answer;
        char c;
        struct pollfd ready = {fromTool[0], POLLIN, 0};
        while (poll(&ready, 1, 20000) == 1 && read(fromTool[0], &c, 1) == 1 && c != '\n') answer.push_back(c);
        return answer;
    };
    EXPECT_EQ(ask("515783 125731\n"), "TQ 15783 25731");
    EXPECT_EQ(ask("# comment\n"), "# comment");
    EXPECT_EQ(ask("bad\n"), "*");
    EXPECT_EQ(ask("651410 313177\n"), "TG 51410 13177");
    close(toTool[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fromTool[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(ToolTest, CheckWarnsOfRegedit4TextSavedAsUtf8)
{
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\\xC4\x8CR\\Krovak_FiLambda]\n"
                            "\"1\"=\"Special,Krovak_FiLambda\"\n";
    WriteFile(Path("utf8.reg"), "REGEDIT4\n\n" + key);
    ToolRun run = Run({"check", Path("utf8.reg")});
    EXPECT_EQ(run.status, 0) << "a warning does not change the status";
    EXPECT_NE(run.out.find(Path("utf8.reg") + ":3: warning: the file is REGEDIT4 text (read as Windows-1250) but its "
                                              "bytes are UTF-8"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("loads as \"\xC3\x84\xC5\x9AR"), std::string::npos) << run.out;  // ÄŚR

    // Windows-1250 bytes (Č is 0xC8) and a UTF-8 export are read as meant: no warning.
    WriteFile(Path("ansi.reg"), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\\xC8R\\Krovak_"
                                "FiLambda]\n\"1\"=\"Special,Krovak_FiLambda\"\n");
    WriteFile(Path("export.reg"), "Windows Registry Editor Version 5.00\n\n" + key);
    for (const char* name : {"ansi.reg", "export.reg"}) {
        ToolRun clean = Run({"check", Path(name)});
        EXPECT_EQ(clean.status, 0) << name;
        EXPECT_EQ(clean.out.find("warning"), std::string::npos) << name << "\n" << clean.out;
    }
}

// --- usage -------------------------------------------------------------------

struct UsageCase {
    const char* id;
    std::vector<std::string> args;
    std::string message;
};

TEST_F(ToolTest, UsageErrorsExitWithTwo)
{
    const UsageCase cases[] = {
        {"no-subcommand", {}, "A subcommand is required"},
        {"unknown-system", {"convert", "--context", "T", "Krovak", "Mars"}, "unknown coordinate system \"Mars\""},
        {"prefix-is-no-word", {"convert", "--context", "T", "Krov", "FiLambda"}, "unknown coordinate system \"Krov\""},
        {"system-words",
         {"convert", "--context", "T", "Mars", "Krovak"},
         "(systems: Sevrinka, FiLambda, FiLambdaDecimal, Krovak, NatGrid, OrdSurv, WGS84, UTM33; EPSG codes: "
         "EPSG:4326, EPSG:4258, EPSG:5514, EPSG:27700, EPSG:32633, EPSG:25833)"},
        // An EPSG code no row serves: the message names the served ones.
        {"unserved-epsg",
         {"convert", "--context", "T", "EPSG:3857", "Krovak"},
         "the EPSG code of \"EPSG:3857\" names no system served here (EPSG codes: EPSG:4326, EPSG:4258, "
         "EPSG:5514, EPSG:27700, EPSG:32633, EPSG:25833)"},
        {"no-context", {"convert", "Krovak", "FiLambda"}, "--context is required"},
        {"labelled-and-decimal",
         {"convert", "--context", "T", "Krovak", "FiLambda", "--labelled", "--decimal"},
         "excludes"},
        {"unknown-option", {"relations", "--colour"}, "--colour"},
    };
    for (const UsageCase& c : cases) {
        std::vector<std::string> args{kRegistry};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, "1 2\n");
        EXPECT_EQ(run.status, 2) << c.id << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.id << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.id;
    }
}

// The forms of delimited text that GIS users and web maps write: a comma
// and a blank between the coordinates, the primes as minute and second
// marks, and messages that quote the input's own characters.
TEST_F(ToolTest, DelimitedTextAsItIsCopied)
{
    const std::string prime = "\xE2\x80\xB2", doublePrime = "\xE2\x80\xB3";
    const NothingWrongCase cases[] = {
        {"comma-and-blank",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50.0903, 14.4003\n",
         "1042496, 744252\n",
         0,
         "",
         "the form web maps copy (prague-castle above), its separator kept"},
        {"comma-and-blank-fields",
         {"--context", "CZ", "--columns", "2,3", "FiLambda", "Krovak"},
         "id, 50.0903, 14.4003, name\n",
         "id, 1042496, 744252, name\n",
         0,
         "",
         "as above, between other fields"},
        {"comma-and-blank-dms",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50 5 25.08, 14 24 1.08\n",
         "1042496, 744252\n",
         0,
         "",
         "50 5' 25.08\" is 50.0903, 14 24' 1.08\" is 14.4003"},
        {"decimal-commas-are-no-separator",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50,0903 14,4003\n",
         "1042496 744252\n",
         0,
         "",
         "a comma between digits is a decimal comma"},
        {"grid-decimal-commas",
         {"--context", "GB", "NatGrid", "OrdSurv"},
         "538883,4 177320,6\n538883,4;177320,6\n538883,4, 177320,6\n",
         "TQ 38883 77321\nTQ 38883 77321\nTQ 38883 77321\n",
         0,
         "",
         "at blanks, at ';' and at a comma and a blank, a comma between digits is the decimal point (538883.4 "
         "177320.6 rounds to 538883 177321)"},
        {"grid-decimal-comma-or-thousands",
         {"--context", "GB", "NatGrid", "OrdSurv"},
         "538,883 177320\n",
         "*\n",
         1,
         "line 1: \"538,883\" reads as a decimal comma or as thousands grouped",
         "538.883 or 538883: read one way of two"},
        {"grid-decimal-comma-real",
         {"--context", "GB", "--grid-precision", "2", "NatGrid", "NatGrid"},
         "538883,45 177320,5\n",
         "538883.45 177320.50\n",
         0,
         "",
         "the fractions as given"},
        {"primes",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50" + kDegree + "5" + prime + "25.08" + doublePrime + "N 14" + kDegree + "24" + prime + "1.08" + doublePrime +
             "E\n50" + kDegree + " 5" + prime + " 25.08" + doublePrime + " 14" + kDegree + " 24" + prime + " 1.08" +
             doublePrime + "\n",
         "1042496 744252\n1042496 744252\n",
         0,
         "",
         "U+2032 and U+2033 as ' and \" (values as above)"},
        {"messages-quote-the-input",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "50" + kDegree + "5" + prime + "75" + doublePrime + " 14\n",
         "* *\n",
         1,
         "line 1: \"50" + kDegree + "5" + prime + "75" + doublePrime +
             "\" is not an angle: its seconds must be below 60",
         "the primes shown as written, not as '?'"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
}

// --columns by the header's names, CSV records over several lines, and
// --append: the results after the line's own fields, with names after the
// header's.
TEST_F(ToolTest, ColumnsByNameAndAppendedResults)
{
    const NothingWrongCase cases[] = {
        {"columns-by-name",
         {"--context", "CZ", "-d", ",", "--columns", "lat,lon", "FiLambda", "Krovak"},
         "id,lat,lon,name\nA,50.0903,14.4003,\"Smith, J\"\n",
         "id,lat,lon,name\nA,1042496,744252,\"Smith, J\"\n",
         0,
         "",
         "the header echoed, its fields lat and lon converted (prague-castle above)"},
        {"columns-by-name-any-case",
         {"--context", "CZ", "--columns", "lat,lon", "FiLambda", "Krovak"},
         "id\tLat\tLon\nA\t50.0903\t14.4003\n",
         "id\tLat\tLon\nA\t1042496\t744252\n",
         0,
         "",
         "the only field that is the name but for letter case"},
        {"columns-by-name-missing",
         {"--context", "CZ", "--columns", "lat,lon", "FiLambda", "Krovak"},
         "id lat\nA 50.0903 14.4003\n",
         "",
         2,
         "no field \"lon\" in the header line (\"id lat\")",
         "an input without the field is a usage error, before its lines"},
        {"csv-field-over-lines",
         {"--context", "CZ", "-d", ",", "--columns", "2,3", "--header", "FiLambda", "Krovak"},
         "id,lat,lon,note\nA,50.0903,14.4003,\"two\nlines\"\nB,50.0903,14.4003,x\n\"C\nD\",50.0903,14.4003\n",
         "id,lat,lon,note\nA,1042496,744252,\"two\nlines\"\nB,1042496,744252,x\n\"C\nD\",1042496,744252\n",
         0,
         "",
         "a quoted field holding a line end is one record, written back as it was (prague-castle above)"},
        {"csv-field-never-closed",
         {"--context", "CZ", "-d", ",", "--columns", "2,3", "Krovak", "FiLambda"},
         "A,1,\"open\nB,2,3\n",
         "*,*\n",
         1,
         "line 1: field 3: a quoted field is not closed",
         "the record goes on to the end of the input, and fails there"},
        {"append",
         {"--context", "CZ", "--append", "FiLambda", "Krovak"},
         "50.0903 14.4003 h\n50.0903 14.4003\n",
         "50.0903 14.4003 h 1042496 744252\n50.0903 14.4003 1042496 744252\n",
         0,
         "",
         "the line as it is, then the results"},
        {"append-with-header",
         {"--context", "CZ", "-d", ",", "--columns", "2,3", "--header", "--append", "FiLambda", "Krovak"},
         "id,lat,lon,name\nA,50.0903,14.4003,\"Smith, J\"\nB,x,1,c\n",
         "id,lat,lon,name,Krovak_X,Krovak_Y\nA,50.0903,14.4003,\"Smith, J\",1042496,744252\nB,x,1,c,*,*\n",
         1,
         "line 3: \"x\" is not an angle",
         "the systems table's axes name the appended fields; a failed line gets *"},
        {"append-grid-reference-at-comma-and-blank",
         {"--context", "GB", "--append", "FiLambda", "OrdSurv"},
         "51.4778, -0.0015\n",
         "51.4778, -0.0015, TQ 38883 77320\n",
         0,
         "",
         "PROJ cs2cs EPSG:4326 -> EPSG:27700 gives 538883.16 177320.31 (greenwich-west-letter above)"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
}

// A pair given the other way round (the commonest slip with grids) lands
// outside its grid's area; where the pair swapped lies in it, the reason
// says so. Latitude and longitude swapped give a result outside the target
// grid's area.
TEST_F(ToolTest, SwappedAxesAreNamed)
{
    const std::string krovak = "the Krovak grid's area (X 880000 to 1420000 and Y 100000 to 960000: Czechia and "
                               "Slovakia; X southwards then Y westwards; EPSG:5514 writes them negated and the other "
                               "way round)";
    const NothingWrongCase cases[] = {
        {"krovak-y-x",
         {"--context", "CZ", "Krovak", "FiLambda"},
         "742798 1043010\n1043010 742798\n",
         "* *\n50" + kDegree + "05'15.0\" 14" + kDegree + "25'17.1\"\n",
         1,
         "line 1: the point 742798 1043010 lies outside " + krovak + "; swapped X and Y?",
         "Prague's Krovak pair (X 1043010, Y 742798: 50.0875 14.4214 through the shipped chain) the other way round"},
        {"utm33-northing-first",
         {"--context", "CZ", "UTM33", "FiLambda"},
         "5548520 458609\n",
         "* *\n",
         1,
         "line 1: the point 5548520 458609 lies outside the UTM 33 grid's area (eastings -200000 to 1200000 and "
         "northings 0 to 9330000: within 700 km of 15 degrees E from the equator to 84 degrees N); swapped easting "
         "and northing?",
         "Prague's UTM 33 pair (cs2cs: 458608.86 5548519.73) the other way round"},
        {"natgrid-northing-first",
         {"--context", "GB", "NatGrid", "FiLambda"},
         "1177320 538883\n",
         "* *\n",
         1,
         "line 1: the point 1177320 538883 lies outside the National Grid's area (eastings 0 to 700000 and northings "
         "0 to 1300000); swapped easting and northing?",
         "a Scottish northing before its easting"},
        {"epsg-5514-is-no-swap",
         {"--context", "CZ", "Krovak", "FiLambda"},
         "-743000 -1043000\n",
         "* *\n",
         1,
         "line 1: the point -743000 -1043000 lies outside " + krovak + " (line",
         "negated as well as swapped: the area's text names EPSG:5514's order"},
        {"longitude-first",
         {"--context", "CZ", "FiLambda", "Krovak"},
         "14.42 50.08\n",
         "* *\n",
         1,
         "line 1: the result 4784385 -3060917 lies outside " + krovak + "; latitude and longitude in the wrong order?",
         "a point in the Arabian Sea, far from the Krovak grid"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
}

// --grid-precision N: grid values from the real-valued path, with N
// decimals, and grid inputs with their fractions. Without it (N = 0) every
// other test here holds: whole units, the library's results.
TEST_F(ToolTest, GridPrecisionReadsAndWritesUnroundedGridValues)
{
    const NothingWrongCase cases[] = {
        {"krovak-in-millimetres",
         {"--context", "CZ", "--grid-precision", "3", "FiLambda", "Krovak"},
         "50.0903 14.4003\n",
         "1042495.911 744252.023\n",
         0,
         "",
         "pyproj over the same operations gives 1042495.911 for X; whole metres 1042496 744252 (prague-castle)"},
        {"utm33-in-millimetres",
         {"--context", "CZ", "--grid-precision", "3", "FiLambda", "UTM33"},
         "50.0875 14.4214\n",
         "458608.862 5548519.727\n",
         0,
         "",
         "cs2cs EPSG:4326 -> EPSG:32633: 458608.862 5548519.733 (the classical series, 6 mm off)"},
        {"natgrid-in-centimetres",
         {"--context", "GB", "--grid-precision", "2", "FiLambda", "NatGrid"},
         "51.4778 -0.0015\n",
         "538883.16 177320.31\n",
         0,
         "",
         "cs2cs EPSG:4326 -> EPSG:27700: 538883.158 177320.306"},
        {"fractions-taken-as-given",
         {"--context", "CZ", "--grid-precision", "3", "Krovak", "UTM33"},
         "1042495.6 744252\n1042496.4 744252\n",
         "457101.927 5548843.267\n457102.030 5548842.474\n",
         0,
         "",
         "0.8 m apart on the Krovak grid, apart in UTM 33 too; whole metres give 457102 5548843 for both"},
        {"utm33-fractions-back",
         {"--context", "CZ", "--grid-precision", "3", "--decimal", "UTM33", "FiLambda"},
         "458608.862 5548519.727\n",
         "50.0874999 14.4214000\n",
         0,
         "",
         "the utm33-in-millimetres pair back, within a centimetre of 50.0875 14.4214"},
        {"labelled",
         {"--context", "CZ", "--grid-precision", "2", "--labelled", "FiLambda", "Krovak"},
         "50.0875 14.4214\n50.0875 14.4214\n",
         "X = 1043010.45\tY = 742798.80\nX = 1043010.45\tY = 742798.80\n",
         0,
         "",
         "the library's labelled formats with the decimals in place of the integer"},
        {"utm33-labelled",
         {"--context", "CZ", "--grid-precision", "3", "--labelled", "FiLambda", "UTM33"},
         "50.0875 14.4214\n",
         "x = 458608.862\ty = 5548519.727\n",
         0,
         "",
         "as utm33-in-millimetres"},
        {"epsg-5514-in-millimetres",
         {"--context", "CZ", "--grid-precision", "3", "EPSG:4326", "EPSG:5514"},
         "50.0903 14.4003\n",
         "-744252.023 -1042495.911\n",
         0,
         "",
         "krovak-in-millimetres in EPSG:5514's order and signs (easting -Y, northing -X)"},
        {"epsg-5514-fractions-back",
         {"--context", "CZ", "--grid-precision", "3", "EPSG:5514", "Krovak"},
         "-744252.023 -1042495.911\n",
         "1042495.911 744252.023\n",
         0,
         "",
         "the same system, the pair swapped and negated with its fractions"},
        {"host-grid-tenths",
         {"--context", "CZ", "--grid-precision", "1", "Sevrinka", "Krovak"},
         "-7425.4 -2703.6\n",
         "1043003.7 742799.4\n",
         0,
         "",
         "the host pair of 50.0875 14.4214 (about 10 m a unit), a few metres from that point's 1043010 742799"},
        {"area-of-a-fraction",
         {"--context", "GB", "--grid-precision", "1", "NatGrid", "FiLambda", "--decimal"},
         "699999.4 100000\n699999.5 100000\n",
         "50.7220929 2.2492922\n* *\n",
         1,
         "line 2: the point 699999.5 100000.0 lies outside the National Grid's area",
         "a real value lies in the area where its whole unit, rounded half up, does: 700000 does not"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
    // Exact mode and the fast path write the same texts (the environment reaches the tool).
    for (const char* mode : {"exact", "never-decide"}) {
        ToolRun run = Run({"--registry=" + kDefault, "convert", "--context", "CZ", "--grid-precision", "6", "FiLambda",
                           "Krovak"},
                          "50.0903 14.4003\n", {std::string("VOSTREL_FASTPATH=") + mode});
        ToolRun fast = Run({"--registry=" + kDefault, "convert", "--context", "CZ", "--grid-precision", "6", "FiLambda",
                            "Krovak"},
                           "50.0903 14.4003\n");
        EXPECT_EQ(run.out, fast.out) << mode;
        EXPECT_EQ(run.out.rfind("1042495.911", 0), 0u) << run.out;
    }
}

// Usage errors: --precision -1 as 10, --grid-precision outside 0 to 6 or
// with a grid reference, and a context the configuration lacks even where
// one system on both sides needs no relation.
TEST_F(ToolTest, PrecisionAndContextAreCheckedAsAnyOther)
{
    const UsageCase cases[] = {
        {"precision-minus-one",
         {"convert", "--context", "CZ", "FiLambda", "FiLambda", "--precision", "-1"},
         "vostrel convert: --precision takes 0 to 9 decimals"},
        {"grid-precision-seven",
         {"convert", "--context", "CZ", "FiLambda", "Krovak", "--grid-precision", "7"},
         "vostrel convert: --grid-precision takes 0 to 6 decimals"},
        {"grid-precision-minus-one",
         {"convert", "--context", "CZ", "FiLambda", "Krovak", "--grid-precision", "-1"},
         "vostrel convert: --grid-precision takes 0 to 6 decimals"},
        {"grid-precision-of-a-grid-reference",
         {"convert", "--context", "GB", "NatGrid", "OrdSurv", "--grid-precision", "2"},
         "vostrel convert: --grid-precision: a grid reference holds whole metres"},
        {"precision-ten",
         {"convert", "--context", "CZ", "FiLambda", "FiLambda", "--precision", "10"},
         "vostrel convert: --precision takes 0 to 9 decimals"},
        {"no-such-context-one-system",
         {"convert", "--context", "NOPE", "FiLambda", "FiLambda"},
         "vostrel convert: no relation FiLambda_FiLambda: the configuration has no context \"NOPE\""},
        {"no-such-context-two-forms",
         {"convert", "--context", "NOPE", "FiLambda", "FiLambdaDecimal"},
         "vostrel convert: no relation FiLambda_FiLambda: the configuration has no context \"NOPE\""},
    };
    for (const UsageCase& c : cases) {
        std::vector<std::string> args{"--registry=" + kDefault};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, "50 14\n");
        EXPECT_EQ(run.status, 2) << c.id << "\n" << run.err;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.id << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.id;
    }
}

TEST_F(ToolTest, EverySubcommandHasHelp)
{
    const char* commands[] = {"convert", "relations", "systems", "check"};
    for (const char* command : commands) {
        ToolRun run = Run({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(std::string("Usage: vostrel ") + command), std::string::npos) << command << run.out;
        EXPECT_NE(run.out.find("--registry FILE"), std::string::npos) << command << run.out;
    }
    ToolRun run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* command : commands) EXPECT_NE(run.out.find(command), std::string::npos) << command;
}

// --- relations, systems, the configuration read -------------------------------

// relations --proj: the pipeline of one relation alone (ready for ogr2ogr
// -ct), the step that has none, the listing, PROJJSON. The pipelines' values
// are checked against PROJ by tests/proj/pipeline_proj_test.cpp.
TEST_F(ToolTest, RelationsExportPipelines)
{
    const std::string shipped = "--registry=" + kDefault;
    ToolRun epsg = Run({shipped, "relations", "--proj", "--context", "CZ", "EPSG:4326", "EPSG:5514"});
    EXPECT_EQ(epsg.status, 0) << epsg.err;
    EXPECT_EQ(epsg.out.rfind("+proj=pipeline +step +proj=push +v_3 +step +proj=axisswap +order=2,1 +step "
                             "+proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=push +v_3 +step +proj=cart ",
                             0),
              0u)
        << epsg.out;
    // EPSG:5514 is what PROJ's krovak gives: no swap after it.
    EXPECT_NE(epsg.out.find("+step +proj=krovak +lat_0=49.5 +lon_0=24.833333333333332 +k=0.9999 +x_0=0 +y_0=0 "
                            "+a=6377397.155 +b=6356078.962818 +step +proj=pop +v_3\n"),
              std::string::npos)
        << epsg.out;
    EXPECT_EQ(std::count(epsg.out.begin(), epsg.out.end(), '\n'), 1) << epsg.out;

    // The word Krovak writes the library's pair: X, Y positive, swapped and
    // negated into krovak's easting and northing.
    ToolRun word = Run({shipped, "relations", "--proj", "--context", "cz", "Krovak", "FiLambdaDecimal"});
    EXPECT_EQ(word.status, 0) << word.err;
    EXPECT_NE(word.out.find("+proj=push +v_3 +step +proj=axisswap +order=-2,-1 +step +inv +proj=krovak"),
              std::string::npos)
        << word.out;

    ToolRun historical = Run({shipped, "relations", "--proj", "--context", "CZHIST", "FiLambda", "Krovak"});
    EXPECT_EQ(historical.status, 1);
    EXPECT_EQ(historical.out, "");
    EXPECT_EQ(historical.err, "vostrel relations: FiLambda_Krovak in context CZHIST: no PROJ pipeline: step 2 "
                              "(Special,FiLambda_Krovak): it has no PROJ counterpart (the historical series of "
                              "the Krovak grid)\n");

    ToolRun listing = Run({shipped, "relations", "--proj", "--context", "GB"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.out.rfind("GB\n  FiLambda_NatGrid   EPSG:4326 -> EPSG:27700\n    +proj=pipeline ", 0), 0u)
        << listing.out;
    EXPECT_NE(listing.out.find("  FiLambda_OrdSurv   no PROJ pipeline: step 3 (Special,NatGrid_OrdSurv): it has no "
                               "PROJ counterpart (a grid reference is a text)\n"),
              std::string::npos)
        << listing.out;

    ToolRun json = Run({shipped, "relations", "--projjson", "--context", "GB", "EPSG:27700", "EPSG:4326"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"$schema\":\"https://proj.org/schemas/v0.5/projjson.schema.json\",\"type\":"
                             "\"Conversion\",\"name\":\"PROJ-based coordinate operation\",\"method\":{\"name\":"
                             "\"PROJ-based operation method: +proj=pipeline +step ",
                             0),
              0u)
        << json.out;

    ToolRun unserved = Run({shipped, "relations", "--proj", "--context", "CZ", "EPSG:3035", "EPSG:5514"});
    EXPECT_EQ(unserved.status, 2);
    EXPECT_NE(unserved.err.find("names no system served here"), std::string::npos) << unserved.err;
    ToolRun names = Run({shipped, "relations", "FiLambda", "Krovak"});
    EXPECT_EQ(names.status, 2);
    EXPECT_NE(names.err.find("FROM and TO go with --proj or --projjson"), std::string::npos) << names.err;
    ToolRun none = Run({shipped, "relations", "--proj", "--context", "GB", "Krovak", "FiLambda"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "vostrel relations: context GB has no relation Krovak to FiLambda (see vostrel relations)\n");
}

TEST_F(ToolTest, RelationsListContextsRelationsAndSteps)
{
    ToolRun run = Run({kRegistry, "relations"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Contexts in name order (ASCII letters folded to upper case, so "P" and
    // its Czech letters come before "T"), relations in the table's order.
    std::string czech = "P\xC5\x99"
                        "erov";
    EXPECT_EQ(run.out, czech + "\n"
                               "  Krovak_FiLambda    Special,Krovak_FiLambda\n"
                               "T\n"
                               "  Sevrinka_FiLambda  ConeAlb,Albers\n"
                               "  FiLambda_Krovak    Special,FiLambda_Krovak\n"
                               "  FiLambda_WGS84     Special,FiLambda_WGS84\n"
                               "  Krovak_FiLambda    Special,Krovak_FiLambda\n"
                               "  Krovak_NatGrid     Special,FiLambda_NatGrid\n"
                               "  NatGrid_OrdSurv    Special,NatGrid_OrdSurv\n"
                               "  OrdSurv_NatGrid    Special,OrdSurv_NatGrid\n"
                               "  WGS84_FiLambda     Special,WGS84_FiLambda\n");

    ToolRun one = Run({kRegistry, "relations", "--context",
                       "p\xC5\x99"
                       "erov"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, czech + "\n  Krovak_FiLambda    Special,Krovak_FiLambda\n");

    ToolRun none = Run({kRegistry, "relations", "--context", "XY"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no context \"XY\" (contexts: " + czech + ", T)"), std::string::npos) << none.err;
}

TEST_F(ToolTest, ConfigurationComesFromTheOptionElseTheEnvironment)
{
    ToolRun fromEnvironment = Run({"relations", "--context", "T"}, "", {"VOSTREL_REGISTRY=" + kPoints});
    EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
    EXPECT_NE(fromEnvironment.out.find("ConeAlb,Albers"), std::string::npos);

    ToolRun optionWins = Run({"--registry", kDefault, "relations", "--context", "CZ"}, "",
                             {"VOSTREL_REGISTRY=" + kPoints});
    EXPECT_EQ(optionWins.status, 0) << optionWins.err;
    EXPECT_NE(optionWins.out.find("WGS84_SJTSK"), std::string::npos);

    ToolRun optionAfterSubcommand = Run({"relations", "--registry", kPoints, "--context", "T"});
    EXPECT_EQ(optionAfterSubcommand.status, 0) << optionAfterSubcommand.err;

    ToolRun missing = Run({"--registry", Path("none.reg"), "convert", "--context", "T", "Krovak", "FiLambda"}, "1 2\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the configuration"), std::string::npos) << missing.err;

    // A directory, /dev/zero and a file beyond the store's limit are no
    // configuration either, and say so rather than "no context".
    std::filesystem::create_directory(Path("dir"));
    WriteFile(Path("oversized.reg"), "REGEDIT4\n");
    ASSERT_EQ(truncate(Path("oversized.reg").c_str(), (off_t)(256 << 20) + 1), 0);
    for (const std::string& path : {Path("dir"), std::string("/dev/zero"), Path("oversized.reg")}) {
        ToolRun relations = Run({"--registry", path, "relations", "--context", "T"});
        EXPECT_EQ(relations.status, 2) << path;
        EXPECT_NE(relations.err.find("cannot read the configuration " + path), std::string::npos) << relations.err;
        ToolRun check = Run({"check", path});
        EXPECT_EQ(check.status, 2) << path;
        EXPECT_NE(check.err.find("cannot read " + path + ": "), std::string::npos) << check.err;
    }
    ToolRun oversized = Run({"check", Path("oversized.reg")});
    EXPECT_NE(oversized.err.find("larger than 256 MiB"), std::string::npos) << oversized.err;
    ToolRun directory = Run({"check", Path("dir")});
    EXPECT_NE(directory.err.find("Is a directory"), std::string::npos) << directory.err;
    remove(Path("oversized.reg").c_str());
}

TEST_F(ToolTest, SystemsGivesTheLibrarysNamesInUtf8)
{
    ToolRun run = Run({"systems"});
    EXPECT_EQ(run.status, 0);
    const char* expected[] = {
        "1 Sevrinka         vnit\xC5\x99n\xC3\xAD sou\xC5\x99"
        "adnice Sevrinky\n",
        "3 Krovak           K\xC5\x99ov\xC3\xA1kovy sou\xC5\x99"
        "adnice\n",
        "6 FiLambdaDecimal  zem\xC4\x9bpisn\xC3\xA9 sou\xC5\x99"
        "adnice (desetinn\xC3\xBD tvar)\n",
        "50"
        "\xC2\xB0"
        "2'17''",
        "7 WGS84            sou\xC5\x99"
        "adnice WGS84\n",
        // What each word is in English, the host grid's unit, and the tool's UTM33 with its Czech name.
        "is: the host application's internal grid; its unit is about 10 m\n",
        "is: UTM zone 33 on WGS84 with the northing negated",
        "- UTM33            sou\xC5\x99"
        "adnice UTM, z\xC3\xB3na 33 (sever kladn\xC4\x9B)\n",
        "line: easting northing (metres, decimals rounded): 457102 5548843\n",
        // The EPSG codes with their axis rule, and why the others have none.
        "EPSG: EPSG:5514: easting = -Y, northing = -X (S-JTSK / Krovak East North), through the national Krovak "
        "model; the historical series (Special,FiLambda_Krovak) has none\n",
        "EPSG: none: the host application's own grid\n",
        "EPSG: EPSG:32633, EPSG:25833: easting, northing",
    };
    for (const char* text : expected) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

// --- non-ASCII output in other terminal encodings ----------------------------

TEST_F(ToolTest, OutputFollowsTheTerminalsEncoding)
{
    // The C locale names no encoding beyond ASCII: the tool writes UTF-8.
    ToolRun plain = Run({kRegistry, "convert", "--context", "T", "Krovak", "FiLambda"}, "1000000 700000\n",
                        {"LC_ALL=C"});
    EXPECT_EQ(plain.out, "50" + kDegree + "31'22.1\" 14" + kDegree + "56'16.2\"\n");

    // A Latin-2 terminal gets Latin-2 bytes: the degree sign 0xB0, š 0xB9.
    std::string locales = Path("locales");
    std::filesystem::create_directories(locales);
    std::string make = "localedef -i cs_CZ -f ISO-8859-2 " + locales + "/cs_CZ.ISO-8859-2 >/dev/null 2>&1";
    if (system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a Latin-2 locale here";
    ToolRun latin2 = Run({kRegistry, "convert", "--context", "T", "FiLambda", "FiLambda", "--labelled"}, "50.5 14.5\n",
                         {"LC_ALL=cs_CZ.ISO-8859-2", "LOCPATH=" + locales});
    EXPECT_EQ(latin2.status, 0) << latin2.err;
    EXPECT_EQ(latin2.out, "50\xB0"
                          "30'00.0\" s\xB9.\t14\xB0"
                          "30'00.0\" vd.\n");
}

// --- check ---------------------------------------------------------------------

struct FaultCase {
    const char* id;
    const char* marker;   // text of the fixture line the report names
    std::string message;  // the report for that line; "@" stands for the line of `reference`
    const char* reference;
};

TEST_F(ToolTest, CheckNamesEveryPlantedFaultWithItsLine)
{
    const FaultCase cases[] = {
        {"model-unparsed", "\"Short\"=",
         "Helmert model \"Short\" dropped: its text \"6378137,6356752.314245,6378137\" is not 11 numbers", nullptr},
        {"model-text-too-long", "\"TooLongText\"",
         "Helmert model \"TooLongText\" dropped: its text is longer than 191 characters", nullptr},
        {"model-name-too-long", "\"AModelNameOfMoreThanThirtyOneChars\"",
         "Helmert model \"AModelNameOfMoreThanThirtyOneChars\" dropped: its name is longer than 31 characters",
         nullptr},
        {"no-underscore", "\\T\\KrovakFiLambda]", "relation T\\KrovakFiLambda dropped: its name has no underscore",
         nullptr},
        {"unknown-target-word", "\\T\\Krovak_Mars]",
         "relation T\\Krovak_Mars dropped: the text after its first underscore, \"Mars\", begins with no system word",
         nullptr},
        {"unknown-source-word", "\\T\\Moon_FiLambda]",
         "relation T\\Moon_FiLambda dropped: its name begins with no system word", nullptr},
        {"unknown-family", "Specal,NatGrid_FiLambda",
         "relation T\\NatGrid_FiLambda dropped: step \"1\" \"Specal,NatGrid_FiLambda\": unknown family \"Specal\"",
         nullptr},
        {"unknown-model", "Helmert,Missing",
         "relation T\\FiLambda_NatGrid dropped: step \"1\" \"Helmert,Missing\": no Helmert model whose name the text "
         "\"Missing\" begins with (loaded: Same)",
         nullptr},
        {"model-that-did-not-load", "\"2\"=\"Helmert,Short\"",
         "relation T\\Krovak_Sevrinka dropped: step \"2\" \"Helmert,Short\": no Helmert model whose name the text "
         "\"Short\" begins with; the model \"Short\" at line @ did not load",
         "\"Short\"="},
        {"blank-after-comma", "Special, NatGrid_OrdSurv",
         "relation T\\NatGrid_OrdSurv dropped: step \"1\" \"Special, NatGrid_OrdSurv\": a blank follows the comma",
         nullptr},
        {"unknown-special-step", "Special,OrdSurv_Grid",
         "relation T\\OrdSurv_NatGrid dropped: step \"1\" \"Special,OrdSurv_Grid\": no built-in step \"OrdSurv_Grid\"",
         nullptr},
        {"no-comma", "Special WGS84_FiLambda",
         "relation T\\WGS84_FiLambda dropped: step \"1\" \"Special WGS84_FiLambda\" has no comma", nullptr},
        {"unreadable-value", "\\T\\FiLambda_WGS84]",
         "relation T\\FiLambda_WGS84 dropped: there is no value \"2\": the key has 2 values", nullptr},
        {"step-text-too-long", "\"Special,WGS84_FiLambda;xxx",
         "relation T\\WGS84_Krovak dropped: step \"1\" is too long (224 bytes; a step text holds at most 191 "
         "characters)",
         nullptr},
        {"step-data-no-text", "\"1\"=hex:41,41",
         "relation T\\Krovak_WGS84 dropped: step \"1\" is not text (no terminating NUL)", nullptr},
        {"too-many-values", "\\T\\Sevrinka_Krovak]",
         "relation T\\Sevrinka_Krovak dropped: the key has 11 values; a chain holds at most 10 steps", nullptr},
        {"no-values", "\\T\\Sevrinka_NatGrid]", "relation T\\Sevrinka_NatGrid dropped: the key has no step values",
         nullptr},
        {"relation-name-too-long", "_and_more_than_31_chars]",
         "relation T\\Krovak_FiLambda_and_more_than_31_chars dropped: its name is longer than 31 characters", nullptr},
        {"context-name-too-long",
         "\\P\xC5\x99"
         "erovsko\\",
         "context \"P\xC5\x99"
         "erovsko\" dropped with all its relations: its name is longer than 8 characters",
         nullptr},
        {"line-that-does-not-parse", "this line is no key", "1 line does not parse as a key, a value or a comment",
         nullptr},
        {"chain-that-does-not-fit", "\\T\\FiLambda_Sevrinka]",
         "warning: relation T\\FiLambda_Sevrinka: step 3 reads a latitude/longitude pair but step 2 gives an "
         "integer pair",
         nullptr},
    };
    ToolRun run = Run({"check", kFaults});
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    for (const FaultCase& c : cases) {
        int line = LineOf(kFaults, c.marker);
        ASSERT_NE(line, 0) << c.id << ": no fixture line holds " << c.marker;
        std::string message = c.message;
        if (c.reference != nullptr) {
            size_t at = message.find('@');
            message.replace(at, 1, std::to_string(LineOf(kFaults, c.reference)));
        }
        std::string expected = kFaults + ":" + std::to_string(line) + ": " + message;
        bool found = false;
        for (const std::string& reported : lines) found = found || reported.rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << c.id << "\nexpected a line beginning: " << expected << "\nreport:\n" << run.out;
    }
    EXPECT_NE(run.out.find(kFaults + ": 2 relations in 1 context and 1 model loaded; 20 items dropped, 2 warnings"),
              std::string::npos)
        << run.out;
}

TEST_F(ToolTest, CheckPassesTheShippedConfiguration)
{
    ToolRun run = Run({"check", kDefault});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, kDefault + ": 42 relations in 4 contexts and 8 models loaded; 0 items dropped\n");

    ToolRun fromOption = Run({"--registry", kDefault, "check"});
    EXPECT_EQ(fromOption.status, 0) << fromOption.out;
}

// The shipped OSTN15 configuration: dropped, with the path of the grid it
// looks for beside itself, until the grid is there; then it loads and
// converts (here over a stand-in grid of the same name covering Britain).
TEST_F(ToolTest, CheckShowsTheOstn15ConfigurationDroppedUntilItsGridIsThere)
{
    const std::string shipped = std::string(VOSTREL_SOURCE_DIR) + "/config/vostrel-ostn15.reg";
    const std::string config = Path("vostrel-ostn15.reg");
    WriteFile(config, ReadWholeFile(shipped));
    ToolRun without = Run({"check", config});
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.out.find("Grid model \"OSTN15_ETRS89_OSGB36\" dropped: grid file " +
                               Path("OSTN15_NTv2_OSGBtoETRS.gsb") + ": there is no such file"),
              std::string::npos)
        << without.out;
    EXPECT_NE(without.out.find("relation GB15\\FiLambda_NatGrid dropped"), std::string::npos) << without.out;
    EXPECT_NE(without.out.find(": 2 relations in 1 context and 0 models loaded; 6 items dropped"), std::string::npos)
        << without.out;

    WriteGridTestFile(Path("OSTN15_NTv2_OSGBtoETRS.gsb"),
                      WriteNtv2({{"GB", "NONE", 49 * 3600.0, 61 * 3600.0, -2 * 3600.0, 9 * 3600.0, 1800, 1800, 0}},
                                false, "SECONDS", "OSGB36", "ETRS89"));
    ToolRun with = Run({"check", config});
    EXPECT_EQ(with.status, 0) << with.out;
    EXPECT_NE(with.out.find("note: Grid model \"OSTN15_ETRS89_OSGB36\" (Inverse) reads " +
                            Path("OSTN15_NTv2_OSGBtoETRS.gsb") + ": OSGB36 to ETRS89, 1 subgrid"),
              std::string::npos)
        << with.out;
    EXPECT_NE(with.out.find(": 6 relations in 1 context and 2 models loaded; 0 items dropped"), std::string::npos)
        << with.out;
    ToolRun there = Run({"--registry", config, "convert", "--context", "GB15", "FiLambdaDecimal", "NatGrid"},
                        "51.5 -0.1\n");
    ASSERT_EQ(there.status, 0) << there.err;
    ToolRun back = Run({"--registry", config, "convert", "--context", "GB15", "NatGrid", "FiLambdaDecimal"}, there.out);
    ASSERT_EQ(back.status, 0) << back.err;
    double lat = 0, lon = 0;
    ASSERT_EQ(sscanf(back.out.c_str(), "%lf %lf", &lat, &lon), 2) << back.out;
    EXPECT_NEAR(lat, 51.5, 1e-5);  // the National Grid's whole metres
    EXPECT_NEAR(lon, -0.1, 2e-5);
}

TEST_F(ToolTest, CheckWarnsOfAModelWithAnEmptyName)
{
    // The key's default value loads as a model named "": every model name of
    // its family begins with it, so "Helmert,Dropped" (whose model does not
    // parse) silently uses it.
    WriteFile(Path("unnamed.reg"), "REGEDIT4\n"
                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Helmert]\n"
                                   "@=\"6378137,6356752.314245,6378137,6356752.314245,0,0,0,0,0,0,0\"\n"
                                   "\"Dropped\"=\"6378137\"\n"
                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\FiLambda_FiLambda]\n"
                                   "\"1\"=\"Helmert,Dropped\"\n");
    ToolRun run = Run({"check", Path("unnamed.reg")});
    EXPECT_NE(run.out.find(Path("unnamed.reg") + ":3: warning: Helmert model with an empty name: every model name of "
                                                 "its family begins with it"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 relation in 1 context and 1 model loaded; 1 item dropped, 1 warning"), std::string::npos)
        << run.out;
}

TEST_F(ToolTest, CheckKnowsTheKrovakFamily)
{
    WriteFile(Path("krovak.reg"),
              "REGEDIT4\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Krovak]\n"
              "\"Good\"=\"6377397.155,6356078.962818,49.5,24.8333333333,30.2881397528,78.5,0.9999,0,0,Forward\"\n"
              "\"NoWord\"=\"6377397.155,6356078.962818,49.5,24.8333333333,30.2881397528,78.5,0.9999,0,0\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\FiLambda_Krovak]\n"
              "\"1\"=\"Krovak,Good\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\n"
              "\"1\"=\"Krovak,Missing\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Sevrinka_Krovak]\n"
              "\"1\"=\"Krovk,Good\"\n");
    ToolRun run = Run({"check", Path("krovak.reg")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(":4: Krovak model \"NoWord\" dropped: its text \"6377397.155,"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("is not 9 numbers and a direction word separated by commas"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(
                  ":8: relation T\\Krovak_FiLambda dropped: step \"1\" \"Krovak,Missing\": no Krovak model whose "
                  "name the text \"Missing\" begins with (loaded: Good)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(
                  "unknown family \"Krovk\" (families: Linear, Helmert, Delta, Cone, ConeAlb, Krovak, Grid, Special)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 relation in 1 context and 1 model loaded; 3 items dropped"), std::string::npos)
        << run.out;
}

// A Grid model that loads is described (its file, datums, subgrids and
// extent); one whose file is missing or malformed is dropped with the
// file's path and the reason, at its line, and so is its relation.
TEST_F(ToolTest, CheckDescribesGridModelsAndTheirRefusals)
{
    WriteFile(Path("short.gsb"), "NUM_OREC");
    WriteFile(Path("grids.reg"), "REGEDIT4\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Grid]\n"
                                 "\"DE\"=\"/usr/share/proj/BETA2007.gsb,Forward\"\n"
                                 "\"Short\"=\"short.gsb,Inverse\"\n"
                                 "\"Gone\"=\"gone.gsb,Forward\"\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\FiLambda_FiLambda]\n"
                                 "\"1\"=\"Grid,Gone\"\n");
    ToolRun run = Run({"check", Path("grids.reg")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(":3: note: Grid model \"DE\" (Forward) reads /usr/share/proj/BETA2007.gsb: DHDN90 to "
                           "ETRS89, 1 subgrid, latitude 47 to 55.3, longitude 5.5 to 15.6667 degrees"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(":4: Grid model \"Short\" dropped: grid file " + Path("short.gsb") +
                           ": the file (8 bytes) is shorter than an NTv2 overview header"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(":5: Grid model \"Gone\" dropped: grid file " + Path("gone.gsb") +
                           ": there is no such file"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(":7: relation T\\FiLambda_FiLambda dropped: step \"1\" \"Grid,Gone\": no Grid model whose "
                           "name the text \"Gone\" begins with; the model \"Gone\" at line 5 did not load"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0 relations in 0 contexts and 1 model loaded; 3 items dropped"), std::string::npos)
        << run.out;
}

// A relation from latitude/longitude to latitude/longitude (a datum shift)
// converts through its chain; without one the values pass through.
TEST_F(ToolTest, ConvertUsesASameSystemRelationWhereThereIsOne)
{
    WriteFile(Path("shift.reg"), "REGEDIT4\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Grid]\n"
                                 "\"DE\"=\"/usr/share/proj/BETA2007.gsb,Forward\"\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\FiLambda_FiLambda]\n"
                                 "\"1\"=\"Grid,DE\"\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\U\\FiLambda_NatGrid]\n"
                                 "\"1\"=\"Special,FiLambda_NatGrid\"\n");
    // PROJ: echo 10 50 0 0 | cct -d 7 +proj=hgridshift +grids=BETA2007.gsb gives 9.9988115 49.9988573.
    ToolRun shifted = Run({"--registry", Path("shift.reg"), "convert", "--context", "T", "FiLambdaDecimal",
                           "FiLambdaDecimal"},
                          "50 10\n60 10\n");
    EXPECT_EQ(shifted.out, "49.9988573 9.9988115\n* *\n") << shifted.err;
    EXPECT_NE(shifted.err.find("line 2: the point lies outside the domain of step 1 (Grid,DE)"), std::string::npos)
        << shifted.err;
    ToolRun through = Run({"--registry", Path("shift.reg"), "convert", "--context", "U", "FiLambdaDecimal",
                           "FiLambdaDecimal"},
                          "50 10\n");
    EXPECT_EQ(through.out, "50.0000000 10.0000000\n") << through.err;
}

TEST_F(ToolTest, CheckOfAFileThatIsNoConfiguration)
{
    ToolRun missing = Run({"check", Path("missing.reg")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read " + Path("missing.reg")), std::string::npos) << missing.err;

    WriteFile(Path("plain.txt"), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\n");
    ToolRun plain = Run({"check", Path("plain.txt")});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.out.find("no relations are loaded (the file holds no keys: does it begin with REGEDIT4"),
              std::string::npos)
        << plain.out;
}

TEST_F(ToolTest, CheckReportsAGroupOnceAndNamesAFewOfALongList)
{
    // 20 keys of context T whose names all give Krovak_FiLambda (a name only
    // has to begin with the system words), 2 that give FiLambda_Krovak, and
    // 12 Helmert models with 2 relations naming a model that is not loaded.
    const std::string data = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\";
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Helmert]\n";
    char name[64];
    for (int i = 0; i < 12; ++i) {
        snprintf(name, sizeof name, "M%02d", i);
        text += std::string("\"") + name + "\"=\"6378137,6356752.314245,6377397.155,6356078.962818,1,2,3,0,0,0,0\"\n";
    }
    for (int i = 0; i < 20; ++i) {
        snprintf(name, sizeof name, "Krovak_FiLambda%02d", i);
        text += "\n" + data + name + "]\n\"1\"=\"Special,Krovak_FiLambda\"\n";
    }
    text += "\n" + data + "FiLambda_KrovakA]\n\"1\"=\"Special,FiLambda_Krovak\"\n";
    text += "\n" + data + "FiLambda_KrovakB]\n\"1\"=\"Special,FiLambda_Krovak\"\n";
    text += "\n" + data + "Krovak_WGS84A]\n\"1\"=\"Helmert,Missing\"\n";
    text += "\n" + data + "Krovak_WGS84B]\n\"1\"=\"Helmert,Missing\"\n";
    WriteFile(Path("groups.reg"), text);
    ToolRun run = Run({"check", Path("groups.reg")});
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    const std::string file = Path("groups.reg");
    auto at = [&file](const char* marker, int below = 0) {
        return file + ":" + std::to_string(LineOf(file, marker) + below) + ": ";
    };
    // A group's warning stands at its first key, a drop at the step value
    // below its key. The model loader reads a family's values from the last
    // one up, so the table begins with M11.
    const std::string models = "(loaded: M11, M10, M09, M08, M07, M06, M05, M04 and 4 more)";
    std::vector<std::string> expected = {
        at("Krovak_FiLambda00]") + "warning: context T holds 20 relations of one code (T\\Krovak_FiLambda00, "
                                   "T\\Krovak_FiLambda01, T\\Krovak_FiLambda02, T\\Krovak_FiLambda03, "
                                   "T\\Krovak_FiLambda04, T\\Krovak_FiLambda05, T\\Krovak_FiLambda06, "
                                   "T\\Krovak_FiLambda07 and 12 more): any of them may be used",
        at("FiLambda_KrovakA]") + "warning: context T holds more than one relation of one code (T\\FiLambda_KrovakA, "
                                  "T\\FiLambda_KrovakB): either may be used",
        at("Krovak_WGS84A]", 1) +
            "relation T\\Krovak_WGS84A dropped: step \"1\" \"Helmert,Missing\": no Helmert model "
            "whose name the text \"Missing\" begins with " +
            models,
        at("Krovak_WGS84B]", 1) +
            "relation T\\Krovak_WGS84B dropped: step \"1\" \"Helmert,Missing\": no Helmert model "
            "whose name the text \"Missing\" begins with " +
            models,
        file + ": 22 relations in 1 context and 12 models loaded; 2 items dropped, 2 warnings",
    };
    EXPECT_EQ(lines, expected) << run.out;
}

TEST_F(ToolTest, RelationsGroupEachContextsRelationsInCodeOrder)
{
    // Contexts given out of name order, each with relations out of code
    // order: the listing sorts contexts by name (ignoring case) and keeps the
    // relation table's order (ascending code) within each.
    const std::string data = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\";
    std::string text = "REGEDIT4\n";
    const char* keys[][2] = {
        {"b", "WGS84_FiLambda"},  {"b", "Krovak_FiLambda"}, {"A", "NatGrid_OrdSurv"},
        {"C", "Krovak_FiLambda"}, {"A", "FiLambda_Krovak"}, {"b", "FiLambda_WGS84"},
    };
    for (const auto& key : keys) text += "\n" + data + key[0] + "\\" + key[1] + "]\n\"1\"=\"Special," + key[1] + "\"\n";
    WriteFile(Path("order.reg"), text);
    ToolRun run = Run({"--registry", Path("order.reg"), "relations"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "A\n"
                       "  FiLambda_Krovak    Special,FiLambda_Krovak\n"
                       "  NatGrid_OrdSurv    Special,NatGrid_OrdSurv\n"
                       "b\n"
                       "  FiLambda_WGS84     Special,FiLambda_WGS84\n"
                       "  Krovak_FiLambda    Special,Krovak_FiLambda\n"
                       "  WGS84_FiLambda     Special,WGS84_FiLambda\n"
                       "C\n"
                       "  Krovak_FiLambda    Special,Krovak_FiLambda\n");
    ToolRun one = Run({"--registry", Path("order.reg"), "relations", "--context", "B"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(Lines(one.out).size(), 4u) << one.out;

    // A context that is not there: the message names the first eight.
    std::string many = "REGEDIT4\n";
    for (int i = 0; i < 11; ++i)
        many += "\n" + data + "C" + std::to_string(10 + i) + "\\Krovak_FiLambda]\n\"1\"=\"Special,Krovak_FiLambda\"\n";
    WriteFile(Path("many.reg"), many);
    ToolRun none = Run({"--registry", Path("many.reg"), "relations", "--context", "X"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no context \"X\" (contexts: C10, C11, C12, C13, C14, C15, C16, C17 and 3 more)"),
              std::string::npos)
        << none.err;
}

// --- the shipped configuration -------------------------------------------------

// Parses the two whole numbers of an output line.
bool ReadPair(const std::string& line, long* x, long* y) { return sscanf(line.c_str(), "%ld %ld", x, y) == 2; }

TEST_F(ToolTest, ShippedConfigurationConvertsWellKnownPoints)
{
    const std::string registry = "--registry=" + kDefault;
    // Ben Nevis summit, WGS84 56.796891 N, 5.003675 W: the Ordnance Survey
    // trig pillar stands at NN 16667 71283. The Helmert datum change is good
    // to a few metres over Great Britain.
    ToolRun nevis = Run({registry, "convert", "--context", "GB", "FiLambda", "NatGrid"}, "56.796891 -5.003675\n");
    long e = 0, n = 0;
    ASSERT_TRUE(ReadPair(nevis.out, &e, &n)) << nevis.out << nevis.err;
    EXPECT_NEAR(e, 216667, 10);
    EXPECT_NEAR(n, 771283, 10);
    ToolRun reference = Run({registry, "convert", "--context", "GB", "FiLambda", "OrdSurv"}, "56.796891 -5.003675\n");
    EXPECT_EQ(reference.out.rfind("NN 166", 0), 0u) << reference.out;

    // Each context's datum changes there and back agree to well below a
    // metre (a sign slip in one of a pair of models shows as tens of metres).
    struct RoundTrip {
        const char* id;
        const char* context;
        const char* grid;
        const char* point;
    } trips[] = {
        {"prague-castle", "CZ", "Krovak", "50.0903 14.4003"},     {"snezka", "CZ", "Krovak", "50.7360 15.7400"},
        {"bratislava-castle", "SK", "Krovak", "48.1423 17.1000"}, {"greenwich", "GB", "NatGrid", "51.4778 -0.0015"},
        {"ben-nevis", "GB", "NatGrid", "56.796891 -5.003675"},
    };
    for (const RoundTrip& trip : trips) {
        ToolRun there = Run({registry, "convert", "--context", trip.context, "FiLambda", trip.grid},
                            std::string(trip.point) + "\n");
        ASSERT_EQ(there.status, 0) << trip.id << there.err;
        ToolRun back = Run({registry, "convert", "--context", trip.context, trip.grid, "FiLambdaDecimal"}, there.out);
        ASSERT_EQ(back.status, 0) << trip.id << back.err;
        double lat0, lon0, lat1, lon1;
        ASSERT_EQ(sscanf(trip.point, "%lf %lf", &lat0, &lon0), 2);
        ASSERT_EQ(sscanf(back.out.c_str(), "%lf %lf", &lat1, &lon1), 2) << trip.id << back.out;
        EXPECT_NEAR(lat1, lat0, 2e-5) << trip.id;  // 2 m, the rounding to whole metres included
        EXPECT_NEAR(lon1, lon0, 3e-5) << trip.id;
    }

    // The host grid reaches the national grids through WGS84 latitude and
    // longitude: host grid to Krovak and back returns within a unit.
    ToolRun krovak = Run({registry, "convert", "--context", "CZ", "Sevrinka", "Krovak"}, "-7575 -2734\n");
    ToolRun host = Run({registry, "convert", "--context", "CZ", "Krovak", "Sevrinka"}, krovak.out);
    long x = 0, y = 0;
    ASSERT_TRUE(ReadPair(host.out, &x, &y)) << host.out << host.err;
    EXPECT_NEAR(x, -7575, 1);
    EXPECT_NEAR(y, -2734, 1);
}

// Angles written in the tool's own formats come through the fast path, and a
// point whose text could differ within the fast path's tolerance is
// converted again on the extended path: every line must be the one the
// extended path alone writes. Dense grids of each territory, in the
// formats that round most finely.
TEST_F(ToolTest, AnglesThroughTheFastPathAreTheExtendedPathsTexts)
{
    const std::string registry = "--registry=" + kDefault;
    struct Grid {
        const char* context;
        const char* from;
        long x0, y0, xStep, yStep;  // the grid's first point and spacing, in the source's metres
    } grids[] = {
        {"CZ", "Krovak", 935000, 430000, 2503, 4801},   // Krovak X Y (southing, westing) over Czechia
        {"SK", "Krovak", 1130000, 160000, 1903, 4507},  // and over Slovakia
        {"GB", "NatGrid", 100000, 20000, 4507, 11903},  // Great Britain, easting northing
        {"CZ", "UTM33", 280000, 5300000, 4211, 4003},   // UTM zone 33 easting northing, Czechia
    };
    const std::vector<std::vector<std::string>> formats = {
        {"FiLambdaDecimal"},
        {"FiLambdaDecimal", "--precision", "9"},
        {"FiLambda", "--precision", "4"},
        {"FiLambda", "--precision", "2", "--labelled"},
    };
    for (const Grid& g : grids) {
        std::string input;
        for (int i = 0; i < 120; ++i)
            for (int j = 0; j < 100; ++j)
                input += std::to_string(g.x0 + i * g.xStep) + " " + std::to_string(g.y0 + j * g.yStep) + "\n";
        for (const std::vector<std::string>& format : formats) {
            std::vector<std::string> args = {registry, "convert", "--context", g.context, g.from};
            args.insert(args.end(), format.begin(), format.end());
            ToolRun fast = Run(args, input);
            ToolRun exact = Run(args, input, {"VOSTREL_FASTPATH=exact"});
            SCOPED_TRACE(std::string(g.context) + " " + g.from + " to " + format[0] + " " +
                         (format.size() > 2 ? format[2] : ""));
            ASSERT_EQ(exact.status, 0) << exact.err.substr(0, 200);  // every point of the grid converts
            EXPECT_EQ(fast.status, exact.status);
            EXPECT_TRUE(fast.out == exact.out) << "the texts differ";
            EXPECT_EQ(fast.err, exact.err);
        }
    }
}

// --- standard output that cannot be written ---------------------------------------

TEST_F(ToolTest, EverySubcommandStopsAtTheFirstFailedWriteAndExitsWithTwo)
{
    // Enough points that the output fills stdio's buffer many times: a tool
    // that went on after the first failed write would report again or count
    // failed points.
    std::string points, mixed;
    for (int i = 0; i < 20000; ++i) points += std::to_string(1000000 + i % 1000) + " 700000\n";
    for (int i = 0; i < 20000; ++i) mixed += i % 2 ? "1000000 700000\n" : "x 1\n";
    struct Command {
        const char* id;
        std::vector<std::string> args;
        const std::string* input;
    };
    const std::string none;
    const Command commands[] = {
        {"convert", {kRegistry, "convert", "--context", "T", "Krovak", "FiLambda", "--decimal"}, &points},
        {"convert-some-lines-failing", {kRegistry, "convert", "--context", "T", "Krovak", "FiLambda"}, &mixed},
        {"relations", {kRegistry, "relations"}, &none},
        {"relations-one-context", {kRegistry, "relations", "--context", "T"}, &none},
        {"systems", {"systems"}, &none},
        {"check-clean", {"check", kDefault}, &none},
        {"check-with-drops", {"check", kFaults}, &none},
        {"help", {"--help"}, &none},
        {"version", {"--version"}, &none},
    };
    // The reasons are the C library's own texts for the errors each sink gives.
    const struct {
        const char* id;
        Sink sink;
        int error;
    } sinks[] = {
        {"/dev/full", Sink::kFull, ENOSPC},
        {"closed", Sink::kClosed, EBADF},
        {"reader gone", Sink::kDeadPipe, EPIPE},
    };
    for (const auto& sink : sinks)
        for (const Command& c : commands) {
            sink_ = sink.sink;
            ToolRun run = Run(c.args, *c.input);
            sink_ = Sink::kFile;
            std::string message = std::string("vostrel: write error: ") + strerror(sink.error) + "\n";
            EXPECT_EQ(run.status, 2) << c.id << " into " << sink.id << "\n" << run.err;
            ASSERT_GE(run.err.size(), message.size()) << c.id << " into " << sink.id << ": " << run.err;
            EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message) << c.id << " into " << sink.id;
            EXPECT_EQ(run.err.find("write error"), run.err.rfind("write error")) << c.id << " into " << sink.id;
            EXPECT_EQ(run.err.find("points failed"), std::string::npos) << c.id << " into " << sink.id;
        }

    // A closed standard output that is never written to is no error.
    sink_ = Sink::kClosed;
    ToolRun silent = Run({kRegistry, "convert", "--context", "T", "Krovak", "FiLambda"}, "");
    sink_ = Sink::kFile;
    EXPECT_EQ(silent.status, 0) << silent.err;
    EXPECT_EQ(silent.err, "");
}

TEST_F(ToolTest, ConvertStopsWhenTheReaderOfItsPipeLeaves)
{
    // As a supervisor that ignores SIGPIPE runs it: `head -1` reads the first
    // line and leaves; the tool must not convert the rest into the dead pipe.
    FILE* file = fopen(Path("many.txt").c_str(), "wb");
    for (int i = 0; i < 1000000; ++i) fprintf(file, "%d 700000\n", 1000000 + i % 1000);
    fclose(file);
    WriteFile(Path("run.sh"), "trap '' PIPE\n"
                              "{ LC_ALL=C.UTF-8 \"$@\" 2>\"$ERR\"; echo $? >\"$STATUS\"; } | head -n 1 >\"$OUT\"\n");
    std::string command = "ERR='" + Path("stderr") + "' STATUS='" + Path("status") + "' OUT='" + Path("stdout") +
                          "' sh '" + Path("run.sh") + "' '" + kTool + "' '" + kRegistry +
                          "' convert --context T Krovak FiLambda --decimal '" + Path("many.txt") + "'";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadWholeFile(Path("status")), "2\n");
    EXPECT_EQ(ReadWholeFile(Path("stdout")), "50.5228054 14.9378249\n");
    EXPECT_EQ(ReadWholeFile(Path("stderr")), std::string("vostrel: write error: ") + strerror(EPIPE) + "\n");
}

// --- streaming -------------------------------------------------------------------

TEST_F(ToolTest, ConvertStreamsWithoutHoldingThePoints)
{
    // The peak resident size that wait4 reports for a child counts the
    // memory of the process that started it (the address space the child
    // replaced at exec), so this process keeps its own size steady: the
    // inputs are written and the outputs counted a block at a time.
    auto write = [this](const std::string& name, int points) {
        FILE* file = fopen(Path(name).c_str(), "wb");
        for (int i = 0; i < points; ++i) fprintf(file, "%d 700000\n", 1000000 + i % 1000);
        fclose(file);
    };
    auto countLines = [this]() {
        FILE* file = fopen(Path("stdout").c_str(), "rb");
        size_t lines = 0;
        char block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            for (size_t i = 0; i < n; ++i) lines += block[i] == '\n';
        fclose(file);
        return lines;
    };
    write("few.txt", 1000);
    write("many.txt", 300000);
    std::vector<std::string> args{kRegistry, "convert", "--context", "T", "Krovak", "FiLambda", "--decimal"};
    ToolRun few = RunOnFile(args, Path("few.txt"), {}, false);
    ASSERT_EQ(few.status, 0) << few.err;
    EXPECT_EQ(countLines(), 1000u);
    ToolRun many = RunOnFile(args, Path("many.txt"), {}, false);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(countLines(), 300000u);
    // 300000 points are 5 MB of input and 6 MB of output; a tool that kept
    // them would grow by at least that.
    EXPECT_LT(many.maxRssKb - few.maxRssKb, 2000)
        << "maximum resident size grew from " << few.maxRssKb << " kB to " << many.maxRssKb << " kB";
}

}  // namespace
