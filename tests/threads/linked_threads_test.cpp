// Conversions on sixteen threads at once through the library as a program
// linked against it at start sees it (its import library on Win32), over the
// shipped configuration: every result equals that of the same call on one
// thread.
//
// The library reads its configuration when the program starts: on POSIX the
// test sets VOSTREL_REGISTRY; on Win32 an earlier run with
// `--configure FILE` imports the file into the registry.
#include <gtest/gtest.h>

#include <string.h>

#include "dll/library_loader.h"
#include "dll/thread_check.h"
#include "dll/thread_expect.h"
#include "vostrel.h"

namespace {

const int kThreads = 16;
const int kRounds = 20;

TEST(LinkedLibraryThreads, SixteenThreadsGiveTheResultsOfOne)
{
    const VostrelApi api = {RecountCoord,    RecountCoordTxt, ScanFiLambda,     DisplayCoord,         DisplaySevrinka,
                            CoordToSevrinka, EnumCoordTypes,  RecountCoordJava, RecountCoordArray,    LoadCoordString,
                            LoadCoordModel,  IsRelation,      GetRecountTyp,    RecountCoordArrayReal};
    ThreadCheckResult result = CheckConversionsUnderThreads(api, kThreads, kRounds);
    ExpectTheResultsOfOneThread(result, kThreads, kRounds);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--configure") == 0) {
        UseOnlyConfiguration(argv[2]);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
