// The lane kernels of the datum family steps (core/fastpath.h): the fast
// kernels' arithmetic (models/datum_shift.h) over two lanes at a time in
// SSE2, or four in AVX2.
#include "core/fastpath.h"
#include "models/datum_shift.h"
#include "models/models.h"

namespace {

template <bool rotates>
VOSTREL_FAST_AVX2 void ShiftAvx2(const datum_shift::Shift& m, LaneRegisters& lanes)
{
    datum_shift::ShiftLanes<rotates, FastVec4>(m, lanes, 0);
}

template <bool rotates>
VOSTREL_FAST_INLINE void ShiftAll(const datum_shift::Shift& m, LaneRegisters& lanes)
{
    if (lanes.laneSet == kFastLaneSetAvx2) {
        ShiftAvx2<rotates>(m, lanes);
    } else {
        datum_shift::ShiftLanes<rotates, FastVec2>(m, lanes, 0);
        datum_shift::ShiftLanes<rotates, FastVec2>(m, lanes, 2);
    }
}

}  // namespace

void LanesHelmertStep(const void* record, LaneRegisters& lanes)
{
    ShiftAll<true>(datum_shift::HelmertShift(*(const HelmertModel*)record), lanes);
}

void LanesDeltaStep(const void* record, LaneRegisters& lanes)
{
    ShiftAll<false>(datum_shift::DeltaShift(*(const DeltaModel*)record), lanes);
}
