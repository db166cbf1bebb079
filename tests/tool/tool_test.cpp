// Tests of the command-line tool, run as a user runs it: the tool is a
// separate process, started with posix_spawn, its standard input read from a
// file and its standard output and error written to files. The tests cover
// good input, lines that fail, usage errors, a configuration with planted
// faults (check names each with its line), non-ASCII input and output, the
// shipped default configuration, streaming, and standard output that cannot
// be written (a full device, a closed descriptor, a pipe whose reader has
// gone while SIGPIPE is ignored).
//
// The cases that are one run each (arguments, input, expected output, exit
// status and messages) are data: tests/tool/*.cases, run by ToolCaseFile;
// the tests here are those that need code (files written, environments,
// terminals, sinks that fail, several runs compared).
//
// The conversions use tests/fixtures/tool_points.reg, whose relations are
// single built-in steps, so the expected values are the steps' own (the
// values the steps' tests pin), written as the library formats them.
#include <ctype.h>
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

    std::string dir_;
};

// --- the case files ------------------------------------------------------------

// One case of a tests/tool/*.cases file (the format is in
// tests/tool/README.md): a run of the tool and what it must give.
struct ToolCase {
    std::string id, source, config;
    int line = 0;  // of its `case` line
    std::vector<std::string> args;
    std::string input, output;
    int status = -1;
    std::vector<std::pair<std::string, std::string>> stderrChecks;  // (exact, begins, contains, lines; the text)
    std::string stderrExact;
};

// Decodes a text of a case file: \\ \t \r \n \s (a blank) \e (nothing) \xHH
// and, at its end, \c (no line end after it). False on another escape.
bool Unescape(const std::string& text, std::string* out, bool* lineEnd)
{
    out->clear();
    *lineEnd = true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out->push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out->push_back('\\'); break;
        case 't': out->push_back('\t'); break;
        case 'r': out->push_back('\r'); break;
        case 'n': out->push_back('\n'); break;
        case 's': out->push_back(' '); break;
        case 'e': break;
        case 'c':
            if (i + 1 != text.size()) return false;
            *lineEnd = false;
            break;
        case 'x': {
            const std::string hex = text.substr(i + 1, 2);
            if (hex.size() != 2 || !isxdigit((unsigned char)hex[0]) || !isxdigit((unsigned char)hex[1])) return false;
            out->push_back((char)strtol(hex.c_str(), nullptr, 16));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// Reads a case file. False with the line and what is wrong with it.
bool ReadToolCases(const std::string& path, std::vector<ToolCase>* cases, std::string* error)
{
    std::vector<std::string> lines = Lines(ReadWholeFile(path));
    std::vector<std::string> ids;
    auto fail = [&](size_t line, const std::string& what) {
        *error = path + ":" + std::to_string(line + 1) + ": " + what;
        return false;
    };
    auto finish = [&](size_t line) {
        if (cases->empty()) return true;
        const ToolCase& c = cases->back();
        if (c.source.empty()) return fail(line, "case " + c.id + " has no source line");
        if (c.config.empty() || c.status < 0)
            return fail(line, "case " + c.id + " lacks its config or expected status");
        return true;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') continue;
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "case") {
            if (!finish(i)) return false;
            const std::string id = rest.substr(0, rest.find(' '));
            if (id.empty() || std::find(ids.begin(), ids.end(), id) != ids.end())
                return fail(i, "a case needs an id of its own");
            ids.push_back(id);
            cases->push_back(ToolCase());
            cases->back().id = id;
            cases->back().line = (int)i + 1;
            continue;
        }
        if (cases->empty()) return fail(i, "\"" + key + "\" before the first case");
        ToolCase& c = cases->back();
        std::string text, word;
        bool lineEnd = true;
        if (key == "source") {
            c.source = rest;
        } else if (key == "config") {
            if (rest != "points" && rest != "shipped") return fail(i, "config is points or shipped");
            c.config = rest;
        } else if (key == "args") {
            std::stringstream words(rest);
            while (std::getline(words, word, ' ')) {
                if (!Unescape(word, &text, &lineEnd) || !lineEnd) return fail(i, "a bad escape");
                c.args.push_back(text);
            }
        } else if (key == "stdin" || key == "expect" || key == "stdin-repeat") {
            size_t count = 1;
            std::string what = key;
            if (key != "stdin") {
                const size_t next = rest.find(' ');
                what = rest.substr(0, next);
                rest = next == std::string::npos ? "" : rest.substr(next + 1);
                if (key == "stdin-repeat") count = strtoul(what.c_str(), nullptr, 10), what = "stdin";
            }
            if (!Unescape(rest, &text, &lineEnd)) return fail(i, "a bad escape");
            if (lineEnd) text.push_back('\n');
            if (what == "stdin")
                for (size_t k = 0; k < count; ++k) c.input += text;
            else if (what == "stdout")
                c.output += text;
            else if (what == "status")
                c.status = atoi(rest.c_str());
            else if (what == "stderr")
                c.stderrExact += text, c.stderrChecks.push_back({"exact", ""});
            else if (what == "stderr-begins" || what == "stderr-contains" || what == "stderr-lines")
                c.stderrChecks.push_back({what.substr(7), rest});
            else
                return fail(i, "no such expectation: " + what);
        } else {
            return fail(i, "no such line: " + key);
        }
    }
    return finish(lines.size());
}

// The case files, by their names.
std::vector<std::string> ToolCaseFiles(void)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(VOSTREL_TOOL_CASES))
        if (entry.path().extension() == ".cases") files.push_back(entry.path().stem().string());
    std::sort(files.begin(), files.end());
    return files;
}

