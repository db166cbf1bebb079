// The relation chains of the attached configuration as PROJ operations
// running the same steps with the same parameters, for the accuracy program
// and the tests against PROJ: each Helmert model as PROJ's position-vector
// helmert between its two ellipsoids, each Krovak model as krovak, the
// built-in Krovak steps as krovak too (the closed form that their historical
// series approximates), the National Grid steps as tmerc with the grid's
// parameters and the WGS84 steps as utm zone 33. Geographic values are
// PROJ's (longitude, latitude) in radians, grid values the library's axes.
#ifndef VOSTREL_BENCH_PROJ_CHAINS_H
#define VOSTREL_BENCH_PROJ_CHAINS_H

#include <proj.h>
#include <stdio.h>

#include <string>

#include "core/state.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/grid.h"
#include "models/krovak.h"
#include "models/linear.h"

// The National Grid's transverse Mercator and the zone-33 UTM grid as PROJ
// defines them, the built-in steps' projections.
inline constexpr char kNationalGrid[] =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563.396 +b=6356256.909";
inline constexpr char kZone33[] = "+proj=utm +zone=33 +ellps=WGS84";
// PROJ's krovak gives (−westing, −southing); the library's pair is
// (southing, westing). The UTM pair's second value is the negated northing.
inline constexpr char kKrovakAxes[] = " +step +proj=axisswap +order=-2,-1";
inline constexpr char kUtmAxes[] = " +step +proj=axisswap +order=1,-2";

inline std::string ProjNumber(double v)
{
    char b[40];
    snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// One step of a chain as PROJ pipeline steps, geographic values as PROJ's
// (longitude, latitude) in radians and grid values in the library's axes:
// a Helmert model as PROJ's position-vector helmert between its two
// ellipsoids (its own parameters, scale in ppm and rotations in
// arcseconds), a Krovak model as krovak with its parameters, the built-in
// Krovak steps as krovak too (the closed form the historical series
// approximates), the National Grid steps as tmerc and the WGS84 steps as utm
// zone 33. Empty for a step PROJ has no counterpart of (the host grid, grid
// references, the other families).
inline std::string ProjStepPipeline(uint32_t step)
{
    const uint32_t family = StepFamily(step), index = StepIndex(step);
    if (family == kFamilySpecial) {
        switch (index) {
        case 1: return std::string(kKrovakAxes) + " +step +inv +proj=krovak +ellps=bessel";
        case 2: return std::string(" +step +proj=krovak +ellps=bessel") + kKrovakAxes;
        case 5: return std::string(" +step +inv ") + kNationalGrid;
        case 6: return std::string(" +step ") + kNationalGrid;
        case 9: return std::string(" +step ") + kZone33 + kUtmAxes;
        case 10: return std::string(kUtmAxes) + " +step +inv " + kZone33;
        default: return "";
        }
    }
    if (family == kFamilyHelmert) {
        const HelmertModel* m = (const HelmertModel*)ModelRecord(family, index);
        return " +step +proj=cart +a=" + ProjNumber(m->srcA) + " +b=" + ProjNumber(m->srcB) +
               " +step +proj=helmert +x=" + ProjNumber(m->tx) + " +y=" + ProjNumber(m->ty) +
               " +z=" + ProjNumber(m->tz) + " +s=" + ProjNumber((m->scale - 1) * 1e6) +
               " +rx=" + ProjNumber(m->rx / 4.84813681109536e-6) + " +ry=" + ProjNumber(m->ry / 4.84813681109536e-6) +
               " +rz=" + ProjNumber(m->rz / 4.84813681109536e-6) +
               " +convention=position_vector +step +inv +proj=cart +a=" + ProjNumber(m->dstA) +
               " +b=" + ProjNumber(m->dstB);
    }
    if (family == kFamilyKrovak) {
        const KrovakModel* m = (const KrovakModel*)ModelRecord(family, index);
        // PROJ's krovak fixes the pseudo standard parallel at 78.5° and has
        // no false origin in the library's axes.
        if (m->latP != 78.5 || m->fe != 0 || m->fn != 0) return "";
        const std::string krovak = " +step " + std::string(m->forward ? "" : "+inv ") +
                                   "+proj=krovak +a=" + ProjNumber(m->a) + " +b=" + ProjNumber(m->b) +
                                   " +lat_0=" + ProjNumber(m->latC) + " +lon_0=" + ProjNumber(m->lonO) +
                                   " +alpha=" + ProjNumber(m->alphaC) + " +k=" + ProjNumber(m->kP);
        return m->forward ? krovak + kKrovakAxes : kKrovakAxes + krovak;
    }
    return "";
}

// A relation's chain as one PROJ operation, or null.
inline PJ* ProjChainOperation(const Relation& r)
{
    std::string pipeline = "+proj=pipeline";
    for (uint32_t i = 0; i < r.stepCount; ++i) {
        const std::string step = ProjStepPipeline(r.steps[i]);
        if (step.empty()) return nullptr;
        pipeline += step;
    }
    return proj_create(PJ_DEFAULT_CTX, pipeline.c_str());
}

// The systems PROJ has a counterpart of, with whether they are geographic.
inline bool ProjHasSystem(uint32_t system)
{
    return system == kSystemFiLambda || system == kSystemKrovak || system == kSystemNatGrid || system == kSystemWgs84;
}

// A library pair as PROJ's coordinate and back.
inline PJ_COORD ToProj(uint32_t system, double x, double y)
{
    return system == kSystemFiLambda ? proj_coord(y, x, 0, 0) : proj_coord(x, y, 0, 0);
}
inline void FromProj(uint32_t system, const PJ_COORD& c, double* x, double* y)
{
    if (system == kSystemFiLambda)
        *x = c.lp.phi, *y = c.lp.lam;
    else
        *x = c.xy.x, *y = c.xy.y;
}

#endif  // VOSTREL_BENCH_PROJ_CHAINS_H
