// Conversions from many threads at once, checked against a run on one
// thread. Used by the library tests (the library loaded by the test) and by
// the test program linked against the library at start.
#ifndef VOSTREL_TESTS_DLL_THREAD_CHECK_H
#define VOSTREL_TESTS_DLL_THREAD_CHECK_H

#include <stddef.h>

#include <string>

#include "vostrel.h"

// The exports the check calls.
struct VostrelApi {
    int32_t(VOSTREL_CALL* recountCoord)(RecountRequest*);
    int32_t(VOSTREL_CALL* recountCoordTxt)(const char*, uint32_t, char*, char*, char*, char*);
    int32_t(VOSTREL_CALL* scanFiLambda)(const char*, double*);
    int32_t(VOSTREL_CALL* displayCoord)(uint32_t, const void*, const void*, char*, char*, int32_t);
    int32_t(VOSTREL_CALL* displaySevrinka)(const char*, uint32_t, const int32_t*, char*, char*, int32_t);
    int32_t(VOSTREL_CALL* coordToSevrinka)(const char*, uint32_t, const char*, const char*, int32_t*);
    int32_t(VOSTREL_CALL* enumCoordTypes)(const char*, EnumRelationsProc, uintptr_t);
    int32_t(VOSTREL_CALL* recountCoordJava)(const char*, const char*, char*, char*);
    int32_t(VOSTREL_CALL* recountCoordArray)(const char*, uint32_t, int32_t, const void*, const void*, void*, void*,
                                             int32_t*);
    int32_t(VOSTREL_CALL* loadCoordString)(uint32_t, char*, int32_t);
    int32_t(VOSTREL_CALL* loadCoordModel)(uint32_t, char*, int32_t);
    int32_t(VOSTREL_CALL* isRelation)(const char*, uint32_t);
    uint32_t(VOSTREL_CALL* getRecountTyp)(const char*);
    int32_t(VOSTREL_CALL* recountCoordArrayReal)(const char*, uint32_t, int32_t, const double*, const double*, double*,
                                                 double*, int32_t*);
};

struct ThreadCheckResult {
    size_t relations = 0;           // relations the library reported
    size_t relationsConverted = 0;  // of those, relations with at least one successful RecountCoord
    size_t arrayPoints = 0;         // points converted by the RecountCoordArray calls on one thread
    size_t realArrayPoints = 0;     // and by the RecountCoordArrayReal calls
    size_t cases = 0;               // calls of one round
    size_t succeeded = 0;           // of those, calls that returned nonzero on one thread
    size_t calls = 0;               // calls made by the threads
    size_t wrong = 0;               // of those, calls whose result differed from the one-thread run
    std::string firstWrong;         // the first of them: the call, expected and actual
};

// Builds the calls of one round from the relations the library reports (every
// relation through RecountCoord and RecountCoordTxt, and through
// RecountCoordArray and RecountCoordArrayReal with all the points of its
// context at once; DisplaySevrinka,
// CoordToSevrinka and RecountCoordJava for every context and system;
// DisplayCoord and ScanFiLambda; the queries LoadCoordString, LoadCoordModel,
// IsRelation and GetRecountTyp over every system and relation), with inputs in each context's area, runs
// the round once on this thread, then `rounds` rounds on each of `threads`
// threads at once (each starting at another call), comparing every result
// (return value and every output byte) with the one-thread run.
ThreadCheckResult CheckConversionsUnderThreads(const VostrelApi& api, int threads, int rounds);

#endif  // VOSTREL_TESTS_DLL_THREAD_CHECK_H
