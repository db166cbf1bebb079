// The Grid family against PROJ's hgridshift over the NTv2 grids of Debian's
// proj-data (/usr/share/proj), and over the generated multi-subgrid file of
// the grid tests and its byte-swapped copy: forward and inverse at every
// node, inside cells, just inside each edge of every subgrid and just
// outside the file's extent, where both must fail. Within 1e-11 rad where
// PROJ gives a point; failing exactly where PROJ fails, except where PROJ's
// inverse leaves the grid and keeps its first estimate, which the family
// refuses. Built natively, and only where PROJ is found.
#include <gtest/gtest.h>

#include <math.h>
#include <proj.h>

#include <string>
#include <vector>

#include "models/grid.h"
#include "support/files.h"
#include "support/grid_files.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kTolerance = 1e-11;

struct Point {
    double phi, lambda;
};

// The points to try over one file's subgrids: every node (up to a stride
// that keeps a large grid to some ten thousand), a point inside each cell
// tried, points a hundredth of a cell and 1e-9 cells inside each edge, and
// points a tenth of a cell and one cell outside each edge.
std::vector<Point> PointsOf(const std::vector<GridTestSubgrid>& subgrids)
{
    std::vector<Point> points;
    for (const GridTestSubgrid& g : subgrids) {
        const int stride = (int)fmax(1, sqrt((double)g.columns * g.rows / 10000));
        for (int y = 0; y < g.rows; y += stride)
            for (int x = 0; x < g.columns; x += stride) {
                const double phi = g.south + y * g.resLat, lambda = g.west + x * g.resLon;
                points.push_back({phi, lambda});
                points.push_back({phi + 0.3125 * g.resLat, lambda + 0.71875 * g.resLon});
            }
        for (double inside : {0.01, 1e-9, -0.1, -1.0}) {
            for (int k = 0; k <= 20; ++k) {
                const double phi = g.south + (g.north - g.south) * k / 20, lambda = g.west + (g.east - g.west) * k / 20;
                points.push_back({phi, g.west + inside * g.resLon});
                points.push_back({phi, g.east - inside * g.resLon});
                points.push_back({g.south + inside * g.resLat, lambda});
                points.push_back({g.north - inside * g.resLat, lambda});
            }
        }
    }
    return points;
}

double AngleDifference(double a, double b)
{
    double d = fabs(a - b);
    return fmin(d, fabs(d - 2 * kPi));
}

struct Compared {
    size_t agreed = 0, bothFailed = 0, refusedEdge = 0;
    double worst = 0;
};

// How far a point lies inside the top-level subgrid that holds it (radians;
// negative outside every one).
double DepthInside(const std::vector<GridTestSubgrid>& subgrids, const Point& p)
{
    double depth = -1;
    for (const GridTestSubgrid& g : subgrids)
        if (g.topLevel)
            depth = fmax(depth,
                         fmin(fmin(p.phi - g.south, g.north - p.phi), fmin(p.lambda - g.west, g.east - p.lambda)));
    return depth;
}

void Compare(const std::string& path, bool inverse, Compared* c)
{
    const std::string bytes = ReadWholeFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    GridFile* file = nullptr;
    ASSERT_EQ(ParseGridFile(bytes.data(), bytes.size(), &file), nullptr) << path;
    const std::string definition = "+proj=hgridshift +grids=" + path;
    PJ* shift = proj_create(PJ_DEFAULT_CTX, definition.c_str());
    ASSERT_NE(shift, nullptr) << path;
    const std::vector<GridTestSubgrid> subgrids = ReadGridTestSubgrids(bytes);
    for (const Point& p : PointsOf(subgrids)) {
        double phi = NAN, lambda = NAN;
        const bool ours = inverse ? GridInverse(*file, p.phi, p.lambda, &phi, &lambda)
                                  : GridForward(*file, p.phi, p.lambda, &phi, &lambda);
        proj_errno_reset(shift);
        const PJ_COORD theirs = proj_trans(shift, inverse ? PJ_INV : PJ_FWD, proj_coord(p.lambda, p.phi, 0, 0));
        const bool projGives = isfinite(theirs.lp.lam) && isfinite(theirs.lp.phi);
        if (!ours && !projGives) {
            ++c->bothFailed;
            continue;
        }
        if (!ours && inverse && projGives) {
            // PROJ keeps its first estimate where an iterate leaves the
            // grid; the family fails there: only within a shift (some
            // arcseconds) of the grid's edge.
            EXPECT_LT(DepthInside(subgrids, p), 1e-4) << path << " inverse refused at " << p.phi << " " << p.lambda;
            ++c->refusedEdge;
            continue;
        }
        ASSERT_TRUE(ours && projGives) << path << (inverse ? " inverse" : " forward") << " at " << p.phi << " "
                                       << p.lambda << ": ours " << ours << ", PROJ " << projGives;
        const double d = fmax(fabs(phi - theirs.lp.phi), AngleDifference(lambda, theirs.lp.lam));
        c->worst = fmax(c->worst, d);
        EXPECT_LT(d, kTolerance) << path << (inverse ? " inverse" : " forward") << " at " << p.phi << " " << p.lambda;
        ++c->agreed;
    }
    proj_destroy(shift);
    FreeGridFile(file);
}

class GridAgainstProj : public ::testing::TestWithParam<std::string> {};

TEST_P(GridAgainstProj, ForwardAndInverseAgree)
{
    const std::string path = GridTestFilePath(GetParam());
    for (bool inverse : {false, true}) {
        Compared c;
        Compare(path, inverse, &c);
        EXPECT_GT(c.agreed, 100u) << path;
        EXPECT_GT(c.bothFailed, 10u) << path << ": the points outside must fail on both sides";
        printf("%s %s: %zu agree (largest difference %.3g rad), %zu fail on both sides, %zu refused near an edge\n",
               GetParam().c_str(), inverse ? "inverse" : "forward", c.agreed, c.worst, c.bothFailed, c.refusedEdge);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, GridAgainstProj,
                         ::testing::Values("BETA2007.gsb", "ntf_r93.gsb", "nzgd2kgrid0005.gsb", "CHENYX06.gsb",
                                           "CHENYX06_etrs.gsb", "generated:nested.gsb", "generated:nested_be.gsb"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char ch : info.param)
                                 if (isalnum((unsigned char)ch)) name += ch;
                             return name;
                         });

}  // namespace
