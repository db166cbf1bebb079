/*
 * Compares a kernel's fast forms with the step they stand in for, on points that depend only on
 * their index and the total count. RunSweep cuts the index range into one slice per thread, and
 * SweepSlice takes each point through the step, the whole form and the real form, then repeats
 * full blocks through the lane forms. The scalar results are kept per block because the lane
 * checks are made against them, not against the step. Threads share only the read-only kernel
 * description; each counts into its own Slice. After the join the slices are merged, and only then
 * are the rules asserted.
 */
#include "fastpath/sweep.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/fastpath.h"
#include "core/fpguard.h"

// Unset, empty, zero or non-numeric text all give the default, because strtoull returns 0 where it
// finds no digits. Parsing stops at the first character that is not a digit, so "1e6" means one
// point.
uint64_t SweepPoints(uint64_t defaultPoints)
{
    const char* text = getenv("VOSTREL_SWEEP_POINTS");
    if (text == nullptr || *text == '\0') return defaultPoints;
    const unsigned long long points = strtoull(text, nullptr, 10);
    return points > 0 ? points : defaultPoints;
}

namespace {

// Point i of a sweep of n: the first 7/8 on a jittered grid over the box,
// the rest scattered over a ring as wide as a tenth of the box on each side.
void PointAt(const SweepKernel& k, uint64_t i, uint64_t n, double* x, double* y)
{
    const double width = k.box[1] - k.box[0], height = k.box[3] - k.box[2];
    // For n = 1000 this is 875 grid points and 125 ring points; below n = 8 the division gives 0
    // and the whole sweep is grid.
    const uint64_t gridPoints = n - n / 8;
    // Each index draws from its own two inputs to the mixer, so a point does not depend on which
    // thread reaches it or in what order.
    const uint64_t r1 = SweepMix(i * 2 + 1), r2 = SweepMix(i * 2 + 2);
    if (i < gridPoints) {
        // The grid is near square, with the row count rounded up to hold the remainder. 875 points
        // give side 29 and 31 rows, the last row holding only 5 points.
        const uint64_t side = std::max<uint64_t>(1, (uint64_t)sqrt((double)gridPoints));
        const uint64_t row = i / side, column = i % side;
        const uint64_t rows = (gridPoints + side - 1) / side;
        *x = k.box[0] + width * ((double)column + SweepUnit(r1)) / (double)side;
        *y = k.box[2] + height * ((double)row + SweepUnit(r2)) / (double)rows;
        return;
    }
    // The ring: a point of the box grown by 10 % each way, moved out of the box.
    *x = k.box[0] - 0.1 * width + 1.2 * width * SweepUnit(r1);
    *y = k.box[2] - 0.1 * height + 1.2 * height * SweepUnit(r2);
    // Most draws over the grown box land inside it, the box being 1/1.44 of that area. Bit 0 of r1
    // then picks the axis to move and bit 1 the side; SweepUnit discards the low 11 bits, so
    // neither bit has influenced the position.
    if (*x >= k.box[0] && *x <= k.box[1] && *y >= k.box[2] && *y <= k.box[3]) {
        if (r1 & 1)
            *x = (r1 & 2) ? k.box[0] - 0.1 * width * SweepUnit(r2) : k.box[1] + 0.1 * width * SweepUnit(r2);
        else
            *y = (r1 & 2) ? k.box[2] - 0.1 * height * SweepUnit(r2) : k.box[3] + 0.1 * height * SweepUnit(r2);
    }
}

// Builds the whole-mode input and tells whether it lies in the box. The test uses the value the
// kernel really gets: with an upper edge of 1000, a ring point at 1000.4 floors to 1000 and counts
// as inside.
void SetInput(const SweepKernel& k, double x, double y, WorkRegisters* reg, bool* inBox)
{
    *reg = WorkRegisters{};
    if (k.inputKind == kKindIntPair) {
        // The cast alone would round towards zero; floor takes -0.5 to -1, so cells are equally
        // wide on both sides of zero.
        reg->intX = (int32_t)floor(x);
        reg->intY = (int32_t)floor(y);
        x = reg->intX;
        y = reg->intY;
    } else {
        reg->realX = x;
        reg->realY = y;
    }
    *inBox = x >= k.box[0] && x <= k.box[1] && y >= k.box[2] && y <= k.box[3];
}

// The registers of the real forms for point i at (x, y), of the whole
// forms' input `in`: a grid input as its whole numbers on even points and
// unrounded on odd ones.
WorkRegisters RealInput(const SweepKernel& k, const WorkRegisters& in, uint64_t i, double x, double y)
{
    WorkRegisters real = in;
    real.gridMode = kGridReal;
    if (k.inputKind == kKindIntPair) {
        // SweepSlice passes the same parity test as wholeInput, so the two must change together:
        // only even points can be held against the whole form.
        real.realX = i % 2 == 0 ? in.intX : x;
        real.realY = i % 2 == 0 ? in.intY : y;
    }
    return real;
}

// Runs the real form on `in` (from RealInput) and checks the rules of
// SweepReport against the step in real mode and, on a whole input, against
// the whole form (`fast`, where `wholeDecided`); returns whether the real
// form decided, its registers in *out.
bool SweepRealForm(const SweepKernel& k, const WorkRegisters& in, bool wholeInput, bool wholeDecided,
                   const WorkRegisters& fast, WorkRegisters* out, SweepReport* r)
{
    // Without a real form nothing is counted and *out stays unset, so callers may read it only
    // after a true result.
    if (k.kernels->fastReal == nullptr) return false;
    *out = in;
    // A decline is normally allowed; it breaks a rule only when the whole form decided the very
    // same input.
    if (!k.kernels->fastReal(k.record, *out)) {
        if (wholeInput && wholeDecided) ++r->realFormMismatches;  // the whole form decided it
        return false;
    }
    ++r->realFormDecided;
    // The step overwrites its registers, so it runs on a copy. If it fails where the real form
    // decided, that alone is a mismatch.
    WorkRegisters step = in;
    bool same = k.exact(k.record, step) != 0 && isfinite(out->realX) && isfinite(out->realY);
    const double dx = fabs(step.realX - out->realX), dy = fabs(step.realY - out->realY);
    if (k.outputKind == kKindIntPair) {
        // Infinite or NaN differences are kept out of the maximum but not forgiven: they fail the
        // tolerance comparison below.
        if (isfinite(dx) && isfinite(dy)) r->largestGridError = std::max(r->largestGridError, std::max(dx, dy));
        same = same && dx <= kRealGridTolerance && dy <= kRealGridTolerance;
        // Away from the halves (the whole form decided) it rounds to the whole form's integers.
        if (wholeInput && wholeDecided)
            same = same && floor(out->realX + 0.5) == fast.intX && floor(out->realY + 0.5) == fast.intY;
    } else {
        if (isfinite(dx) && isfinite(dy)) r->largestRealFormError = std::max(r->largestRealFormError, std::max(dx, dy));
        same = same && dx <= kFastRealTolerance && dy <= kFastRealTolerance;
        // memcmp is stricter than ==, since it tells 0.0 from -0.0.
        if (wholeInput && wholeDecided)
            same = same && memcmp(&out->realX, &fast.realX, sizeof(double)) == 0 &&
                   memcmp(&out->realY, &fast.realY, sizeof(double)) == 0;
    }
    // A point counts once, however many of the rules it breaks.
    if (!same) ++r->realFormMismatches;
    return true;
}

// One worker's results, written by that thread alone and read after the join, so no lock is
// needed.
struct Slice {
    SweepReport report;
    // Meaningful only when report.mismatches is not zero; its initial 0 is also a valid point
    // index.
    uint64_t firstMismatch;
};

// The step in real mode on the whole-mode input `in`, against its whole-mode
// result `whole` (which succeeded): true when they agree as sweep.h states.
bool RealModeAgrees(const SweepKernel& k, const WorkRegisters& in, const WorkRegisters& whole)
{
    WorkRegisters real = in;
    real.gridMode = kGridReal;
    if (k.inputKind == kKindIntPair) real.realX = in.intX, real.realY = in.intY;
    if (k.exact(k.record, real) == 0) return false;
    if (k.outputKind == kKindRealPair)
        return memcmp(&real.realX, &whole.realX, sizeof real.realX) == 0 &&
               memcmp(&real.realY, &whole.realY, sizeof real.realY) == 0;
    const double values[2] = {real.realX, real.realY};
    const int32_t wholes[2] = {whole.intX, whole.intY};
    // The first test is the distance of the fraction from one half. 1234.7 is 0.2 away, so the
    // whole result must be 1235; 1234.5000003 is too close to call and either neighbour passes.
    for (int m = 0; m < 2; ++m)
        if (fabs(values[m] - floor(values[m]) - 0.5) > 1e-6 && floor(values[m] + 0.5) != (double)wholes[m])
            return false;
    return true;
}

// The lane sets this processor runs.
int LaneSetCount(void) { return FastCpuHasAvx2() ? 2 : 1; }

// Sweeps points [from, to) of n. Blocks start at `from`, so only the last one can be short.
void SweepSlice(const SweepKernel& k, uint64_t from, uint64_t to, uint64_t n, Slice* slice)
{
    FpGuard guard;  // the extended path's own environment on this thread
    SweepReport& r = slice->report;
    for (uint64_t block = from; block < to; block += kFastLanes) {
        WorkRegisters inputs[kFastLanes], fastOut[kFastLanes], realIn[kFastLanes], realOut[kFastLanes];
        bool decidedBy[kFastLanes], realDecidedBy[kFastLanes];
        const int points = (int)std::min<uint64_t>(kFastLanes, to - block);
        for (int j = 0; j < points; ++j) {
            const uint64_t i = block + (uint64_t)j;
            double x, y;
            bool inBox;
            WorkRegisters exact, fast;
            PointAt(k, i, n, &x, &y);
            SetInput(k, x, y, &exact, &inBox);
            // Kept untouched because the step and the kernels work in place; the later checks all
            // start again from this copy.
            inputs[j] = exact;
            fast = exact;
            const int exactResult = k.exact(k.record, exact);
            // By now `exact` holds the step's whole-mode result; points where the step failed have
            // nothing to compare with.
            if (exactResult != 0 && i % 8 == 0) {
                ++r.realChecked;
                if (!RealModeAgrees(k, inputs[j], exact)) ++r.realMismatches;
            }
            const bool decided = k.kernels->fast(k.record, fast);
            decidedBy[j] = decided;
            fastOut[j] = fast;
            realIn[j] = RealInput(k, inputs[j], i, x, y);
            realDecidedBy[j] = SweepRealForm(k, realIn[j], k.inputKind != kKindIntPair || i % 2 == 0, decided, fast,
                                             &realOut[j], &r);
            ++r.points;
            if (!decided) {
                // A kernel that declines leaves the registers as they were:
                // the engine runs the step on them.
                if (memcmp(&fast, &inputs[j], sizeof fast) != 0) ++r.wroteOnDecline;
                if (inBox) ++r.declinedBox;
                // The decision and registers are already stored, so the lane check still covers
                // this declined point.
                continue;
            }
            ++r.decided;
            if (!inBox) ++r.outsideDecided;
            // Deciding a point on which the step fails is a mismatch whatever the outputs are.
            bool same = exactResult != 0;
            if (k.outputKind == kKindIntPair) {
                same = same && exact.intX == fast.intX && exact.intY == fast.intY;
            } else {
                const double dx = fabs(exact.realX - fast.realX), dy = fabs(exact.realY - fast.realY);
                same = same && isfinite(fast.realX) && isfinite(fast.realY) && dx <= kFastRealTolerance &&
                       dy <= kFastRealTolerance;
                if (isfinite(dx) && isfinite(dy)) r.largestRealError = std::max(r.largestRealError, std::max(dx, dy));
            }
            // The index is stored only while the count is still 0, and points run in ascending
            // order, so it is the slice's lowest.
            if (!same && r.mismatches++ == 0) slice->firstMismatch = i;
            if (inBox && k.exactSums != nullptr && k.kernels->sums != nullptr) {
                long double exactSums[2];
                double fastSums[2];
                // Either side may have no sums for this input, and the point is then left out. The
                // subtraction is done in long double, so the exact sum is not rounded first.
                if (k.exactSums(inputs[j], exactSums) && k.kernels->sums(k.record, inputs[j], fastSums))
                    for (int m = 0; m < 2; ++m)
                        r.largestSumError = std::max(r.largestSumError,
                                                     (double)fabsl((long double)fastSums[m] - exactSums[m]));
            }
        }
        // The lane forms take full blocks only, so a short last block gets the scalar checks
        // alone.
        if (k.kernels->lanes == nullptr || points != kFastLanes) continue;
        for (int set = 0; set < LaneSetCount(); ++set) {
            LaneRegisters lanes{};
            for (int j = 0; j < kFastLanes; ++j) {
                lanes.realX[j] = inputs[j].realX;
                lanes.realY[j] = inputs[j].realY;
                lanes.intX[j] = inputs[j].intX;
                lanes.intY[j] = inputs[j].intY;
            }
            // One set bit per lane; with four lanes the mask would be 15. A bit still set after
            // the call marks a lane that was decided.
            lanes.decided = (1u << kFastLanes) - 1;
            lanes.laneSet = set == 0 ? kFastLaneSetSse2 : kFastLaneSetAvx2;
            k.kernels->lanes(k.record, lanes);
            for (int j = 0; j < kFastLanes; ++j) {
                const bool decided = (lanes.decided >> j & 1) != 0;
                // The decisions must agree first; outputs are compared only where both decided, so
                // a declined lane's registers are not examined.
                bool same = decided == decidedBy[j];
                if (same && decided) {
                    if (k.outputKind == kKindIntPair)
                        same = lanes.intX[j] == fastOut[j].intX && lanes.intY[j] == fastOut[j].intY;
                    else
                        same = memcmp(&lanes.realX[j], &fastOut[j].realX, sizeof(double)) == 0 &&
                               memcmp(&lanes.realY[j], &fastOut[j].realY, sizeof(double)) == 0;
                }
                if (!same) ++r.laneMismatches;
            }
            if (k.kernels->lanesReal == nullptr) continue;
            for (int j = 0; j < kFastLanes; ++j) {
                // Only the real registers are reloaded. The integer ones keep what the whole lane
                // form left, so a real lane form must not take input from them.
                lanes.realX[j] = realIn[j].realX;
                lanes.realY[j] = realIn[j].realY;
            }
            lanes.decided = (1u << kFastLanes) - 1;
            k.kernels->lanesReal(k.record, lanes);
            for (int j = 0; j < kFastLanes; ++j) {
                const bool decided = (lanes.decided >> j & 1) != 0;
                if (decided != realDecidedBy[j] ||
                    (decided && (memcmp(&lanes.realX[j], &realOut[j].realX, sizeof(double)) != 0 ||
                                 memcmp(&lanes.realY[j], &realOut[j].realY, sizeof(double)) != 0)))
                    ++r.realFormLaneMismatches;
            }
        }
    }
}

}  // namespace

