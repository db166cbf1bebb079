// The batch conversion RecountCoordArray: every point it converts gives what
// RecountCoord gives for the same input, bit for bit, from the same working
// registers; a failed point keeps its outputs; the arguments it refuses; and
// the one-entry cache of the last relation found, which must never outlive
// the relation table it was found in.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/fastpath.h"
#include "core/state.h"
#include "core/types.h"
#include "support/library_fixture.h"
#include "vostrel.h"

namespace {

const double kDegree = 0.017453292519943295;
const unsigned char kUnwritten = 0xA5;  // the byte every output starts as

class Batch : public LibraryTest {};

// The inputs of one kind, as the bytes of the two arrays.
struct Points {
    std::vector<int32_t> intX, intY;
    std::vector<double> realX, realY;
    size_t Count(uint16_t kind) const { return kind == kKindRealPair ? realX.size() : intX.size(); }
    const void* X(uint16_t kind) const { return kind == kKindRealPair ? (const void*)realX.data() : intX.data(); }
    const void* Y(uint16_t kind) const { return kind == kKindRealPair ? (const void*)realY.data() : intY.data(); }
};

// Latitudes 35 to 72 degrees and longitudes -10 to 30 degrees (the served
// territory and beyond, so that some chains fail), and values no chain
// takes: NaN, infinities, a huge angle, zero.
Points GeographicPoints()
{
    Points p;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            p.realX.push_back((35 + i * 37.0 / 11) * kDegree);
            p.realY.push_back((-10 + j * 40.0 / 11) * kDegree);
        }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double odd[][2] = {{nan, 0.2}, {0.8, nan}, {inf, 0.2}, {0.8, -inf}, {1e300, 1e300}, {0, 0}};
    for (const auto& v : odd) {
        p.realX.push_back(v[0]);
        p.realY.push_back(v[1]);
    }
    return p;
}

// The geographic points converted to a system in a context, where it can,
// and integer pairs no chain takes.
Points IntegerPoints(const char* context, uint32_t system)
{
    Points p, geographic = GeographicPoints();
    for (size_t i = 0; i < geographic.realX.size(); ++i) {
        int32_t out[2];
        RecountRequest request = MakeRecountRequest(context, VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, system),
                                                    &geographic.realX[i], &geographic.realY[i], &out[0], &out[1]);
        if (!RecountCoord(&request)) continue;
        p.intX.push_back(out[0]);
        p.intY.push_back(out[1]);
    }
    const int32_t odd[][2] = {{0, 0}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {-5000000, 5000000}, {1, -1}};
    for (const auto& v : odd) {
        p.intX.push_back(v[0]);
        p.intY.push_back(v[1]);
    }
    return p;
}

size_t ValueSize(uint16_t kind) { return kind == kKindRealPair ? sizeof(double) : sizeof(int32_t); }

bool Finite(const unsigned char* x, const unsigned char* y, uint16_t kind)
{
    if (kind != kKindRealPair) return true;
    double a, b;
    memcpy(&a, x, sizeof a);
    memcpy(&b, y, sizeof b);
    return isfinite(a) && isfinite(b);
}

bool SameRegisters(const WorkRegisters& a, const WorkRegisters& b)
{
    return a.intX == b.intX && a.intY == b.intY && memcmp(&a.realX, &b.realX, sizeof a.realX) == 0 &&
           memcmp(&a.realY, &b.realY, sizeof a.realY) == 0 && memcmp(a.text, b.text, sizeof a.text) == 0;
}

// Relations with a text side, codes that name no relation (for geographic
// inputs in the shipped configuration).
struct NoRelation {
    const char* id;
    const char* context;
    uint32_t code;
};
const NoRelation kNoRelations[] = {
    {"text output (grid reference)", "GB", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_ORDSURV)},
    {"text input (grid reference)", "GB", VOSTREL_RECOUNT_TYP(VOSTREL_ORDSURV, VOSTREL_FILAMBDA)},
    {"no such context", "XX", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID)},
    {"context name longer than 8 characters", "GBGBGBGBG", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID)},
    {"partial code", "GB", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, 0)},
};

