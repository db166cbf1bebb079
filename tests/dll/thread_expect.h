// What both thread tests (the library loaded at run time, and linked at
// start) expect of CheckConversionsUnderThreads over the shipped
// configuration: every relation seen and converting some point, the batch
// export doing work, every call made, and no result that differs from the
// one-thread run.
#ifndef VOSTREL_TESTS_DLL_THREAD_EXPECT_H
#define VOSTREL_TESTS_DLL_THREAD_EXPECT_H

#include <gtest/gtest.h>

#include "dll/thread_check.h"

inline void ExpectTheResultsOfOneThread(const ThreadCheckResult& result, int threads, int rounds)
{
    EXPECT_EQ(result.relations, 42u) << "the shipped configuration holds 42 relations";
    EXPECT_EQ(result.relationsConverted, result.relations) << "every relation converts some point of its area";
    EXPECT_GT(result.succeeded, result.cases / 2);
    EXPECT_GT(result.arrayPoints, 100u) << "RecountCoordArray converts the points of the relations of pairs";
    EXPECT_EQ(result.realArrayPoints, result.arrayPoints) << "and so does RecountCoordArrayReal";
    EXPECT_EQ(result.calls, (size_t)threads * rounds * result.cases);
    EXPECT_EQ(result.wrong, 0u) << result.firstWrong;
}

#endif  // VOSTREL_TESTS_DLL_THREAD_EXPECT_H
