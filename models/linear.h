// The Linear family (models/linear.cpp): an affine map of the integer pair,
// its record and the sums its step and fast kernel floor.
#ifndef VOSTREL_MODELS_LINEAR_H
#define VOSTREL_MODELS_LINEAR_H

#include <stdint.h>

#include "models/families.h"

struct LinearModel {
    char name[kModelNameSize];
    double m11;  // coefficient of input X in output X
    double m21;  // coefficient of input X in output Y
    double m12;  // coefficient of input Y in output X
    double m22;  // coefficient of input Y in output Y
    double dx;   // added to output X
    double dy;   // added to output Y
};

// The two values a Linear step takes the floors of (models/linear.cpp), in
// its own arithmetic; and the same in double (models/linear_fast.cpp), false
// outside the kernel's box or where its error bound is not met.
void LinearSums(const LinearModel& m, int32_t x, int32_t y, long double sums[2]);
bool FastLinearSums(const LinearModel& m, int32_t x, int32_t y, double sums[2]);

#endif  // VOSTREL_MODELS_LINEAR_H
