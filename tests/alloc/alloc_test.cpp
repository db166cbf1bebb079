// A conversion allocates nothing: every relation of the default configuration
// (and of alloc_models.reg, which adds a model of each remaining family) is
// run over many points, numerically and as text, through every export that
// converts or formats, and the heap calls made meanwhile are counted
// (heap_counter.cpp replaces the heap for this program) and expected to be 0.
// So are the calls of the platform's block operations. The inputs are made
// before the counting starts.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "alloc/heap_counter.h"
#include "core/lifecycle.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/library_fixture.h"
#include "vostrel.h"

namespace {

const double kDegree = 3.14159265358979323846 / 180;

// Counts the platform's block allocations and resizes while the heap is
// counted (on Win32 the blocks come from GlobalAlloc, which the heap count
// does not see).
size_t g_blockCalls = 0;
void* CountBlockAlloc(uint32_t flags, size_t size)
{
    ++g_blockCalls;
    return kPlatformDefaultOps.blockAlloc(flags, size);
}
void* CountBlockReAlloc(void* handle, size_t size, uint32_t flags)
{
    ++g_blockCalls;
    return kPlatformDefaultOps.blockReAlloc(handle, size, flags);
}

// One input of a relation: a pair of numbers of its source system and the
// same as the two texts a user would type.
struct Input {
    int32_t intX, intY;
    double realX, realY;
    std::string xText, yText;  // for a grid reference, xText
};

class Allocations : public LibraryTest {
protected:
    void SetUp() override
    {
        std::string text = ReadWholeFile(VOSTREL_CONFIG_FILE);
        ASSERT_FALSE(text.empty()) << "the default configuration " << VOSTREL_CONFIG_FILE;
        text += "\n" + ReadWholeFile(FixturePath("alloc_models.reg"));
        AttachText(text);
        ASSERT_GT(g_module.relationCount, 20u);
        g_platform.blockAlloc = CountBlockAlloc;
        g_platform.blockReAlloc = CountBlockReAlloc;
    }
    void TearDown() override
    {
        g_platform = kPlatformDefaultOps;
        LibraryTest::TearDown();
    }

    // Counts around a stretch of conversions; both counts must be 0.
    void Start()
    {
        g_blockCalls = 0;
        StartCountingAllocations();
    }
    void ExpectNone(const char* what)
    {
        size_t heap = StopCountingAllocations();
        EXPECT_EQ(heap, 0u) << what << ": heap allocations";
        EXPECT_EQ(g_blockCalls, 0u) << what << ": block allocations";
    }

    // Latitudes and longitudes over the context's area.
    static std::vector<Input> GeographicInputs(const char* context)
    {
        bool britain = strncmp(context, "GB", 2) == 0;
        std::vector<Input> out;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                Input in{};
                in.realX = (britain ? 50.2 + 0.7 * i : 48.6 + 0.2 * i) * kDegree;
                in.realY = (britain ? -5.0 + 0.55 * j : 12.2 + 0.55 * j) * kDegree;
                out.push_back(in);
            }
        return out;
    }

    // The inputs of a context's relations from `source`: its own latitudes
    // and longitudes, or those converted along its relation from FiLambda to
    // the source system. The texts as DisplayCoord writes them (decimal
    // degrees where the chain reads them).
    static std::vector<Input> InputsFor(const char* context, uint32_t source, bool decimal)
    {
        std::vector<Input> geo = GeographicInputs(context), out;
        for (Input in : geo) {
            if (source != VOSTREL_FILAMBDA) {
                RecountRequest request{};
                snprintf(request.contextName, sizeof request.contextName, "%s", context);
                request.recountTyp = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, source);
                char reference[64];
                request.inX = &in.realX;
                request.inY = &in.realY;
                request.outX = source == VOSTREL_ORDSURV ? (void*)reference : (void*)&in.intX;
                request.outY = &in.intY;
                if (!RecountCoord(&request)) continue;
                if (source == VOSTREL_ORDSURV) {
                    in.xText = reference;
                    out.push_back(in);
                    continue;
                }
            }
            char x[64], y[64];
            if (source == VOSTREL_FILAMBDA)
                DisplayCoord(decimal ? VOSTREL_FILAMBDADECIMAL : VOSTREL_FILAMBDA, &in.realX, &in.realY, x, y, 0);
            else
                DisplayCoord(source, &in.intX, &in.intY, x, y, 0);
            in.xText = x;
            in.yText = y;
            out.push_back(in);
        }
        return out;
    }

    struct RelationInputs {
        const Relation* relation;
        std::vector<Input> inputs;
    };

    // Every relation of the table with its inputs.
    static std::vector<RelationInputs> AllRelations()
    {
        std::vector<RelationInputs> all;
        for (uint32_t r = 0; r < g_module.relationCount; ++r) {
            const Relation* relation = &g_module.relations[r];
            bool decimal = relation->steps[0] == MakeStepCode(kFamilySpecial, 9);
            all.push_back({relation, InputsFor(relation->contextName, RecountSource(relation->recountTyp), decimal)});
        }
        return all;
    }
};

