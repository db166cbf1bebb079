// Conversions on sixteen threads at once through the library loaded as a
// host loads it (dlopen, LoadLibrary), over the shipped configuration: every
// result equals that of the same call on one thread.
#include <gtest/gtest.h>

#include <string>

#include "dll/library_loader.h"
#include "dll/thread_check.h"
#include "dll/thread_expect.h"

namespace {

const int kThreads = 16;
const int kRounds = 20;

template <typename Function>
void Find(void* library, const char* name, Function* function)
{
    *function = (Function)FindExport(library, name);
    ASSERT_NE(*function, nullptr) << name;
}

TEST(LoadedLibraryThreads, SixteenThreadsGiveTheResultsOfOne)
{
    UseOnlyConfiguration(VOSTREL_CONFIG_FILE);
    void* library = LoadVostrel();
    ASSERT_NE(library, nullptr) << "the library did not load";
    VostrelApi api = {};
    Find(library, "RecountCoord", &api.recountCoord);
    Find(library, "RecountCoordTxt", &api.recountCoordTxt);
    Find(library, "ScanFiLambda", &api.scanFiLambda);
    Find(library, "DisplayCoord", &api.displayCoord);
    Find(library, "DisplaySevrinka", &api.displaySevrinka);
    Find(library, "CoordToSevrinka", &api.coordToSevrinka);
    Find(library, "EnumCoordTypes", &api.enumCoordTypes);
    Find(library, "RecountCoordJava", &api.recountCoordJava);
    Find(library, "RecountCoordArray", &api.recountCoordArray);
    Find(library, "LoadCoordString", &api.loadCoordString);
    Find(library, "LoadCoordModel", &api.loadCoordModel);
    Find(library, "IsRelation", &api.isRelation);
    Find(library, "GetRecountTyp", &api.getRecountTyp);
    Find(library, "RecountCoordArrayReal", &api.recountCoordArrayReal);
    ThreadCheckResult result = CheckConversionsUnderThreads(api, kThreads, kRounds);
    UnloadVostrel(library);

    ExpectTheResultsOfOneThread(result, kThreads, kRounds);
}

}  // namespace
