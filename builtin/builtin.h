// The built-in steps. Each reads the working registers of its input kind and
// writes those of its output kind (see steps.def); it returns nonzero for
// success and 0 for failure, leaving its output registers untouched when it
// fails. The table of them, kSpecialSteps, is declared by the core
// (core/dispatch.h) and defined in steps.cpp.
#ifndef VOSTREL_BUILTIN_BUILTIN_H
#define VOSTREL_BUILTIN_BUILTIN_H

#include <stdint.h>

#include "core/extended.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"

#define SPECIAL_STEP(index, name, in, out, fn, kernels) int fn(WorkRegisters& reg);
#include "builtin/steps.def"
#undef SPECIAL_STEP

// A built-in step's operation as the core calls every step's (core/dispatch.h):
// with a record, which a built-in step has none of.
template <int (*Run)(WorkRegisters&)>
int RunBuiltin(const void*, WorkRegisters& reg)
{
    return Run(reg);
}

// The values whose floors the forward Krovak and host grid steps take, as
// they form them (their fast kernels' equivalence sweeps compare with them).
void FiLambdaKrovakSums(const WorkRegisters& reg, Extended sums[2]);
void FiLambdaSevrinkaSums(const WorkRegisters& reg, Extended sums[2]);

// Shared by the National Grid steps (and their tests): the meridian arc from
// the true origin's latitude to a latitude, in metres on the grid scale; and
// the footpoint latitude of a northing, with the number of passes it took.
Extended MeridianArc(double phi);
double FindFootpointLatitude(Extended northing, int* passes);
// The sums whose floors "FiLambda_NatGrid" takes: E + 0.5 and N + 0.5.
void FiLambdaNatGridSums(const WorkRegisters& reg, Extended sums[2]);

// The transverse Mercator routines of the WGS84 steps (zone 33): forward
// from degrees to metres, inverse from metres to radians.
void UtmForward(double latDeg, double lonDeg, double* easting, double* northing);
void UtmInverse(double north, double east, double* phi, double* lambda);
// The sums whose floors "FiLambda_WGS84" takes: easting + 0.5 and
// northing + 0.5 (intY is the negated floor of the second).
void FiLambdaWgs84Sums(const WorkRegisters& reg, double sums[2]);

#endif  // VOSTREL_BUILTIN_BUILTIN_H
