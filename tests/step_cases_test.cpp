// The step cases of tests/cases: each file one test, every case in it run
// on the step and through a one-step relation (support/step_cases.h). The
// build lists the files (VOSTREL_CASE_FILES, comma-separated), so a new file
// in tests/cases runs without a change here.
#include <ctype.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/step_cases.h"

namespace {

std::vector<std::string> CaseFiles()
{
    std::vector<std::string> files;
    std::string list = VOSTREL_CASE_FILES;
    for (size_t start = 0; start < list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) files.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return files;
}

class StepCases : public ::testing::TestWithParam<std::string> {};

TEST_P(StepCases, File) { RunCaseFile(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Files, StepCases, ::testing::ValuesIn(CaseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// The build found the case files.
TEST(StepCaseFiles, AreListed) { EXPECT_GE(CaseFiles().size(), 8u) << VOSTREL_CASE_FILES; }

}  // namespace