// Keeps the compiler from dropping an allocation whose block is never used.
void* volatile g_keep;

TEST_F(Allocations, TheCounterSeesTheHeap)
{
    // Without this the zeros below would prove nothing.
    StartCountingAllocations();
    void* a = malloc(24);
    g_keep = a;
    a = realloc(a, 4000);
    g_keep = a;
    free(a);
    void* b = calloc(3, 8);
    g_keep = b;
    free(b);
    std::string* s = new std::string(100, 'x');
    g_keep = s;
    delete s;
    int* array = new int[10];
    g_keep = array;
    delete[] array;
    // malloc, realloc, calloc, the string, its buffer, the array.
    EXPECT_EQ(StopCountingAllocations(), 6u);
}

TEST_F(Allocations, NoneInNumericConversions)
{
    std::vector<RelationInputs> all = AllRelations();
    size_t converted = 0, attempted = 0;
    int32_t intOut[2];
    double realOut[2];
    char textOut[64];
    Start();
    for (int round = 0; round < 20; ++round)
        for (const RelationInputs& r : all)
            for (const Input& in : r.inputs) {
                RecountRequest request;
                memcpy(request.contextName, r.relation->contextName, sizeof request.contextName);
                request.recountTyp = r.relation->recountTyp;
                switch (r.relation->inputKind) {
                case kKindIntPair:
                    request.inX = (void*)&in.intX;
                    request.inY = (void*)&in.intY;
                    break;
                case kKindRealPair:
                    request.inX = (void*)&in.realX;
                    request.inY = (void*)&in.realY;
                    break;
                default:
                    request.inX = (void*)in.xText.c_str();
                    request.inY = nullptr;
                    break;
                }
                request.outX = r.relation->outputKind == kKindText       ? (void*)textOut
                               : r.relation->outputKind == kKindRealPair ? (void*)&realOut[0]
                                                                         : (void*)&intOut[0];
                request.outY = r.relation->outputKind == kKindRealPair ? (void*)&realOut[1] : (void*)&intOut[1];
                ++attempted;
                converted += RecountCoord(&request) != 0;
            }
    ExpectNone("RecountCoord");
    EXPECT_GT(converted, attempted * 9 / 10) << converted << " of " << attempted;
}

// RecountCoordArray, and RecountCoordArrayReal over the same inputs as
// doubles, over every relation's inputs at once (nothing converts along the
// relations with a text side).
TEST_F(Allocations, NoneInArrayConversions)
{
    struct Arrays {
        const Relation* relation;
        std::vector<int32_t> intX, intY, intOutX, intOutY, status;
        std::vector<double> realX, realY, realOutX, realOutY, doubleX, doubleY;
    };
    std::vector<Arrays> all;
    for (const RelationInputs& r : AllRelations()) {
        Arrays a;
        a.relation = r.relation;
        for (const Input& in : r.inputs) {
            a.intX.push_back(in.intX), a.intY.push_back(in.intY);
            a.realX.push_back(in.realX), a.realY.push_back(in.realY);
            const bool realIn = r.relation->inputKind == kKindRealPair;
            a.doubleX.push_back(realIn ? in.realX : in.intX), a.doubleY.push_back(realIn ? in.realY : in.intY);
        }
        const size_t n = r.inputs.size();
        a.intOutX.resize(n), a.intOutY.resize(n), a.status.resize(n), a.realOutX.resize(n), a.realOutY.resize(n);
        all.push_back(std::move(a));
    }
    size_t converted = 0;
    Start();
    for (int round = 0; round < 20; ++round)
        for (Arrays& a : all) {
            const bool realIn = a.relation->inputKind == kKindRealPair;
            const bool realOut = a.relation->outputKind == kKindRealPair;
            const void* x = realIn ? (const void*)a.realX.data() : a.intX.data();
            const void* y = realIn ? (const void*)a.realY.data() : a.intY.data();
            void* xOut = realOut ? (void*)a.realOutX.data() : a.intOutX.data();
            void* yOut = realOut ? (void*)a.realOutY.data() : a.intOutY.data();
            converted += (size_t)RecountCoordArray(a.relation->contextName, a.relation->recountTyp,
                                                   (int32_t)a.status.size(), x, y, xOut, yOut, a.status.data());
        }
    ExpectNone("RecountCoordArray");
    EXPECT_GT(converted, 20u * 2000u);

    size_t realConverted = 0;
    Start();
    for (int round = 0; round < 20; ++round)
        for (Arrays& a : all)
            realConverted += (size_t)RecountCoordArrayReal(a.relation->contextName, a.relation->recountTyp,
                                                           (int32_t)a.status.size(), a.doubleX.data(), a.doubleY.data(),
                                                           a.realOutX.data(), a.realOutY.data(), a.status.data());
    ExpectNone("RecountCoordArrayReal");
    EXPECT_EQ(realConverted, converted);
}

