// The fast kernels of the built-in steps (core/fastpath.h), one beside each
// numeric step, named in steps.def. Each reads the registers its step reads
// and, when it decides the point, writes what the step writes and returns
// true; otherwise it returns false and the step itself runs.
#ifndef VOSTREL_BUILTIN_FAST_H
#define VOSTREL_BUILTIN_FAST_H

#include "core/types.h"

bool FastKrovakFiLambda(WorkRegisters& reg);
bool FastFiLambdaKrovak(WorkRegisters& reg);
bool FastSevrinkaFiLambda(WorkRegisters& reg);
bool FastFiLambdaSevrinka(WorkRegisters& reg);
bool FastNatGridFiLambda(WorkRegisters& reg);
bool FastFiLambdaNatGrid(WorkRegisters& reg);
bool FastFiLambdaWgs84(WorkRegisters& reg);
bool FastWgs84FiLambda(WorkRegisters& reg);

// The sums the integer-output kernels decide, for their equivalence sweeps:
// false outside the kernel's box.
bool FastFiLambdaKrovakSums(double phi, double lambda, double sums[2]);
bool FastFiLambdaSevrinkaSums(double phi, double lambda, double sums[2]);

#endif  // VOSTREL_BUILTIN_FAST_H