// A batch export with a negative or zero count, and with each pointer null in
// turn, around arguments that convert: 0 each time (the caller checks that
// nothing was written).
template <class Batch, class In, class Out>
void ExpectRefusedArguments(Batch batch, const char* context, uint32_t code, int32_t count, const In* inX,
                            const In* inY, Out* outX, Out* outY, int32_t* status)
{
    EXPECT_EQ(batch(context, code, -1, inX, inY, outX, outY, status), 0);
    EXPECT_EQ(batch(context, code, 0, inX, inY, outX, outY, status), 0);
    EXPECT_EQ(batch(nullptr, code, count, inX, inY, outX, outY, status), 0);
    EXPECT_EQ(batch(context, code, count, nullptr, inY, outX, outY, status), 0);
    EXPECT_EQ(batch(context, code, count, inX, nullptr, outX, outY, status), 0);
    EXPECT_EQ(batch(context, code, count, inX, inY, nullptr, outY, status), 0);
    EXPECT_EQ(batch(context, code, count, inX, inY, outX, nullptr, status), 0);
    EXPECT_EQ(batch(context, code, count, inX, inY, outX, outY, nullptr), 0);
}

// The relations of the attached table whose two sides are pairs.
std::vector<Relation> PairRelations()
{
    std::vector<Relation> pairs;
    for (uint32_t r = 0; r < g_module.relationCount; ++r)
        if (g_module.relations[r].inputKind != kKindText && g_module.relations[r].outputKind != kKindText)
            pairs.push_back(g_module.relations[r]);
    return pairs;
}

// Every relation of the shipped configuration whose two sides are pairs, over
// points of its input kind: the batch from one register state, then
// RecountCoord point by point from the same state. A point converts in the
// batch exactly when RecountCoord converts it to a finite result, with the
// same bytes; a failed point's outputs stay unwritten; the registers end as
// the calls one by one leave them.
TEST_F(Batch, EveryPointIsWhatRecountCoordGivesForIt)
{
    AttachShippedConfiguration();
    size_t relations = 0, converted = 0, failed = 0;
    for (const Relation& relation : PairRelations()) {
        ++relations;
        const Points in = relation.inputKind == kKindRealPair
                              ? GeographicPoints()
                              : IntegerPoints(relation.contextName, RecountSource(relation.recountTyp));
        const size_t n = in.Count(relation.inputKind), size = ValueSize(relation.outputKind);
        std::vector<unsigned char> outX(n * size, kUnwritten), outY(n * size, kUnwritten);
        std::vector<int32_t> status(n, 7);
        const WorkRegisters start = ThreadRegisters();
        int32_t count = RecountCoordArray(relation.contextName, relation.recountTyp, (int32_t)n,
                                          in.X(relation.inputKind), in.Y(relation.inputKind), outX.data(), outY.data(),
                                          status.data());
        const WorkRegisters afterBatch = ThreadRegisters();

        ThreadRegisters() = start;
        int32_t expectedCount = 0;
        for (size_t i = 0; i < n; ++i) {
            unsigned char x[8], y[8];
            memset(x, kUnwritten, sizeof x);
            memset(y, kUnwritten, sizeof y);
            RecountRequest request =
                MakeRecountRequest(relation.contextName, relation.recountTyp,
                                   (const char*)in.X(relation.inputKind) + i * ValueSize(relation.inputKind),
                                   (const char*)in.Y(relation.inputKind) + i * ValueSize(relation.inputKind), x, y);
            const bool ok = RecountCoord(&request) == 1 && Finite(x, y, relation.outputKind);
            expectedCount += ok;
            SCOPED_TRACE(::testing::Message() << relation.contextName << " 0x" << std::hex << relation.recountTyp
                                              << std::dec << " point " << i);
            ASSERT_EQ(status[i], ok ? 1 : 0);
            if (ok) {
                EXPECT_EQ(memcmp(&outX[i * size], x, size), 0);
                EXPECT_EQ(memcmp(&outY[i * size], y, size), 0);
                ++converted;
            } else {
                const std::vector<unsigned char> unwritten(size, kUnwritten);
                EXPECT_EQ(memcmp(&outX[i * size], unwritten.data(), size), 0);
                EXPECT_EQ(memcmp(&outY[i * size], unwritten.data(), size), 0);
                ++failed;
            }
        }
        EXPECT_EQ(count, expectedCount) << relation.contextName << " 0x" << std::hex << relation.recountTyp;
        EXPECT_TRUE(SameRegisters(afterBatch, ThreadRegisters()))
            << relation.contextName << " 0x" << std::hex << relation.recountTyp;
    }
    EXPECT_EQ(relations, 38u) << "the shipped relations without a grid-reference side";
    EXPECT_GT(converted, 2000u);
    EXPECT_GT(failed, 30u);
}

