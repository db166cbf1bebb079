// The box-kernel template: a fast kernel described once, by its box and its
// formulas over the lane type, and every form of it made from that
// description: the scalar kernel, the lane kernel (SSE2 and AVX2), the same
// two for grid values held unrounded (the real forms), and the sums the
// equivalence sweeps compare (tests/fastpath/).
//
// A description K is a struct with
//   typedef ... Record;       the model record it reads (NoRecord for a built-in step)
//   kInput, kOutput           the value kinds it reads and writes (kKindIntPair or kKindRealPair)
//   kNegateY                  for a grid output: Y is stored negated (its floor, then the sign)
//   static bool Serves(const Record&)
//                             false for a record the kernel was not measured for: it declines every point
//   template <class V> static FastBits<V> Box(const Record&, V x, V y)
//                             the box of inputs over which its error was measured
//   template <class V> static FastBits<V> Formulas(const Record&, FastBits<V> inBox, V x, V y, V* outX, V* outY)
//                             the outputs of the inputs in the box (a grid output as its sum, the value
//                             + 1/2 whose floor the step takes), and the lanes it could compute
// Grid inputs arrive as doubles (whole numbers, or the real registers in the
// real forms); a lane outside the box may be computed and is not decided.
//
// What the forms do with the outputs:
//   whole forms   a grid output is decided by FastDecideFloor (declining
//                 within kFastMargin of a rounding boundary) and stored as
//                 integers; a real output is stored as computed.
//   real forms    grid inputs are read from the real registers and grid
//                 outputs written there unrounded (the sum less 1/2): there is
//                 no boundary to decline at, so inside its box the kernel
//                 decides every point.
// Inside its box a kernel's outputs are finite (the sweeps check it); the
// engine fails whatever real result is no place or no finite grid pair, on
// every path, so the forms test no output for it.
// The scalar form is the double instantiation of the same formulas, so that
// every lane gives the scalar kernel's decision and bits.
#ifndef VOSTREL_CORE_BOXKERNEL_H
#define VOSTREL_CORE_BOXKERNEL_H

#include <math.h>
#include <stdint.h>

#include "core/dispatch.h"
#include "core/fastpath.h"
#include "core/lanes.h"
#include "core/types.h"

// The record of a built-in step's description: it has none.
struct NoRecord {};

// The first members of a description: its record, kinds and the sign of its
// Y, and a Serves that serves every record (a description may hide it).
template <class R, uint16_t input, uint16_t output, bool negateY = false>
struct KernelShape {
    typedef R Record;
    static constexpr uint16_t kInput = input, kOutput = output;
    static constexpr bool kNegateY = negateY;
    static bool Serves(const Record&) { return true; }
};
// A kernel from latitude and longitude to a grid pair, and back.
template <class R, bool negateY = false>
using ToGridKernel = KernelShape<R, kKindRealPair, kKindIntPair, negateY>;
template <class R>
using FromGridKernel = KernelShape<R, kKindIntPair, kKindRealPair>;

template <class K>
struct BoxKernel {
    typedef typename K::Record Record;
    static constexpr bool kGridInput = K::kInput == kKindIntPair;
    static constexpr bool kGridOutput = K::kOutput == kKindIntPair;

    static VOSTREL_FAST_INLINE const Record& RecordOf(const void* record)
    {
        if constexpr (__is_same(Record, NoRecord)) {
            static constexpr NoRecord none{};
            return none;
        } else {
            return *(const Record*)record;
        }
    }

    // One point. `real`: the real form.
    template <bool real>
    static VOSTREL_FAST_INLINE bool Point(const void* record, WorkRegisters& reg)
    {
        const Record& m = RecordOf(record);
        if (!K::Serves(m)) return false;
        const double x = kGridInput && !real ? (double)reg.intX : reg.realX;
        const double y = kGridInput && !real ? (double)reg.intY : reg.realY;
        const uint64_t inBox = K::template Box<double>(m, x, y);
        if (!inBox) return false;
        double outX, outY;
        if (!K::template Formulas<double>(m, inBox, x, y, &outX, &outY)) return false;
        if constexpr (kGridOutput && !real) {
            int32_t ix, iy;
            if (!FastDecideFloor(outX, &ix) || !FastDecideFloor(outY, &iy)) return false;
            reg.intX = ix;
            reg.intY = K::kNegateY ? -iy : iy;  // iy lies inside the 32-bit range both ways
        } else {
            if constexpr (kGridOutput) {
                outX = outX - 0.5;
                outY = K::kNegateY ? 0.5 - outY : outY - 0.5;
            }
            reg.realX = outX;
            reg.realY = outY;
        }
        return true;
    }

