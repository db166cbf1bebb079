// The real-valued batch (RecountCoordArrayReal, grid values unrounded) of
// the shipped configuration against PROJ running each relation's own steps
// with the configuration's own parameters (bench/proj_chains.h: each Helmert
// model as a position-vector helmert, krovak, tmerc, utm zone 33), over
// grids of each context's area. The bounds are those bench/accuracy.cpp
// measures and docs/accuracy.md explains, with a little room: the datum
// chains within a millimetre (the Helmert step's scale on the coordinate
// only, the Ordnance Survey series); UTM zone 33 within 7 mm forward and
// 2 mm inverse in Czechia (the grid's π taken as 3.14159265 makes 6 mm and
// 1.25 mm of that; the classical series itself a few tenths up to 3°, 2.65 mm
// at 3.9° from the central meridian inverse). Slovakia's UTM rows lie up to
// 7.5° from the central meridian of a zone-33 grid, where the series are
// centimetres off, and are left to the accuracy program. Native only, and
// only where PROJ is found.
#include <gtest/gtest.h>

#include <math.h>
#include <proj.h>
#include <string.h>

#include <vector>

#include "bench/proj_chains.h"
#include "core/state.h"
#include "core/types.h"
#include "support/library_fixture.h"
#include "vostrel.h"

namespace {

const double kDegree = 3.14159265358979323846 / 180;

struct Bound {
    const char* context;
    uint32_t from, to;
    double metres;  // the largest difference allowed
    const char* why;
};

const Bound kBounds[] = {
    {"CZ", VOSTREL_FILAMBDA, VOSTREL_KROVAK, 1e-3, "measured 0.09 mm: the Helmert scale on the coordinate only"},
    {"CZ", VOSTREL_KROVAK, VOSTREL_FILAMBDA, 1e-3, "measured 0.09 mm, as forward"},
    {"SK", VOSTREL_FILAMBDA, VOSTREL_KROVAK, 1e-3, "measured 0.00 mm: no scale change"},
    {"SK", VOSTREL_KROVAK, VOSTREL_FILAMBDA, 1e-3, "measured 0.00 mm"},
    {"GB", VOSTREL_FILAMBDA, VOSTREL_NATGRID, 1e-3, "measured 0.34 mm: Helmert form and the OS series"},
    {"GB", VOSTREL_NATGRID, VOSTREL_FILAMBDA, 1e-3, "measured 0.65 mm: as forward, the OS inverse series"},
    {"CZ", VOSTREL_FILAMBDA, VOSTREL_WGS84, 7e-3, "measured 6.08 mm: π as 3.14159265 shortens the latitude"},
    {"CZ", VOSTREL_WGS84, VOSTREL_FILAMBDA, 2e-3, "measured 1.51 mm: π moves the central meridian 1.25 mm"},
    {"CZ", VOSTREL_KROVAK, VOSTREL_WGS84, 7e-3, "measured 6.05 mm: the datum change, then as FiLambda_WGS84"},
    {"CZ", VOSTREL_WGS84, VOSTREL_KROVAK, 2e-3, "measured 1.44 mm: as WGS84_FiLambda, then the datum change"},
};

struct Area {
    const char* context;
    double south, north, west, east;  // degrees
};
const Area kAreas[] = {
    {"CZ", 48.6, 51.0, 12.1, 18.8},
    {"SK", 47.8, 49.5, 17.0, 22.5},
    {"GB", 50.0, 58.6, -5.5, 1.7},
};

const Relation* RelationOf(const char* context, uint32_t from, uint32_t to)
{
    for (uint32_t i = 0; i < g_module.relationCount; ++i)
        if (strcmp(g_module.relations[i].contextName, context) == 0 &&
            g_module.relations[i].recountTyp == VOSTREL_RECOUNT_TYP(from, to))
            return &g_module.relations[i];
    return nullptr;
}

// Metres on the ground between two geographic points (radians), on a sphere
// of the Earth's radius: enough for differences of millimetres.
double GroundDistance(double lat1, double lon1, double lat2, double lon2)
{
    return 6371000 * hypot(lat2 - lat1, (lon2 - lon1) * cos(lat1));
}

class RealAgainstProj : public LibraryTest {};

TEST_F(RealAgainstProj, EachRelationWithinItsBound)
{
    AttachShippedConfiguration();
    for (const Bound& bound : kBounds) {
        SCOPED_TRACE(::testing::Message()
                     << bound.context << " " << bound.from << " -> " << bound.to << ": " << bound.why);
        const Area* area = nullptr;
        for (const Area& a : kAreas)
            if (strcmp(a.context, bound.context) == 0) area = &a;
        ASSERT_NE(area, nullptr);
        const Relation* relation = RelationOf(bound.context, bound.from, bound.to);
        ASSERT_NE(relation, nullptr);
        PJ* chain = ProjChainOperation(*relation);
        ASSERT_NE(chain, nullptr);
        // The inputs: a grid of the area, made into the source system by PROJ
        // running the context's own chain from latitude and longitude.
        PJ* source = nullptr;
        if (bound.from != VOSTREL_FILAMBDA) {
            const Relation* toSource = RelationOf(bound.context, VOSTREL_FILAMBDA, bound.from);
            ASSERT_NE(toSource, nullptr);
            source = ProjChainOperation(*toSource);
            ASSERT_NE(source, nullptr);
        }
        std::vector<double> x, y;
        const int steps = 60;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j) {
                const double lat = (area->south + (area->north - area->south) * i / steps) * kDegree;
                const double lon = (area->west + (area->east - area->west) * j / steps) * kDegree;
                double u = lat, v = lon;
                if (source != nullptr)
                    FromProj(bound.from, proj_trans(source, PJ_FWD, ToProj(VOSTREL_FILAMBDA, lat, lon)), &u, &v);
                x.push_back(u);
                y.push_back(v);
            }
        const size_t n = x.size();
        std::vector<double> outX(n), outY(n);
        std::vector<int32_t> status(n);
        EXPECT_EQ(RecountCoordArrayReal(bound.context, relation->recountTyp, (int32_t)n, x.data(), y.data(),
                                        outX.data(), outY.data(), status.data()),
                  (int32_t)n);
        double largest = 0;
        for (size_t i = 0; i < n; ++i) {
            double u, v;
            FromProj(bound.to, proj_trans(chain, PJ_FWD, ToProj(bound.from, x[i], y[i])), &u, &v);
            const double d = bound.to == VOSTREL_FILAMBDA ? GroundDistance(u, v, outX[i], outY[i])
                                                          : hypot(outX[i] - u, outY[i] - v);
            if (status[i] && d > largest) largest = d;
        }
        EXPECT_LE(largest, bound.metres);
        EXPECT_GT(largest, 0.0) << "the two sides are not the same computation";
        proj_destroy(chain);
        proj_destroy(source);
    }
}

}  // namespace
