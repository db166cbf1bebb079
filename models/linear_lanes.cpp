// The lane kernel of the linear family steps (core/fastpath.h): the fast
// kernel's sums (models/linear_sums.h) over two lanes at a time in SSE2, or
// four in AVX2, and the lane form of its floor decision.
#include "core/fastpath.h"
#include "models/linear_sums.h"
#include "models/models.h"

namespace {

VOSTREL_FAST_AVX2 void SumsAvx2(const LinearModel& m, LaneRegisters& lanes)
{
    linear_sums::SumLanes<FastVec4>(m, lanes, 0);
}

}  // namespace

void LanesLinearStep(const void* record, LaneRegisters& lanes)
{
    const LinearModel& m = *(const LinearModel*)record;
    if (lanes.laneSet == kFastLaneSetAvx2) {
        SumsAvx2(m, lanes);
    } else {
        linear_sums::SumLanes<FastVec2>(m, lanes, 0);
        linear_sums::SumLanes<FastVec2>(m, lanes, 2);
    }
}