// A real result that is not finite fails the point: a Helmert step turns a
// NaN or an infinite latitude into a NaN, which RecountCoord hands on.
TEST_F(Batch, ARealResultThatIsNotFiniteFailsThePoint)
{
    AttachFile("models_chains.reg");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double inX[] = {50 * kDegree, nan, inf, 49 * kDegree}, inY[] = {15 * kDegree, 15 * kDegree, 0.3, -inf};
    double outX[4] = {-1, -2, -3, -4}, outY[4] = {-5, -6, -7, -8};
    int32_t status[4] = {7, 7, 7, 7};
    const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_FILAMBDA);
    EXPECT_EQ(RecountCoordArray("Plain", code, 4, inX, inY, outX, outY, status), 1);
    const int32_t expectedStatus[] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(status[i], expectedStatus[i]) << i;
    EXPECT_TRUE(isfinite(outX[0]) && isfinite(outY[0]));
    EXPECT_NE(outX[0], 50 * kDegree);  // the datum change moved it
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(outX[i], -1.0 - i) << i;
        EXPECT_EQ(outY[i], -5.0 - i) << i;
    }
}

// Relations with a text side, codes that name no relation, an empty table:
// nothing converts and every status is 0. A negative count or a null
// pointer: nothing is written at all.
TEST_F(Batch, WhatItDoesNotConvert)
{
    AttachShippedConfiguration();
    const double inX[2] = {51.5 * kDegree, 52 * kDegree}, inY[2] = {-0.1 * kDegree, -1 * kDegree};
    int32_t outX[2] = {11, 12}, outY[2] = {13, 14}, status[2] = {7, 7};
    for (const NoRelation& c : kNoRelations) {
        status[0] = status[1] = 7;
        EXPECT_EQ(RecountCoordArray(c.context, c.code, 2, inX, inY, outX, outY, status), 0) << c.id;
        EXPECT_EQ(status[0], 0) << c.id;
        EXPECT_EQ(status[1], 0) << c.id;
    }
    // The same arrays convert along a relation of pairs.
    EXPECT_EQ(RecountCoordArray("GB", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID), 2, inX, inY, outX, outY,
                                status),
              2);
    const int32_t converted[4] = {outX[0], outX[1], outY[0], outY[1]};

    status[0] = status[1] = 7;
    const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID);
    ExpectRefusedArguments(RecountCoordArray, "GB", code, 2, inX, inY, outX, outY, status);
    EXPECT_EQ(status[0], 7);
    EXPECT_EQ(status[1], 7);
    const int32_t after[4] = {outX[0], outX[1], outY[0], outY[1]};
    EXPECT_EQ(memcmp(after, converted, sizeof after), 0);

    Detach();
    EXPECT_EQ(RecountCoordArray("GB", code, 2, inX, inY, outX, outY, status), 0) << "no table";
    EXPECT_EQ(status[0], 0);
}

// The outputs may be the inputs: each point is read before it is written.
TEST_F(Batch, ConvertsInPlace)
{
    AttachShippedConfiguration();
    const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_SEVRINKA);
    Points in = IntegerPoints("CZ", VOSTREL_KROVAK);
    const int n = (int)in.intX.size();
    std::vector<int32_t> x(n), y(n), status(n), inPlaceStatus(n);
    ASSERT_GT(RecountCoordArray("CZ", code, n, in.intX.data(), in.intY.data(), x.data(), y.data(), status.data()), 0);
    RecountCoordArray("CZ", code, n, in.intX.data(), in.intY.data(), in.intX.data(), in.intY.data(),
                      inPlaceStatus.data());
    EXPECT_EQ(inPlaceStatus, status);
    for (int i = 0; i < n; ++i)
        if (status[i]) {
            EXPECT_EQ(in.intX[i], x[i]) << i;
            EXPECT_EQ(in.intY[i], y[i]) << i;
        }
}

