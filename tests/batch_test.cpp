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
    for (uint32_t r = 0; r < g_module.relationCount; ++r) {
        const Relation relation = g_module.relations[r];
        if (relation.inputKind == kKindText || relation.outputKind == kKindText) continue;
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
    struct Case {
        const char* id;
        const char* context;
        uint32_t code;
    } none[] = {
        {"text output (grid reference)", "GB", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_ORDSURV)},
        {"text input (grid reference)", "GB", VOSTREL_RECOUNT_TYP(VOSTREL_ORDSURV, VOSTREL_FILAMBDA)},
        {"no such context", "XX", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID)},
        {"context name longer than 8 characters", "GBGBGBGBG", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_NATGRID)},
        {"partial code", "GB", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, 0)},
    };
    for (const Case& c : none) {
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
    EXPECT_EQ(RecountCoordArray("GB", code, -1, inX, inY, outX, outY, status), 0);
    EXPECT_EQ(RecountCoordArray("GB", code, 0, inX, inY, outX, outY, status), 0);
    EXPECT_EQ(RecountCoordArray(nullptr, code, 2, inX, inY, outX, outY, status), 0);
    EXPECT_EQ(RecountCoordArray("GB", code, 2, nullptr, inY, outX, outY, status), 0);
    EXPECT_EQ(RecountCoordArray("GB", code, 2, inX, nullptr, outX, outY, status), 0);
    EXPECT_EQ(RecountCoordArray("GB", code, 2, inX, inY, nullptr, outY, status), 0);
    EXPECT_EQ(RecountCoordArray("GB", code, 2, inX, inY, outX, nullptr, status), 0);
    EXPECT_EQ(RecountCoordArray("GB", code, 2, inX, inY, outX, outY, nullptr), 0);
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

}  // namespace