    // The lanes `first` on of one lane type.
    template <bool real, class V>
    static VOSTREL_FAST_INLINE void Block(const Record& m, LaneRegisters& lanes, int first)
    {
        V x, y;
        if constexpr (kGridInput && !real) {
            x = LaneLoadInts<V>(lanes.intX, first);
            y = LaneLoadInts<V>(lanes.intY, first);
        } else {
            x = LaneLoadReals<V>(lanes.realX, first);
            y = LaneLoadReals<V>(lanes.realY, first);
        }
        const FastBits<V> inBox = K::template Box<V>(m, x, y);
        V outX, outY;
        FastBits<V> decided = inBox & K::template Formulas<V>(m, inBox, x, y, &outX, &outY);
        if constexpr (kGridOutput && !real) {
            V wholeX, wholeY;
            decided &= FastDecideFloorLanes(outX, &wholeX) & FastDecideFloorLanes(outY, &wholeY);
            LaneStoreInts<V>(lanes, first, decided, wholeX, K::kNegateY ? FastConst<V>(0.0) - wholeY : wholeY);
        } else {
            if constexpr (kGridOutput) {
                outX = outX - 0.5;
                outY = K::kNegateY ? 0.5 - outY : outY - 0.5;
            }
            LaneStoreReals<V>(lanes, first, decided, outX, outY);
        }
    }

    // A block of kFastLanes lanes: two FastVec4 in an AVX2 function where
    // lanes.laneSet says so, else four FastVec2.
    template <bool real>
    static VOSTREL_FAST_AVX2 void BlockAvx2(const Record& m, LaneRegisters& lanes)
    {
        Block<real, FastVec4>(m, lanes, 0);
        Block<real, FastVec4>(m, lanes, 4);
    }
    template <bool real>
    static VOSTREL_FAST_INLINE void Lanes(const void* record, LaneRegisters& lanes)
    {
        static_assert(kFastLanes == 8, "a block is eight lanes");
        const Record& m = RecordOf(record);
        if (!K::Serves(m)) {
            lanes.decided = 0;
        } else if (lanes.laneSet == kFastLaneSetAvx2) {
            BlockAvx2<real>(m, lanes);
        } else {
            Block<real, FastVec2>(m, lanes, 0);
            Block<real, FastVec2>(m, lanes, 2);
            Block<real, FastVec2>(m, lanes, 4);
            Block<real, FastVec2>(m, lanes, 6);
        }
    }

    // The entry points of the forms.
    static bool Fast(const void* record, WorkRegisters& reg) { return Point<false>(record, reg); }
    static bool FastReal(const void* record, WorkRegisters& reg) { return Point<true>(record, reg); }
    static void LanesWhole(const void* record, LaneRegisters& lanes) { Lanes<false>(record, lanes); }
    static void LanesReal(const void* record, LaneRegisters& lanes) { Lanes<true>(record, lanes); }

    // The sums a grid output's whole form floors, for the inputs of its
    // whole form; false where the kernel declines them before deciding.
    static bool Sums(const void* record, const WorkRegisters& in, double sums[2])
    {
        const Record& m = RecordOf(record);
        if (!K::Serves(m)) return false;
        const double x = kGridInput ? (double)in.intX : in.realX, y = kGridInput ? (double)in.intY : in.realY;
        const uint64_t inBox = K::template Box<double>(m, x, y);
        return inBox && K::template Formulas<double>(m, inBox, x, y, &sums[0], &sums[1]);
    }

    static constexpr KernelForms kForms = {
        K::kInput, K::kOutput, Fast, LanesWhole, FastReal, LanesReal, kGridOutput ? Sums : nullptr,
    };
};

// A model family's kernels whose direction the record chooses (its
// `forward` field): Forward's forms where it is nonzero, Inverse's where it
// is 0. Both read the same record.
template <class Forward, class Inverse>
struct DirectedKernel {
    typedef typename Forward::Record Record;
    typedef BoxKernel<Forward> F;
    typedef BoxKernel<Inverse> I;
    static bool IsForward(const void* record) { return ((const Record*)record)->forward != 0; }
    static bool Fast(const void* r, WorkRegisters& reg) { return IsForward(r) ? F::Fast(r, reg) : I::Fast(r, reg); }
    static bool FastReal(const void* r, WorkRegisters& reg)
    {
        return IsForward(r) ? F::FastReal(r, reg) : I::FastReal(r, reg);
    }
    static void LanesWhole(const void* r, LaneRegisters& lanes)
    {
        IsForward(r) ? F::LanesWhole(r, lanes) : I::LanesWhole(r, lanes);
    }
    static void LanesReal(const void* r, LaneRegisters& lanes)
    {
        IsForward(r) ? F::LanesReal(r, lanes) : I::LanesReal(r, lanes);
    }
    static constexpr KernelForms kForms = {kKindNone, kKindNone, Fast, LanesWhole, FastReal, LanesReal, F::Sums};
};

#endif  // VOSTREL_CORE_BOXKERNEL_H