// The last relation found holds only for the table it was found in: after a
// detach and an attach of another store, the same context and code give the
// new table's relation (here one whose chain adds a 250 m shift), as a
// context seen for the first time does. Other spellings of the context
// name find their relation as FindRelation does.
TEST_F(Batch, TheLastRelationFoundHoldsOnlyForItsTable)
{
    const std::string header = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n"
                               "\"Shift\"=\"1,0,0,1,250,-125\"\n";
    const std::string plain = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\n"
                              "\"1\"=\"Special,Krovak_FiLambda\"\n";
    const std::string shifted = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\n"
                                "\"1\"=\"Linear,Shift\"\n\"2\"=\"Special,Krovak_FiLambda\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\U\\Krovak_FiLambda]\n"
                                "\"1\"=\"Linear,Shift\"\n\"2\"=\"Special,Krovak_FiLambda\"\n";
    const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_FILAMBDA);
    const int32_t inX = 1042000, inY = 742000;
    auto convert = [&](const char* context, double* out) {
        RecountRequest request = MakeRecountRequest(context, code, &inX, &inY, &out[0], &out[1]);
        return RecountCoord(&request);
    };
    double first[2], again[2], other[2], fresh[2], batchX, batchY;
    int32_t status = 7;

    AttachText(header + plain);
    ASSERT_EQ(convert("T", first), 1);
    ASSERT_EQ(convert("t", again), 1);  // another spelling, the same relation
    EXPECT_EQ(memcmp(first, again, sizeof first), 0);
    EXPECT_EQ(convert("T1", other), 0);
    ASSERT_EQ(convert("T", again), 1);
    EXPECT_EQ(memcmp(first, again, sizeof first), 0);

    AttachText(header + shifted);
    ASSERT_EQ(convert("T", again), 1);
    ASSERT_EQ(convert("U", fresh), 1);
    EXPECT_EQ(memcmp(again, fresh, sizeof again), 0) << "the relation of the new table";
    EXPECT_NE(again[0], first[0]);
    EXPECT_EQ(RecountCoordArray("T", code, 1, &inX, &inY, &batchX, &batchY, &status), 1);
    EXPECT_EQ(memcmp(&batchX, &fresh[0], sizeof batchX), 0);

    AttachText(header);  // no relations at all
    EXPECT_EQ(convert("T", again), 0);
    EXPECT_EQ(RecountCoordArray("T", code, 1, &inX, &inY, &batchX, &batchY, &status), 0);
    EXPECT_EQ(status, 0);
}

