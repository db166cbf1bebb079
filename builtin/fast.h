// The fast kernels of the built-in steps (core/fastpath.h), one beside each
// numeric step, named in steps.def. Each reads the registers its step reads
// and, when it decides the point, writes what the step writes and returns
// true; otherwise it returns false and the step itself runs.
#ifndef VOSTREL_BUILTIN_FAST_H
#define VOSTREL_BUILTIN_FAST_H

#include "core/fastpath.h"
#include "core/types.h"

bool FastKrovakFiLambda(WorkRegisters& reg);
bool FastFiLambdaKrovak(WorkRegisters& reg);
bool FastSevrinkaFiLambda(WorkRegisters& reg);
bool FastFiLambdaSevrinka(WorkRegisters& reg);
bool FastNatGridFiLambda(WorkRegisters& reg);
bool FastFiLambdaNatGrid(WorkRegisters& reg);
bool FastFiLambdaWgs84(WorkRegisters& reg);
bool FastWgs84FiLambda(WorkRegisters& reg);

// The lane kernels of the same steps (core/fastpath.h).
void LanesKrovakFiLambda(LaneRegisters& lanes);
void LanesFiLambdaKrovak(LaneRegisters& lanes);
void LanesSevrinkaFiLambda(LaneRegisters& lanes);
void LanesFiLambdaSevrinka(LaneRegisters& lanes);
void LanesNatGridFiLambda(LaneRegisters& lanes);
void LanesFiLambdaNatGrid(LaneRegisters& lanes);
void LanesFiLambdaWgs84(LaneRegisters& lanes);
void LanesWgs84FiLambda(LaneRegisters& lanes);

// The sums the forward kernels decide (the step's value + 0.5 of each
// output), for the equivalence sweeps; false outside the kernel's box.
bool FastFiLambdaNatGridSums(const WorkRegisters& reg, double sums[2]);
bool FastFiLambdaWgs84Sums(const WorkRegisters& reg, double sums[2]);
bool FastFiLambdaKrovakSums(const WorkRegisters& reg, double sums[2]);
bool FastFiLambdaSevrinkaSums(const WorkRegisters& reg, double sums[2]);

#endif  // VOSTREL_BUILTIN_FAST_H