SweepReport RunSweep(const SweepKernel& k, uint64_t points)
{
    // hardware_concurrency may return 0 when the count is unknown; the outer max still gives one
    // thread.
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    // Sized before any thread starts and not resized afterwards, because the workers hold pointers
    // to the elements.
    std::vector<Slice> slices(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        slices[t] = Slice{};
        // Neighbouring slices share a bound, so no point is lost or run twice: 1000 points on 3
        // threads give 0-333, 333-666 and 666-1000.
        const uint64_t from = points * t / threads, to = points * (t + 1) / threads;
        workers.emplace_back(SweepSlice, std::cref(k), from, to, points, &slices[t]);
    }
    // Must come before the slices are read, and before `workers` is destroyed, since destroying a
    // joinable thread ends the program.
    for (std::thread& worker : workers) worker.join();

    SweepReport total{};
    uint64_t firstMismatch = UINT64_MAX;
    for (const Slice& s : slices) {
        total.points += s.report.points;
        total.decided += s.report.decided;
        total.declinedBox += s.report.declinedBox;
        total.mismatches += s.report.mismatches;
        total.outsideDecided += s.report.outsideDecided;
        total.wroteOnDecline += s.report.wroteOnDecline;
        total.laneMismatches += s.report.laneMismatches;
        total.realChecked += s.report.realChecked;
        total.realMismatches += s.report.realMismatches;
        total.largestSumError = std::max(total.largestSumError, s.report.largestSumError);
        total.largestRealError = std::max(total.largestRealError, s.report.largestRealError);
        total.realFormDecided += s.report.realFormDecided;
        total.realFormMismatches += s.report.realFormMismatches;
        total.realFormLaneMismatches += s.report.realFormLaneMismatches;
        total.largestGridError = std::max(total.largestGridError, s.report.largestGridError);
        total.largestRealFormError = std::max(total.largestRealFormError, s.report.largestRealFormError);
        // Slices without a mismatch are skipped, as their firstMismatch of 0 would otherwise win
        // the minimum.
        if (s.report.mismatches != 0) firstMismatch = std::min(firstMismatch, s.firstMismatch);
    }
    char line[384];
    snprintf(line, sizeof line,
             "%s: %llu points, %llu decided, %llu declined in the box, largest sum error %.3g, largest real error "
             "%.3g rad, %llu run in real mode; real form %llu decided, largest grid error %.3g, largest real "
             "error %.3g rad",
             k.name, (unsigned long long)total.points, (unsigned long long)total.decided,
             (unsigned long long)total.declinedBox, total.largestSumError, total.largestRealError,
             (unsigned long long)total.realChecked, (unsigned long long)total.realFormDecided, total.largestGridError,
             total.largestRealFormError);
    printf("%s\n", line);
    ::testing::Test::RecordProperty(k.name, line);

    // EXPECT rather than ASSERT lets one run report every broken rule, and ASSERT could not be
    // used in a function that returns a value.
    EXPECT_EQ(total.mismatches, 0u) << k.name << ": first at point " << firstMismatch;
    EXPECT_EQ(total.outsideDecided, 0u) << k.name << ": decided outside its box";
    EXPECT_EQ(total.wroteOnDecline, 0u) << k.name << ": wrote registers where it declined";
    EXPECT_EQ(total.laneMismatches, 0u) << k.name << ": lanes that differ from the kernel";
    EXPECT_EQ(total.realMismatches, 0u) << k.name << ": real-mode results that do not round to the step's, of "
                                        << total.realChecked;
    // Passes trivially for a kernel without sums, whose largest error stays 0.
    EXPECT_LE(total.largestSumError, kFastMargin / 25) << k.name;
    EXPECT_LE(total.largestRealError, kFastRealTolerance) << k.name;
    EXPECT_EQ(total.realFormMismatches, 0u) << k.name << ": the real form differs";
    EXPECT_EQ(total.realFormLaneMismatches, 0u) << k.name << ": real lanes that differ from the real form";
    EXPECT_LE(total.largestGridError, kRealGridTolerance) << k.name;
    EXPECT_LE(total.largestRealFormError, kFastRealTolerance) << k.name;
    // A kernel declines inside its box only next to a rounding boundary.
    EXPECT_LE(total.declinedBox, total.points / 1000) << k.name << ": declines too much of its box";
    return total;
}
