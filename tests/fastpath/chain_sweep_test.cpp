// Every relation of the shipped configuration through RecountCoord's fast
// path against the extended path, over dense jittered points of its
// context's territory: the same success, integers and texts identical, reals
// within the kernels' tolerance. A relation from a grid takes its inputs from
// the context's relation from latitude and longitude to that grid (on the
// extended path), moved by a few units so that every rounding is exercised.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/exports.h"
#include "core/fastpath.h"
#include "core/fpguard.h"
#include "core/lifecycle.h"
#include "core/state.h"
#include "fastpath/sweep.h"
#include "platform/platform.h"
#include "platform/posix/regstore.h"

namespace {

struct Territory {
    const char* context;
    double latLow, latHigh, lonLow, lonHigh;  // degrees, with a border around the country
};

const Territory kTerritories[] = {
    {"CZ", 48.3, 51.3, 11.8, 19.1},
    {"CZHIST", 48.3, 51.3, 11.8, 19.1},
    {"SK", 47.5, 49.8, 16.6, 22.8},
    {"GB", 49.7, 61.0, -8.5, 2.1},
};

const double kDegree = 0.017453292519943295;

struct ChainReport {
    uint64_t points = 0, converted = 0, mismatches = 0;
    double largestRealError = 0;
    std::string firstMismatch;
};

void SweepChain(const Territory& t, Relation relation, const Relation* maker, uint64_t from, uint64_t to, uint64_t n,
                ChainReport* report)
{
    FpGuard guard;
    const uint64_t side = std::max<uint64_t>(1, (uint64_t)sqrt((double)n));
    for (uint64_t i = from; i < to; ++i) {
        const uint64_t r1 = SweepMix(2 * i + 1), r2 = SweepMix(2 * i + 2);
        const double lat = t.latLow +
                           (t.latHigh - t.latLow) * ((double)(i / side % side) + SweepUnit(r1)) / (double)side;
        const double lon = t.lonLow + (t.lonHigh - t.lonLow) * ((double)(i % side) + SweepUnit(r2)) / (double)side;
        CoordValue geographic{}, in{};
        geographic.reals[0] = lat * kDegree;
        geographic.reals[1] = lon * kDegree;
        if (maker == nullptr) {
            in = geographic;
        } else {
            RecountRequest request;
            BuildRecountRequest(&request, t.context, maker->recountTyp, maker->inputKind, &geographic,
                                maker->outputKind, &in);
            if (!RecountCoordCore(&request, false)) continue;
            if (relation.inputKind == kKindIntPair) {
                in.ints[0] += (int32_t)(r1 >> 60) - 8;
                in.ints[1] += (int32_t)(r2 >> 60) - 8;
            }
        }
        CoordValue exact{}, fast{};
        RecountRequest exactRequest, fastRequest;
        BuildRecountRequest(&exactRequest, t.context, relation.recountTyp, relation.inputKind, &in, relation.outputKind,
                            &exact);
        BuildRecountRequest(&fastRequest, t.context, relation.recountTyp, relation.inputKind, &in, relation.outputKind,
                            &fast);
        const int32_t exactResult = RecountCoordCore(&exactRequest, false);
        const int32_t fastResult = RecountCoordCore(&fastRequest, true);
        ++report->points;
        bool same = exactResult == fastResult;
        if (same && exactResult != 0) {
            ++report->converted;
            switch (relation.outputKind) {
            case kKindIntPair: same = memcmp(exact.ints, fast.ints, sizeof exact.ints) == 0; break;
            case kKindText: same = strcmp(exact.text, fast.text) == 0; break;
            default: {
                const double error = std::max(fabs(exact.reals[0] - fast.reals[0]),
                                              fabs(exact.reals[1] - fast.reals[1]));
                report->largestRealError = std::max(report->largestRealError, error);
                same = error <= kFastRealTolerance;
            }
            }
        }
        if (!same && report->mismatches++ == 0) {
            char line[160];
            snprintf(line, sizeof line, "at %.12f %.12f (input %d %d): %d/%d", lat, lon, in.ints[0], in.ints[1],
                     exactResult, fastResult);
            report->firstMismatch = line;
        }
    }
}

class FastpathEquivalence : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_ = RegStoreLoadFile(VOSTREL_CONFIG_FILE);
        ASSERT_NE(store_, nullptr) << VOSTREL_CONFIG_FILE;
        PlatformUseRegStore(store_);
        LibraryEntry(nullptr, 1, nullptr);
    }
    void TearDown() override
    {
        LibraryEntry(nullptr, 0, nullptr);
        PlatformUseRegStore(nullptr);
        RegStoreFree(store_);
    }
    RegStore* store_ = nullptr;
};