TEST_F(Allocations, NoneInTextConversions)
{
    std::vector<RelationInputs> all = AllRelations();
    size_t converted = 0, attempted = 0;
    char x[64], y[64], xOut[64], yOut[64];
    Start();
    for (int round = 0; round < 5; ++round)
        for (const RelationInputs& r : all)
            for (const Input& in : r.inputs) {
                snprintf(x, sizeof x, "%s", in.xText.c_str());
                snprintf(y, sizeof y, "%s", in.yText.c_str());
                ++attempted;
                converted += RecountCoordTxt(r.relation->contextName, r.relation->recountTyp, x, y, xOut, yOut) != 0;
            }
    ExpectNone("RecountCoordTxt");
    EXPECT_GT(converted, attempted * 8 / 10) << converted << " of " << attempted;
}

int32_t VOSTREL_CALL GoOn(const char*, uint32_t, uintptr_t) { return 1; }

// The host application's calls: a host pair shown in every system and read
// back from every system's texts, the decimal-degree exchange, and the
// formatting and parsing exports on their own.
TEST_F(Allocations, NoneInTheHostsCalls)
{
    struct Context {
        const char* name;
        std::vector<Input> host;
        std::vector<Input> bySystem[8];
    };
    std::vector<Context> contexts;
    for (const char* name : {"CZ", "SK", "GBHOST", "CZHIST"}) {
        Context c{name, InputsFor(name, VOSTREL_SEVRINKA, false), {}};
        for (uint32_t s = 1; s <= 7; ++s)
            if (s != VOSTREL_FILAMBDADECIMAL) c.bySystem[s] = InputsFor(name, s, false);
        c.bySystem[VOSTREL_FILAMBDADECIMAL] = InputsFor(name, VOSTREL_FILAMBDA, true);
        ASSERT_FALSE(c.host.empty()) << name;
        contexts.push_back(c);
    }
    const char* const kAngles[] = {"50 12 32.442",
                                   "16.8497",
                                   "-0 30 0",
                                   "49,5",
                                   "150 30 0",
                                   "1 2 3 4",
                                   "",
                                   "abc",
                                   "-",
                                   "1e400",
                                   "0.000000000000000000000000001"};
    const double kOddValues[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 0.0, -0.0, 5e-324, 3.0e9};
    size_t succeeded = 0;
    char xOut[64], yOut[64], line[16], other[16];
    Start();
    for (const Context& c : contexts) {
        for (const Input& in : c.host) {
            int32_t pair[2] = {in.intX, in.intY};
            for (uint32_t s = 1; s <= 7; ++s) {
                succeeded += DisplaySevrinka(c.name, s, pair, xOut, yOut, 0) != 0;
                succeeded += DisplaySevrinka(c.name, s, pair, xOut, yOut, 1) != 0;
            }
            snprintf(line, sizeof line, "%d", in.intX);
            snprintf(other, sizeof other, "%d", in.intY);
            succeeded += RecountCoordJava(c.name, "SV_FI", line, other) != 0;
            succeeded += RecountCoordJava(c.name, "FI_SV", line, other) != 0;
        }
        for (uint32_t s = 1; s <= 7; ++s)
            for (const Input& in : c.bySystem[s]) {
                int32_t pair[2];
                succeeded += CoordToSevrinka(c.name, s, in.xText.c_str(), in.yText.c_str(), pair) != 0;
            }
    }
    for (const char* angle : kAngles) {
        double radians;
        ScanFiLambda(angle, &radians);
    }
    for (double v : kOddValues)
        for (uint32_t s = 0; s <= 8; ++s) {
            int32_t i = (int32_t)(s * 1000003);
            DisplayCoord(s, s == 2 || s == 6 ? (const void*)&v : (const void*)&i,
                         s == 2 || s == 6 ? (const void*)&v : (const void*)&i, xOut, yOut, (int32_t)(s & 1));
        }
    char buffer[64];
    for (uint32_t code = 0; code <= 8; ++code) {
        LoadCoordString(code, buffer, sizeof buffer);
        LoadCoordModel(code, buffer, sizeof buffer);
    }
    GetRecountTyp("Krovak_FiLambda");
    IsRelation("CZ", VOSTREL_RECOUNT_TYP(VOSTREL_SEVRINKA, VOSTREL_KROVAK));
    IsRelation(nullptr, 6);
    EnumCoordTypes(nullptr, GoOn, 0);
    ExpectNone("the text exports");
    EXPECT_GT(succeeded, 1000u);
}

