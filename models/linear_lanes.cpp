// The lane kernel of the linear family steps (core/fastpath.h): the fast
// kernel's sums (models/linear_sums.h) over two lanes at a time in SSE2, or
// four in AVX2, and the lane form of its floor decision.
#include "core/fastpath.h"
#include "models/linear_sums.h"
#include "models/linear.h"

namespace {

template <class V>
VOSTREL_FAST_INLINE void LinearLanes(const LinearModel* m, LaneRegisters& lanes, int first)
{
    linear_sums::SumLanes<V>(*m, lanes, first);
}

}  // namespace

VOSTREL_MODEL_LANES(LanesLinearStep, LinearModel, LinearLanes)