TEST_F(FastpathEquivalence, ConfiguredChains)
{
    const uint64_t points = SweepPoints(1000000) / 5;
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<Relation> relations(g_module.relations, g_module.relations + g_module.relationCount);
    int swept = 0;
    for (const Territory& t : kTerritories) {
        for (const Relation& relation : relations) {
            if (strcmp(relation.contextName, t.context) != 0) continue;
            const uint32_t source = RecountSource(relation.recountTyp);
            const Relation* maker = nullptr;
            if (source != kSystemFiLambda) {
                maker = FindRelation(t.context, MakeRecountTyp(kSystemFiLambda, source));
                if (maker == nullptr) continue;
            }
            std::vector<ChainReport> reports(threads);
            std::vector<std::thread> workers;
            for (unsigned k = 0; k < threads; ++k)
                workers.emplace_back(SweepChain, std::cref(t), relation, maker, points * k / threads,
                                     points * (k + 1) / threads, points, &reports[k]);
            for (std::thread& worker : workers) worker.join();
            ChainReport total;
            for (const ChainReport& r : reports) {
                total.points += r.points;
                total.converted += r.converted;
                total.mismatches += r.mismatches;
                total.largestRealError = std::max(total.largestRealError, r.largestRealError);
                if (total.firstMismatch.empty()) total.firstMismatch = r.firstMismatch;
            }
            char name[64];
            snprintf(name, sizeof name, "%s %08x", t.context, relation.recountTyp);
            printf("%s: %llu points, %llu converted, largest real error %.3g rad\n", name,
                   (unsigned long long)total.points, (unsigned long long)total.converted, total.largestRealError);
            EXPECT_EQ(total.mismatches, 0u) << name << ": first " << total.firstMismatch;
            EXPECT_GT(total.converted, 0u) << name;
            ++swept;
        }
    }
    EXPECT_GT(swept, 30);  // every shipped context's relations from latitude and longitude or a grid it reaches
}

// The real-valued batch through the kernels' real forms and their lanes
// against the same batch on the extended path (the steps in real mode, the
// definition), for every relation of pairs of the shipped configuration over
// the same territories: the same success, grid values within
// kRealGridTolerance, angles within kFastRealTolerance. A relation from a grid
// takes the unrounded grid values of the context's relation to that grid
// (through the real batch on the extended path).
TEST_F(FastpathEquivalence, ConfiguredChainsReal)
{
    FpGuard guard;
    const uint32_t mode = g_module.fastPathMode;
    const size_t points = (size_t)std::max<uint64_t>(64, SweepPoints(1000000) / 50);
    const size_t side = std::max<size_t>(1, (size_t)sqrt((double)points));
    std::vector<Relation> relations(g_module.relations, g_module.relations + g_module.relationCount);
    int swept = 0;
    for (const Territory& t : kTerritories) {
        std::vector<double> lat(points), lon(points);
        for (size_t i = 0; i < points; ++i) {
            lat[i] = (t.latLow + (t.latHigh - t.latLow) * ((double)(i / side % side) + SweepUnit(SweepMix(2 * i + 1))) /
                                     (double)side) *
                     kDegree;
            lon[i] = (t.lonLow +
                      (t.lonHigh - t.lonLow) * ((double)(i % side) + SweepUnit(SweepMix(2 * i + 2))) / (double)side) *
                     kDegree;
        }
        for (const Relation& relation : relations) {
            if (strcmp(relation.contextName, t.context) != 0) continue;
            if (relation.inputKind == kKindText || relation.outputKind == kKindText) continue;
            const uint32_t source = RecountSource(relation.recountTyp);
            std::vector<double> x = lat, y = lon;
            std::vector<int32_t> status(points);
            if (source != kSystemFiLambda) {
                g_module.fastPathMode = kFastPathExact;
                const int32_t made = RecountCoordArrayRealCore(t.context, MakeRecountTyp(kSystemFiLambda, source),
                                                               (int32_t)points, lat.data(), lon.data(), x.data(),
                                                               y.data(), status.data(), &guard);
                g_module.fastPathMode = mode;
                if (made == 0) continue;
            }
            std::vector<double> ex(points), ey(points), fx(points), fy(points);
            std::vector<int32_t> exactStatus(points), fastStatus(points);
            g_module.fastPathMode = kFastPathExact;
            RecountCoordArrayRealCore(t.context, relation.recountTyp, (int32_t)points, x.data(), y.data(), ex.data(),
                                      ey.data(), exactStatus.data(), &guard);
            g_module.fastPathMode = kFastPathOn;
            RecountCoordArrayRealCore(t.context, relation.recountTyp, (int32_t)points, x.data(), y.data(), fx.data(),
                                      fy.data(), fastStatus.data(), &guard);
            g_module.fastPathMode = mode;
            const double tolerance = relation.outputKind == kKindIntPair ? kRealGridTolerance : kFastRealTolerance;
            size_t converted = 0, mismatches = 0;
            double largest = 0;
            for (size_t i = 0; i < points; ++i) {
                if (exactStatus[i] != fastStatus[i]) {
                    ++mismatches;
                    continue;
                }
                if (!exactStatus[i]) continue;
                ++converted;
                const double error = std::max(fabs(ex[i] - fx[i]), fabs(ey[i] - fy[i]));
                largest = std::max(largest, error);
                if (!(error <= tolerance)) ++mismatches;
            }
            char name[64];
            snprintf(name, sizeof name, "%s %08x", t.context, relation.recountTyp);
            printf("%s in real mode: %zu points, %zu converted, largest difference %.3g\n", name, points, converted,
                   largest);
            EXPECT_EQ(mismatches, 0u) << name;
            EXPECT_GT(converted, 0u) << name;
            ++swept;
        }
    }
    EXPECT_GT(swept, 30);
}

}  // namespace
