// The parametric model families: their codes and the prototypes of their
// set-ups, kinds, steps and kernels, one row each in families.def (the family
// table the core reads is expanded from it in families.cpp; the generic
// loader of the family tables is core/models.cpp). Each family's record and
// what its sweeps read are in its own header: models/linear.h, datum.h,
// cone.h, krovak.h.
//
//   family   word       a model is                                  kinds
//   1        "Linear"   affine map of the integer pair              int -> int
//   2        "Helmert"  seven-parameter geocentric similarity       real -> real
//   3        "Delta"    three-parameter geocentric translation      real -> real
//   4        "Cone"     conformal conic, one standard parallel,     forward 1: real -> int
//                       on an ellipsoid                             forward 0: int -> real
//   5        "ConeAlb"  equal-area conic, two standard parallels,   as Cone
//                       on a sphere
//   6        "Krovak"   Krovak oblique conformal conic on an         as Cone
//                       ellipsoid, closed form (models/krovak.cpp)
//   7        "Grid"     datum shift of latitude and longitude by    real -> real
//                       an NTv2 grid file (models/grid.h)
//
// A real pair is latitude (realX) and longitude (realY) in radians, north and
// east positive; an integer pair is grid X and Y in the length unit of the
// model's axes or radius. Every record begins with its 32-byte name; every
// other field is a double except `forward`, an int32, and the derived
// constants of Krovak's closed form, held in long double. The records are held
// after loading: angles in radians, the Helmert scale as a factor, and the
// derived constants (marked "derived") computed once at load.
#ifndef VOSTREL_MODELS_FAMILIES_H
#define VOSTREL_MODELS_FAMILIES_H

#include <stddef.h>
#include <stdint.h>

#include "core/dispatch.h"
#include "core/state.h"
#include "core/types.h"

// The family codes, kFamily<name>, from families.def.
enum : uint16_t {
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Kernels, Release) kFamily##id = code,
#include "models/families.def"
#undef MODEL_FAMILY
};

// A record set up from its stored numbers in store order (no direction
// word: the set-up's default), as the tests and benchmarks build models.
template <class Record, size_t count>
Record MakeModelRecord(const char* (*setUp)(void*, const ModelItems&), const double (&numbers)[count])
{
    static_assert(count <= kMaxModelNumbers, "more numbers than a model value holds");
    Record record{};
    ModelItems items{};
    for (size_t i = 0; i < count; ++i) items.numbers[i] = numbers[i];
    setUp(&record, items);
    return record;
}

// The step operations. Each reads and writes only the registers it is
// handed, returns 1 to
// go on with the chain and 0 when an integer result is not a number or lies
// outside the 32-bit range (the integer registers are then untouched):
//   Linear   LinearModel: int pair -> int pair
//   Helmert  HelmertModel: real pair -> real pair, always 1
//   Delta    DeltaModel: real pair -> real pair, always 1
//   Cone     ConeModel, direction by `forward`
//   ConeAlb  ConeAlbModel, direction by `forward`
//   Krovak   KrovakModel, direction by `forward`
//   Grid     GridModel: real pair -> real pair, 0 outside the grid
// The kinds of each family's steps, the set-up of its records from the
// scanned items (the stored fields in store order, then the derived fields,
// in their order; null, or the reason it refuses the model), and the step,
// defined in the family's own file; its kernels and release are declared in
// the family's header.
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Kernels, Release) \
    const char* SetUp(void* record, const ModelItems& items);                                        \
    uint16_t Kinds(const void* record, int side);                                                    \
    int Run(const void* record, WorkRegisters& reg);
#include "models/families.def"
#undef MODEL_FAMILY

#endif  // VOSTREL_MODELS_FAMILIES_H