class ToolCaseFile : public ToolTest, public ::testing::WithParamInterface<std::string> {};

// Runs every case of a file: the exit status, the whole standard output, and
// standard error as the case expects it (empty where it names nothing).
TEST_P(ToolCaseFile, Runs)
{
    const std::string path = std::string(VOSTREL_TOOL_CASES) + "/" + GetParam() + ".cases";
    std::vector<ToolCase> cases;
    std::string error;
    ASSERT_TRUE(ReadToolCases(path, &cases, &error)) << error;
    ASSERT_FALSE(cases.empty()) << path;
    for (const ToolCase& c : cases) {
        std::vector<std::string> args{"--registry=" + (c.config == "shipped" ? kDefault : kPoints)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = Run(args, c.input);
        const std::string where = GetParam() + ".cases:" + std::to_string(c.line) + ": " + c.id + " (" + c.source + ")";
        EXPECT_EQ(run.status, c.status) << where << "\n" << run.err;
        EXPECT_EQ(run.out, c.output) << where << "\n" << run.err;
        if (c.stderrChecks.empty()) {
            EXPECT_EQ(run.err, "") << where;
        }
        if (!c.stderrExact.empty()) {
            EXPECT_EQ(run.err, c.stderrExact) << where;
        }
        for (const auto& check : c.stderrChecks) {
            if (check.first == "begins") {
                EXPECT_EQ(run.err.rfind(check.second, 0), 0u)
                    << where << "\nexpected: " << check.second << "...\nactual:   " << run.err;
            } else if (check.first == "contains") {
                EXPECT_NE(run.err.find(check.second), std::string::npos) << where << "\n" << run.err;
            } else if (check.first == "lines") {
                EXPECT_EQ(Lines(run.err).size(), strtoul(check.second.c_str(), nullptr, 10)) << where << "\n"
                                                                                             << run.err.substr(0, 500);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ToolCaseFile, ::testing::ValuesIn(ToolCaseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // A test name holds letters, digits and '_' only.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// --- --grid-precision in every mode of the fast path ---------------------------

// Exact mode and the fast path write the same texts (the environment reaches
// the tool); the cases of grid_precision.cases run in the mode of the build.
TEST_F(ToolTest, GridPrecisionIsTheSameInEveryFastPathMode)
{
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

// --- convert: what only code can set up -----------------------------------------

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
                               "  NatGrid_NatGrid    Special,NatGrid_OrdSurv -> Special,OrdSurv_NatGrid\n"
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