// The kept name is compared through its NUL: each of these contexts, one a
// prefix of the next or differing from it in one byte, finds its own
// relation (each shifts the grid by its own metres) whichever was found
// before it, with any bytes after the NUL of the request's name; nine
// characters without a NUL find none.
TEST_F(Batch, TheLastRelationFoundIsKeptUnderItsWholeName)
{
    const std::vector<std::string> names = {"A", "AB", "ABC", "ABCDEFG", "ABCDEFGH", "ABCDEFGI", "BBCDEFGH", "ABCDEFH"};
    std::string text = "REGEDIT4\n";
    for (size_t i = 0; i < names.size(); ++i) {
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n\"S" + std::to_string(i) +
                "\"=\"1,0,0,1," + std::to_string(10 * (i + 1)) + ",0\"\n";
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\" + names[i] +
                "\\Krovak_Krovak]\n\"1\"=\"Linear,S" + std::to_string(i) + "\"\n";
    }
    AttachText(text);
    const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_KROVAK);
    const int32_t inX = 1000, inY = 2000;
    auto shiftOf = [&](const std::string& name, char after) {
        int32_t x = 0, y = 0;
        RecountRequest request = MakeRecountRequest(name.c_str(), code, &inX, &inY, &x, &y);
        for (size_t b = name.size() + 1; b < sizeof request.contextName; ++b) request.contextName[b] = after;
        return RecountCoord(&request) == 1 ? x - inX : -1;
    };
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j) {
            ASSERT_EQ(shiftOf(names[j], '\0'), (int32_t)(10 * (j + 1))) << names[j];
            EXPECT_EQ(shiftOf(names[i], j % 2 ? 'X' : '\0'), (int32_t)(10 * (i + 1)))
                << names[i] << " after " << names[j];
        }
    int32_t x = 0, y = 0;
    RecountRequest request = MakeRecountRequest("ABCDEFGH", code, &inX, &inY, &x, &y);
    ASSERT_EQ(RecountCoord(&request), 1);
    request.contextName[8] = 'X';  // "ABCDEFGHX": no NUL within the field
    EXPECT_EQ(RecountCoord(&request), 0);
    int32_t status = 7;
    EXPECT_EQ(RecountCoordArray("ABCDEFGHX", code, 1, &inX, &inY, &x, &y, &status), 0);
    EXPECT_EQ(status, 0);
}

// --- The real-valued batch, RecountCoordArrayReal -------------------------

// Dense grids of whole numbers (grid inputs) or of angles (geographic
// inputs) over the area of each context, and a few values no chain takes.
struct Area {
    const char* context;
    double latFrom, latTo, lonFrom, lonTo;  // degrees
};
const Area kAreas[] = {
    {"CZ", 48.5, 51.1, 12.0, 18.9},
    {"CZHIST", 48.5, 51.1, 12.0, 18.9},
    {"SK", 47.7, 49.6, 16.8, 22.6},
    {"GB", 49.9, 60.9, -8.0, 1.8},
};
struct GridBox {
    uint32_t system;
    double xFrom, xTo, yFrom, yTo;
};
// The grids over the areas where their systems are used, a little wider.
const GridBox kGridBoxes[] = {
    {VOSTREL_KROVAK, 850000, 1350000, 350000, 950000},
    {VOSTREL_SEVRINKA, -180000, 105000, -340000, 145000},
    {VOSTREL_NATGRID, 0, 700000, 0, 1250000},
    {VOSTREL_WGS84, 150000, 850000, -6800000, -5200000},  // easting, negated northing
};
const int kDensity = 90;

// The inputs of a relation as doubles, on a dense grid over its source's area.
void DenseDoubles(const char* context, uint32_t source, std::vector<double>* x, std::vector<double>* y)
{
    double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0, scale = 1;
    if (source == VOSTREL_FILAMBDA) {
        for (const Area& a : kAreas)
            if (strcmp(a.context, context) == 0) xFrom = a.latFrom, xTo = a.latTo, yFrom = a.lonFrom, yTo = a.lonTo;
        scale = kDegree;
    } else {
        for (const GridBox& b : kGridBoxes)
            if (b.system == source) xFrom = b.xFrom, xTo = b.xTo, yFrom = b.yFrom, yTo = b.yTo;
    }
    for (int i = 0; i < kDensity; ++i)
        for (int j = 0; j < kDensity; ++j) {
            const double u = xFrom + (xTo - xFrom) * i / (kDensity - 1), v = yFrom + (yTo - yFrom) * j / (kDensity - 1);
            x->push_back(source == VOSTREL_FILAMBDA ? u * scale : floor(u));
            y->push_back(source == VOSTREL_FILAMBDA ? v * scale : floor(v));
        }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double odd[][2] = {{nan, 0.2}, {0.8, nan}, {inf, 0.2}, {0.8, -inf}, {1e300, 1e300}, {0, 0}};
    for (const auto& v : odd) {
        x->push_back(v[0]);
        y->push_back(v[1]);
    }
}

bool IsGrid(uint16_t kind) { return kind == kKindIntPair; }

