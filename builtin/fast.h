// The fast kernels of the built-in steps (core/fastpath.h), one beside each
// numeric step, named in steps.def. Each reads the registers its step reads
// and, when it decides the point, writes what the step writes and returns
// true; otherwise it returns false and the step itself runs.
#ifndef VOSTREL_BUILTIN_FAST_H
#define VOSTREL_BUILTIN_FAST_H

#include "core/fastpath.h"
#include "core/types.h"

bool FastKrovakFiLambda(const void* record, WorkRegisters& reg);
bool FastFiLambdaKrovak(const void* record, WorkRegisters& reg);
bool FastSevrinkaFiLambda(const void* record, WorkRegisters& reg);
bool FastFiLambdaSevrinka(const void* record, WorkRegisters& reg);
bool FastNatGridFiLambda(const void* record, WorkRegisters& reg);
bool FastFiLambdaNatGrid(const void* record, WorkRegisters& reg);
bool FastFiLambdaWgs84(const void* record, WorkRegisters& reg);
bool FastWgs84FiLambda(const void* record, WorkRegisters& reg);

// The lane kernels of the same steps (core/fastpath.h).
void LanesKrovakFiLambda(const void* record, LaneRegisters& lanes);
void LanesFiLambdaKrovak(const void* record, LaneRegisters& lanes);
void LanesSevrinkaFiLambda(const void* record, LaneRegisters& lanes);
void LanesFiLambdaSevrinka(const void* record, LaneRegisters& lanes);
void LanesNatGridFiLambda(const void* record, LaneRegisters& lanes);
void LanesFiLambdaNatGrid(const void* record, LaneRegisters& lanes);
void LanesFiLambdaWgs84(const void* record, LaneRegisters& lanes);
void LanesWgs84FiLambda(const void* record, LaneRegisters& lanes);

// The sums the forward kernels decide (the step's value + 0.5 of each
// output), for the equivalence sweeps; false outside the kernel's box.
bool FastFiLambdaNatGridSums(const WorkRegisters& reg, double sums[2]);
bool FastFiLambdaWgs84Sums(const WorkRegisters& reg, double sums[2]);
bool FastFiLambdaKrovakSums(const WorkRegisters& reg, double sums[2]);
bool FastFiLambdaSevrinkaSums(const WorkRegisters& reg, double sums[2]);

#endif  // VOSTREL_BUILTIN_FAST_H