// Conversions that fail take no memory either.
TEST_F(Allocations, NoneInFailingConversions)
{
    double nan = NAN, big = 1e300;
    int32_t huge = 2147483647, pair[2];
    double realOut[2];
    int32_t intOut[2];
    char x[64], y[64], xOut[64], yOut[64];
    Start();
    for (int round = 0; round < 100; ++round) {
        RecountRequest request{};
        strcpy(request.contextName, "CZ");
        request.recountTyp = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_KROVAK);
        request.inX = &nan;
        request.inY = &big;
        request.outX = &intOut[0];
        request.outY = &intOut[1];
        RecountCoord(&request);
        request.recountTyp = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_FILAMBDA);
        request.inX = &huge;
        request.inY = &huge;
        request.outX = &realOut[0];
        request.outY = &realOut[1];
        RecountCoord(&request);
        strcpy(request.contextName, "NOSUCH");
        RecountCoord(&request);
        memcpy(request.contextName, "TOOLONGNA", 9);  // no terminating NUL
        RecountCoord(&request);
        strcpy(x, "ZZ 1 1");
        strcpy(y, "");
        RecountCoordTxt("GB", VOSTREL_RECOUNT_TYP(VOSTREL_ORDSURV, VOSTREL_FILAMBDA), x, y, xOut, yOut);
        strcpy(x, "not an angle");
        strcpy(y, "1 2 3 4 5");
        RecountCoordTxt("CZ", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_KROVAK), x, y, xOut, yOut);
        CoordToSevrinka("CZ", VOSTREL_KROVAK, "", "x", pair);
        CoordToSevrinka("GB", VOSTREL_ORDSURV, "TQ15783 25731", nullptr, pair);
        CoordToSevrinka("TOOLONGNAME", VOSTREL_FILAMBDA, "1", "2", pair);
        int32_t far[2] = {2000000000, -2000000000};
        DisplaySevrinka("GB", VOSTREL_ORDSURV, far, xOut, yOut, 1);
        DisplaySevrinka("CZ", 99, far, xOut, yOut, 1);
    }
    ExpectNone("failing conversions");
}

// Reading the configuration file when the heap runs out: for every n, the
// nth allocation of reading and parsing the default configuration fails.
// No exception leaves the store, which is then the whole configuration or
// an empty one with the reason, and the library attaches over it.
TEST(StoreOutOfMemory, EveryFailingAllocationLeavesAWholeOrEmptyStore)
{
    StartCountingAllocations();
    RegStore* whole = RegStoreLoadFile(VOSTREL_CONFIG_FILE);
    size_t allocations = StopCountingAllocations();
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(RegStoreProblem(whole), nullptr);
    PlatformUseRegStore(whole);
    LibraryEntry(nullptr, 1, nullptr);
    uint32_t relations = g_module.relationCount;
    LibraryEntry(nullptr, 0, nullptr);
    ASSERT_GT(relations, 0u);
    ASSERT_GT(allocations, 1u);
    for (size_t n = 1; n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " fails");
        RegStore* store = nullptr;
        StartCountingAllocations();
        FailAllocation(n);
        try {
            store = RegStoreLoadFile(VOSTREL_CONFIG_FILE);
        } catch (...) {
            ADD_FAILURE() << "an exception left the store";
        }
        StopCountingAllocations();
        PlatformUseRegStore(store);
        EXPECT_EQ(LibraryEntry(nullptr, 1, nullptr), 1);
        if (store != nullptr && RegStoreProblem(store) == nullptr) {
            EXPECT_EQ(g_module.relationCount, relations);
        } else {
            if (store != nullptr) {
                EXPECT_NE(strstr(RegStoreProblem(store), "memory"), nullptr);
            }
            EXPECT_EQ(g_module.relationCount, 0u);
        }
        LibraryEntry(nullptr, 0, nullptr);
        PlatformUseRegStore(nullptr);
        RegStoreFree(store);
    }
    PlatformUseRegStore(nullptr);
    RegStoreFree(whole);
}

}  // namespace