// For whole-number inputs over each context's area, every relation of pairs
// of the shipped configuration: a point that the whole-metre batch converts
// converts here too; a geographic result is the whole-metre batch's (no
// shipped chain has a grid value between its steps, and whole grid inputs
// read the same): bit for bit on the extended path, within twice the fast
// kernels' 1e-13 rad otherwise; a grid result rounded half upwards is the
// whole-metre batch's wherever it lies more than 1e-6 from a half.
TEST_F(Batch, RealResultsRoundToTheWholeMetreBatch)
{
    AttachShippedConfiguration();
    size_t relations = 0, compared = 0, nearHalf = 0;
    for (const Relation& relation : PairRelations()) {
        ++relations;
        std::vector<double> x, y;
        DenseDoubles(relation.contextName, RecountSource(relation.recountTyp), &x, &y);
        const size_t n = x.size();
        std::vector<int32_t> ix(n), iy(n);
        for (size_t i = 0; i < n; ++i) {
            // Grid inputs as int32 for the whole-metre batch (NaN and the like as 0).
            ix[i] = isfinite(x[i]) && fabs(x[i]) < 2e9 ? (int32_t)x[i] : 0;
            iy[i] = isfinite(y[i]) && fabs(y[i]) < 2e9 ? (int32_t)y[i] : 0;
        }
        const bool gridIn = IsGrid(relation.inputKind), gridOut = IsGrid(relation.outputKind);
        std::vector<unsigned char> wx(n * 8), wy(n * 8);
        std::vector<int32_t> wholeStatus(n), realStatus(n, 7);
        RecountCoordArray(relation.contextName, relation.recountTyp, (int32_t)n,
                          gridIn ? (const void*)ix.data() : x.data(), gridIn ? (const void*)iy.data() : y.data(),
                          wx.data(), wy.data(), wholeStatus.data());
        std::vector<double> rx(n, -7.5), ry(n, -7.5);
        const int32_t count = RecountCoordArrayReal(relation.contextName, relation.recountTyp, (int32_t)n, x.data(),
                                                    y.data(), rx.data(), ry.data(), realStatus.data());
        int32_t expectedCount = 0;
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(::testing::Message() << relation.contextName << " 0x" << std::hex << relation.recountTyp
                                              << std::dec << " point " << i << " (" << x[i] << ", " << y[i] << ")");
            ASSERT_TRUE(realStatus[i] == 0 || realStatus[i] == 1);
            expectedCount += realStatus[i];
            if (!realStatus[i]) {
                EXPECT_EQ(rx[i], -7.5);
                EXPECT_EQ(ry[i], -7.5);
            }
            if (gridIn && !(x[i] == ix[i] && y[i] == iy[i])) continue;  // not a whole-number input
            if (!wholeStatus[i]) continue;
            ASSERT_EQ(realStatus[i], 1) << "the whole-metre batch converts it";
            if (!gridOut) {
                double wholeX, wholeY;
                memcpy(&wholeX, &wx[i * 8], 8);
                memcpy(&wholeY, &wy[i * 8], 8);
                if (g_module.fastPathMode == kFastPathExact) {
                    EXPECT_EQ(memcmp(&rx[i], &wholeX, 8), 0);
                    EXPECT_EQ(memcmp(&ry[i], &wholeY, 8), 0);
                }
                EXPECT_NEAR(rx[i], wholeX, 2e-13);
                EXPECT_NEAR(ry[i], wholeY, 2e-13);
                ++compared;
                continue;
            }
            int32_t wholeX, wholeY;
            memcpy(&wholeX, &wx[i * 4], 4);
            memcpy(&wholeY, &wy[i * 4], 4);
            const double real[2] = {rx[i], ry[i]};
            const int32_t whole[2] = {wholeX, wholeY};
            for (int k = 0; k < 2; ++k) {
                if (fabs(real[k] - floor(real[k]) - 0.5) <= 1e-6) {
                    ++nearHalf;
                    continue;
                }
                EXPECT_EQ(floor(real[k] + 0.5), (double)whole[k]) << "coordinate " << k << ": " << real[k];
                ++compared;
            }
        }
        EXPECT_EQ(count, expectedCount);
    }
    EXPECT_EQ(relations, 38u);
    EXPECT_GT(compared, 250000u);
    EXPECT_LT(nearHalf, compared / 10000);
}

