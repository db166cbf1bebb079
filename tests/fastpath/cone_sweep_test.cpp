// The fast kernels of the Cone, ConeAlb and Krovak families against their
// steps, over the boxes the kernels serve (models/cone_fast.cpp,
// models/krovak_fast.cpp): the test models of models_steps.reg and of the
// benchmarks, Cone models at the ends of the verified range of standard
// parallels, and S-JTSK as the shipped configuration gives it, also with a
// false origin.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "fastpath/sweep.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"

namespace {

const double kDegree = 0.017453292519943295;

// Fills the numbers in the order the set-up function reads them and leaves the rest zero. The list
// must fit the array, as nothing checks its length. The word selects the direction; it points to a
// string literal, so it stays valid after the return.
ModelItems Items(std::initializer_list<double> numbers, bool forward)
{
    ModelItems items = {};
    int i = 0;
    for (double number : numbers) items.numbers[i++] = number;
    items.word = forward ? "Forward" : "Inverse";
    items.wordLength = strlen(items.word);
    return items;
}

// Angles are passed in degrees. The set-up model holds them in radians, which is why the boxes
// below add multiples of kDegree to its fields.
ConeModel Cone(double a, double b, double lat0, double lon0, bool forward)
{
    ConeModel m = {};
    SetUpConeModel(&m, Items({a, b, lat0, lon0}, forward));
    return m;
}

// Takes one radius instead of two axes, then the two standard parallels and the central meridian
// in degrees. The parallels may come in either order; the box macros sort them with fmin and fmax.
ConeAlbModel ConeAlb(double radius, double lat1, double lat2, double lon0, bool forward)
{
    ConeAlbModel m = {};
    SetUpConeAlbModel(&m, Items({radius, lat1, lat2, lon0}, forward));
    return m;
}

// Only the false origin and the direction vary. A model on another ellipsoid has to call
// SetUpKrovakModel itself, as the last test does.
KrovakModel Krovak(double fe, double fn, bool forward)
{
    KrovakModel m = {};
    SetUpKrovakModel(&m, Items({6377397.155, 6356078.962818, 49.5, 24.8333333333333333, 30.2881397527777778, 78.5,
                                0.9999, fe, fn},
                               forward));
    return m;
}

// The same axes as the literals in Krovak(), shared by the Cone models of this file.
const double kBesselA = 6377397.155, kBesselB = 6356078.962818;

// Each model with its step and its kernel's forms.
#define MODEL_ROW(Id, Record, make, run, kernels) \
    const Record k##Id = make;                    \
    auto* const Step##Id = run;                   \
    const KernelForms* const Kernels##Id = &kernels;

// Adapts a family's sums function to the one signature the sweep table takes by binding it to the
// model k##Id. The MODEL_ROW of the same Id must therefore come earlier.
#define SUMS_ROW(Id, stepSums)                                      \
    bool StepSums##Id(const WorkRegisters& in, long double sums[2]) \
    {                                                               \
        stepSums(&k##Id, in.realX, in.realY, sums);                 \
        return true;                                                \
    }

MODEL_ROW(LamF, ConeModel, Cone(kBesselA, kBesselB, 49.5, 15, true), RunConeStep, kConeKernels)
MODEL_ROW(LamI, ConeModel, Cone(kBesselA, kBesselB, 49.5, 15, false), RunConeStep, kConeKernels)
MODEL_ROW(SouthF, ConeModel, Cone(kBesselA, kBesselB, -49.5, 15, true), RunConeStep, kConeKernels)
MODEL_ROW(Low30F, ConeModel, Cone(6378137, 6356752.314245, 30, -100, true), RunConeStep, kConeKernels)
MODEL_ROW(Low30I, ConeModel, Cone(6378137, 6356752.314245, 30, -100, false), RunConeStep, kConeKernels)
MODEL_ROW(High75F, ConeModel, Cone(6378137, 6356752.314245, 75, 40, true), RunConeStep, kConeKernels)
MODEL_ROW(High75I, ConeModel, Cone(6378137, 6356752.314245, 75, 40, false), RunConeStep, kConeKernels)
MODEL_ROW(AlbF, ConeAlbModel, ConeAlb(1e7, 29.5, 45.5, -96, true), RunConeAlbStep, kConeAlbKernels)
MODEL_ROW(AlbI, ConeAlbModel, ConeAlb(1e7, 29.5, 45.5, -96, false), RunConeAlbStep, kConeAlbKernels)
MODEL_ROW(AlbSouthF, ConeAlbModel, ConeAlb(6371000, -29.5, -45.5, 20, true), RunConeAlbStep, kConeAlbKernels)
MODEL_ROW(BenchAlbF, ConeAlbModel, ConeAlb(6380000, 49, 51, 15, true), RunConeAlbStep, kConeAlbKernels)
MODEL_ROW(BenchAlbI, ConeAlbModel, ConeAlb(6380000, 49, 51, 15, false), RunConeAlbStep, kConeAlbKernels)
MODEL_ROW(KrovakF, KrovakModel, Krovak(0, 0, true), RunKrovakStep, kKrovakKernels)
MODEL_ROW(KrovakI, KrovakModel, Krovak(0, 0, false), RunKrovakStep, kKrovakKernels)
MODEL_ROW(ShiftedF, KrovakModel, Krovak(-5000000, -1000000, true), RunKrovakStep, kKrovakKernels)
MODEL_ROW(ShiftedI, KrovakModel, Krovak(-5000000, -1000000, false), RunKrovakStep, kKrovakKernels)

SUMS_ROW(LamF, ConeSums)
SUMS_ROW(SouthF, ConeSums)
SUMS_ROW(Low30F, ConeSums)
SUMS_ROW(High75F, ConeSums)
SUMS_ROW(AlbF, ConeAlbSums)
SUMS_ROW(AlbSouthF, ConeAlbSums)
SUMS_ROW(BenchAlbF, ConeAlbSums)

void KrovakSums(const KrovakModel* m, double phi, double lambda, long double sums[2])
{
    // Starting from NAN means that an output the projection does not set shows up as not a number
    // instead of passing for a coordinate.
    long double x = NAN, y = NAN;
    ProjectKrovak(*m, phi, lambda, &x, &y);
    // The half puts the rounding boundary on whole numbers: a coordinate of 12.5 gives 13.0, so a
    // sum close to a whole number marks a point where the rounding is delicate.
    sums[0] = x + 0.5L;
    sums[1] = y + 0.5L;
}
// Only forward models have sums, since only they end in rounded integers; the INVERSE rows pass a
// null pointer in that place.
SUMS_ROW(KrovakF, KrovakSums)
SUMS_ROW(ShiftedF, KrovakSums)

// The boxes as the kernels test them.
#define CONE_FORWARD_BOX(m)                                                                        \
    {                                                                                              \
        m.lat0 - 10 * kDegree, m.lat0 + 10 * kDegree, m.lon0 - 10 * kDegree, m.lon0 + 10 * kDegree \
    }
#define CONE_INVERSE_BOX(m)                                                          \
    {                                                                                \
        -floor(0.18 * m.a), floor(0.18 * m.a), -floor(0.18 * m.a), floor(0.18 * m.a) \
    }
#define ALB_FORWARD_BOX(m)                                                                               \
    {                                                                                                    \
        fmin(m.lat1, m.lat2) - 10 * kDegree, fmax(m.lat1, m.lat2) + 10 * kDegree, m.lon0 - 15 * kDegree, \
            m.lon0 + 15 * kDegree                                                                        \
    }
#define ALB_INVERSE_BOX(m)                                                                           \
    {                                                                                                \
        -floor(0.3 * m.radius), floor(0.3 * m.radius), -floor(0.3 * m.radius), floor(0.3 * m.radius) \
    }
#define KROVAK_FORWARD_BOX                                     \
    {                                                          \
        47 * kDegree, 52 * kDegree, 11 * kDegree, 24 * kDegree \
    }
#define KROVAK_INVERSE_BOX(fe, fn)                              \
    {                                                           \
        fn + 750000.0, fn + 1500000.0, fe + 0.0, fe + 1100000.0 \
    }

#define FORWARD(Id, box)                                                                   \
    {                                                                                      \
#Id, kKindRealPair, kKindIntPair, box, Step##Id, StepSums##Id, Kernels##Id, &k##Id \
    }
#define INVERSE(Id, box)                                                              \
    {                                                                                 \
#Id, kKindIntPair, kKindRealPair, box, Step##Id, nullptr, Kernels##Id, &k##Id \
    }

const SweepKernel kRows[] = {
    FORWARD(LamF, CONE_FORWARD_BOX(kLamF)),
    INVERSE(LamI, CONE_INVERSE_BOX(kLamI)),
    FORWARD(SouthF, CONE_FORWARD_BOX(kSouthF)),
    FORWARD(Low30F, CONE_FORWARD_BOX(kLow30F)),
    INVERSE(Low30I, CONE_INVERSE_BOX(kLow30I)),
    FORWARD(High75F, CONE_FORWARD_BOX(kHigh75F)),
    INVERSE(High75I, CONE_INVERSE_BOX(kHigh75I)),
    FORWARD(AlbF, ALB_FORWARD_BOX(kAlbF)),
    INVERSE(AlbI, ALB_INVERSE_BOX(kAlbI)),
    FORWARD(AlbSouthF, ALB_FORWARD_BOX(kAlbSouthF)),
    FORWARD(BenchAlbF, ALB_FORWARD_BOX(kBenchAlbF)),
    INVERSE(BenchAlbI, ALB_INVERSE_BOX(kBenchAlbI)),
    FORWARD(KrovakF, KROVAK_FORWARD_BOX),
    INVERSE(KrovakI, KROVAK_INVERSE_BOX(0, 0)),
    FORWARD(ShiftedF, KROVAK_FORWARD_BOX),
    INVERSE(ShiftedI, KROVAK_INVERSE_BOX(-5000000, -1000000)),
};

}  // namespace

// Each row is swept over its own box, which for most rows is worked out from the model. LamI
// reaches floor(0.18 * 6377397.155) = 1147931 units either way from the origin, and AlbI 3000000.
// ShiftedI moves with its false origin: -250000 to 500000 in the first coordinate and -5000000 to
// -3900000 in the second.
TEST(FastpathEquivalenceKernels, Cone)
{
    for (const SweepKernel& k : kRows) RunSweep(k, SweepPoints(1000000));
}

// Models outside the verified ranges are never decided.
TEST(FastpathEquivalenceKernels, ConeUnverifiedModels)
{
    // The Bessel axes in millimetres, a thousand times those of kLamF. The shape is the same, so
    // only the size of the coordinates sets this model apart.
    const ConeModel lamMm = Cone(6377397155, 6356078962.818, 49.5, 15, true);
    // Only the inverse is declined for a southern parallel; the forward model at -49.5 is served
    // and is swept above as SouthF.
    const ConeModel south = Cone(kBesselA, kBesselB, -49.5, 15, false);
    // A parallel this close to the equator makes the cone almost a cylinder, with its apex
    // extremely far away.
    const ConeModel equator = Cone(kBesselA, kBesselB, 1e-8, 15, false);
    // Parallels at equal distances on both sides of the equator: the sines cancel, so the cone
    // constant is zero and the formulas that divide by it break down.
    const ConeAlbModel degenerate = ConeAlb(6371000, -30, 30, 0, true);
    KrovakModel other = Krovak(0, 0, true);
    // Sets the same record up again with the WGS84 axes and leaves every other number as it was,
    // so the ellipsoid is the only difference from the served model.
    SetUpKrovakModel(&other, Items({6378137, 6356752.314245, 49.5, 24.8333333333333333, 30.2881397527777778, 78.5,
                                    0.9999, 0, 0},
                                   true));
    // The point is the centre of the forward box of lamMm, so it is the model and not the input
    // that gets declined.
    WorkRegisters reg = {};
    reg.realX = 49.5 * kDegree;
    reg.realY = 15 * kDegree;
    EXPECT_FALSE(kConeKernels.fast(&lamMm, reg));
    EXPECT_FALSE(kConeAlbKernels.fast(&degenerate, reg));
    // Latitude 49.5 and longitude 20 lie within the Krovak forward box of 47 to 52 by 11 to 24
    // degrees, so the refusal comes from the ellipsoid.
    reg.realY = 20 * kDegree;
    EXPECT_FALSE(kKrovakKernels.fast(&other, reg));
    // Inverse kernels take the integer pair. These values are far inside the limit of 1147931 that
    // both models have, so again the model itself is the reason for the refusal.
    reg.intX = 1000;
    reg.intY = -1000;
    EXPECT_FALSE(kConeKernels.fast(&south, reg));
    EXPECT_FALSE(kConeKernels.fast(&equator, reg));
}
