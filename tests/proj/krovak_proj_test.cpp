// The Krovak model family against PROJ's krovak (an independent
// implementation of the same closed form), over dense grids of Czechia and
// Slovakia: the southing and westing before rounding within a millimetre,
// and the inverse of PROJ's values back to the point within 1e-10 rad. Built natively, and only
// where PROJ is found; PROJ is a dependency of this test alone.
#include <gtest/gtest.h>

#include <math.h>
#include <proj.h>

#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"

namespace {

const double kDegree = 3.14159265358979323846 / 180;

// The national parameters of S-JTSK on Bessel 1841, as the shipped
// configuration gives them.
KrovakModel NationalModel()
{
    KrovakModel m = {};
    ModelItems items = {{6377397.155, 6356078.962818, 49.5, 24.8333333333333333, 30.2881397527777778, 78.5, 0.9999, 0,
                         0},
                        "Forward",
                        7,
                        nullptr,
                        0};
    SetUpKrovakModel(&m, items);
    return m;
}

// A grid of the area: latitude and longitude bounds in degrees and the
// number of steps of each.
struct Area {
    const char* name;
    double south, north, west, east;
    int steps;
};

const Area kAreas[] = {
    {"Czechia", 48.5, 51.1, 12.0, 18.9, 200},
    {"Slovakia", 47.7, 49.7, 16.8, 22.6, 200},
};

class KrovakAgainstProj : public ::testing::TestWithParam<Area> {};

TEST_P(KrovakAgainstProj, AgreesWithinAMillimetreBeforeRounding)
{
    const Area& area = GetParam();
    PJ* projection = proj_create(PJ_DEFAULT_CTX, "+proj=krovak +ellps=bessel");
    ASSERT_NE(projection, nullptr);
    const KrovakModel m = NationalModel();
    double worst = 0, worstBack = 0;
    for (int i = 0; i <= area.steps; ++i)
        for (int j = 0; j <= area.steps; ++j) {
            const double lat = (area.south + (area.north - area.south) * i / area.steps) * kDegree;
            const double lon = (area.west + (area.east - area.west) * j / area.steps) * kDegree;
            long double x, y;
            ASSERT_TRUE(ProjectKrovak(m, lat, lon, &x, &y)) << lat << " " << lon;
            // PROJ gives easting = -westing, northing = -southing.
            PJ_COORD p = proj_trans(projection, PJ_FWD, proj_coord(lon, lat, 0, 0));
            const double dx = fabs((double)x + p.xy.y), dy = fabs((double)y + p.xy.x);
            worst = fmax(worst, fmax(dx, dy));
            long double backLat, backLon;
            ASSERT_TRUE(UnprojectKrovak(m, -p.xy.y, -p.xy.x, &backLat, &backLon));
            worstBack = fmax(worstBack, fmax(fabs((double)backLat - lat), fabs((double)backLon - lon)));
        }
    proj_destroy(projection);
    EXPECT_LT(worst, 0.001) << area.name << ": largest difference in metres";
    EXPECT_LT(worstBack, 1e-10) << area.name << ": largest difference of the inverse in radians";
}

INSTANTIATE_TEST_SUITE_P(Krovak, KrovakAgainstProj, ::testing::ValuesIn(kAreas),
                         [](const ::testing::TestParamInfo<Area>& info) { return std::string(info.param.name); });

}  // namespace