// Grid inputs are read with their fractions and grid results come out
// unrounded, between the steps too: a Linear shift of 250.25 m and -125.5 m
// (exact in binary) moves a fractional input by exactly that; Krovak forward
// and back (the model alone, no datum change) returns a fractional grid
// point to well within a micrometre, and geographic points to 1e-12 rad,
// where whole metres would be up to half a metre off.
TEST_F(Batch, TheRealBatchKeepsFractions)
{
    const std::string text =
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n"
        "\"Shift\"=\"1,0,0,1,250.25,-125.5\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Krovak]\n"
        "\"F\"=\"6377397.155,6356078.962818,49.5,24.8333333333333333,30.2881397527777778,78.5,0.9999,0,0,Forward\"\n"
        "\"I\"=\"6377397.155,6356078.962818,49.5,24.8333333333333333,30.2881397527777778,78.5,0.9999,0,0,Inverse\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_Krovak]\n"
        "\"1\"=\"Linear,Shift\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\n"
        "\"1\"=\"Linear,Shift\"\n\"2\"=\"Krovak,I\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\FiLambda_Krovak]\n"
        "\"1\"=\"Krovak,F\"\n";
    AttachText(text);
    const uint32_t shift = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_KROVAK);
    const uint32_t inverse = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_FILAMBDA);
    const uint32_t forward = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_KROVAK);
    const double x[] = {1042496.375, 1113358.125, -3.75}, y[] = {744252.625, 710258.0625, 0.25};
    double outX[3], outY[3];
    int32_t status[3];
    ASSERT_EQ(RecountCoordArrayReal("T", shift, 3, x, y, outX, outY, status), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outX[i], x[i] + 250.25) << i;
        EXPECT_EQ(outY[i], y[i] - 125.5) << i;
    }

    // Grid to geographic (through the shift) and back: the shift comes back
    // with the point.
    double phi[2], lambda[2], backX[2], backY[2];
    ASSERT_EQ(RecountCoordArrayReal("T", inverse, 2, x, y, phi, lambda, status), 2);
    ASSERT_EQ(RecountCoordArrayReal("T", forward, 2, phi, lambda, backX, backY, status), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(backX[i], x[i] + 250.25, 1e-6) << i;
        EXPECT_NEAR(backY[i], y[i] - 125.5, 1e-6) << i;
    }
    // Geographic to grid and back.
    const double lat[] = {50.1 * kDegree, 48.9 * kDegree}, lon[] = {14.4 * kDegree, 17.7 * kDegree};
    double gx[2], gy[2], lat2[2], lon2[2];
    ASSERT_EQ(RecountCoordArrayReal("T", forward, 2, lat, lon, gx, gy, status), 2);
    EXPECT_NE(gx[0], floor(gx[0]));
    const double unshiftedX[] = {gx[0] - 250.25, gx[1] - 250.25}, unshiftedY[] = {gy[0] + 125.5, gy[1] + 125.5};
    ASSERT_EQ(RecountCoordArrayReal("T", inverse, 2, unshiftedX, unshiftedY, lat2, lon2, status), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(lat2[i], lat[i], 1e-12) << i;
        EXPECT_NEAR(lon2[i], lon[i], 1e-12) << i;
    }
}

// Text: a relation with a text end converts nothing (0, every status 0, the
// outputs unwritten); a chain through a grid reference between pair ends
// fails at every point (the whole-metre batch converts it). Failures: NaN,
// infinite and far-away inputs fail their point and leave its outputs; a
// negative count or a null pointer writes nothing; the outputs may be the
// inputs; the registers are back in whole mode afterwards.
TEST_F(Batch, WhatTheRealBatchDoesNotConvert)
{
    AttachShippedConfiguration();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    double inX[4] = {51.5 * kDegree, nan, inf, 0.9}, inY[4] = {-0.1 * kDegree, 0, 0.1, -inf};
    double outX[4] = {11, 12, 13, 14}, outY[4] = {15, 16, 17, 18};
    int32_t status[4] = {7, 7, 7, 7};
    const uint32_t toGrid = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID);
    for (const NoRelation& c : kNoRelations) {
        for (int i = 0; i < 4; ++i) status[i] = 7;
        EXPECT_EQ(RecountCoordArrayReal(c.context, c.code, 4, inX, inY, outX, outY, status), 0) << c.id;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(status[i], 0) << c.id;
        EXPECT_EQ(outX[0], 11) << c.id;
    }

    EXPECT_EQ(RecountCoordArrayReal("GB", toGrid, 4, inX, inY, outX, outY, status), 1);
    const int32_t expected[4] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(status[i], expected[i]) << i;
    EXPECT_NEAR(outX[0], 530000, 10000);
    EXPECT_NEAR(outY[0], 180000, 10000);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(outX[i], 11 + i) << i;
        EXPECT_EQ(outY[i], 15 + i) << i;
    }
    // Grid inputs that are no numbers, or beyond any grid.
    const uint32_t toGeo = VOSTREL_RECOUNT_TYP(VOSTREL_NATGRID, VOSTREL_FILAMBDA);
    double gx[3] = {nan, 400000, -inf}, gy[3] = {100000, inf, 100000}, lat[3] = {1, 2, 3}, lon[3] = {4, 5, 6};
    EXPECT_EQ(RecountCoordArrayReal("GB", toGeo, 3, gx, gy, lat, lon, status), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(status[i], 0) << i;
        EXPECT_EQ(lat[i], 1 + i) << i;
        EXPECT_EQ(lon[i], 4 + i) << i;
    }

    // Nothing written at all.
    const double before[2] = {outX[0], outY[0]};
    for (int i = 0; i < 4; ++i) status[i] = 7;
    ExpectRefusedArguments(RecountCoordArrayReal, "GB", toGrid, 4, inX, inY, outX, outY, status);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(status[i], 7);
    EXPECT_EQ(outX[0], before[0]);
    EXPECT_EQ(outY[0], before[1]);

    // In place: the geographic inputs become grid values where they convert.
    double x[4], y[4];
    memcpy(x, inX, sizeof x);
    memcpy(y, inY, sizeof y);
    EXPECT_EQ(RecountCoordArrayReal("GB", toGrid, 4, x, y, x, y, status), 1);
    EXPECT_EQ(x[0], outX[0]);
    EXPECT_EQ(y[0], outY[0]);
    EXPECT_TRUE(isnan(x[1]));
    EXPECT_EQ(x[2], inf);

    // The registers are in whole mode again: RecountCoord gives whole metres.
    EXPECT_EQ(ThreadRegisters().gridMode, kGridWhole);
    int32_t e = 0, n = 0;
    RecountRequest request = MakeRecountRequest("GB", toGrid, &inX[0], &inY[0], &e, &n);
    ASSERT_EQ(RecountCoord(&request), 1);
    EXPECT_EQ(e, (int32_t)floor(outX[0] + 0.5));
    EXPECT_EQ(n, (int32_t)floor(outY[0] + 0.5));
}

// A chain from the National Grid through a grid reference back to the
// National Grid: the whole-metre batch converts it, the real batch fails
// every point, since a grid reference holds whole metres only.
TEST_F(Batch, AChainThroughAGridReferenceFailsInTheRealBatch)
{
    AttachText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\NatGrid_NatGrid]\n"
               "\"1\"=\"Special,NatGrid_OrdSurv\"\n\"2\"=\"Special,OrdSurv_NatGrid\"\n");
    const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_NATGRID, VOSTREL_NATGRID);
    const int32_t ix[2] = {530000, 325000}, iy[2] = {180000, 673000};
    int32_t ox[2], oy[2], status[2];
    ASSERT_EQ(RecountCoordArray("T", code, 2, ix, iy, ox, oy, status), 2);
    EXPECT_EQ(ox[0], 530000);
    const double x[2] = {530000, 325000.5}, y[2] = {180000, 673000};
    double outX[2] = {1, 2}, outY[2] = {3, 4};
    EXPECT_EQ(RecountCoordArrayReal("T", code, 2, x, y, outX, outY, status), 0);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(outX[0], 1);
    EXPECT_EQ(outY[1], 4);
}

}  // namespace
