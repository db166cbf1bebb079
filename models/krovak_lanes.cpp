// The lane kernel of the Krovak family step (core/fastpath.h): the scalar
// kernel's arithmetic (models/fast_terms.h) over the lanes, its box tests as
// masks.
#include "core/fastpath.h"
#include "models/fast_terms.h"
#include "models/krovak.h"

template <class V>
static VOSTREL_FAST_INLINE void KrovakLanes(const KrovakModel* m, LaneRegisters& lanes, int first)
{
    const KrovakFastConstants& f = m->fast;
    if (m->forward != 0) {
        const V phi = FastLoadLanes<V>(lanes.realX, first), lambda = FastLoadLanes<V>(lanes.realY, first);
        const FastBits<V> inBox = FastMaskWithin(phi, f.latLow, f.latHigh) &
                                  FastMaskWithin(lambda, f.lonLow, f.lonHigh);
        V sumX, sumY, wholeX, wholeY;
        // Every lane goes through the formulas, inside the box or not; the inBox mask below is
        // what keeps a meaningless result from counting as decided.
        KrovakForwardSums(m, phi, lambda, &sumX, &sumY);
        // Both sums already hold the false origin and 0.5, so the floor rounds to whole metres:
        // 1043210.7 becomes 1043211.2, then 1043211. One undecided coordinate drops the pair.
        const FastBits<V> decided = inBox & FastDecideFloorLanes(sumX, &wholeX) & FastDecideFloorLanes(sumY, &wholeY);
        FastStoreDecidedInts(lanes, first, decided, wholeX, wholeY);
        return;
    }
    const V x = FastLoadIntLanes<V>(lanes.intX, first), y = FastLoadIntLanes<V>(lanes.intY, first);
    const FastBits<V> inBox = FastMaskWithin(x, f.xLow, f.xHigh) & FastMaskWithin(y, f.yLow, f.yHigh);
    V latitude, longitude;
    // The callee's mask covers only its own limits on sinV and t and finite results, so the box
    // must be joined here: with fn 0, x = 700000 lies below xLow = 750000.
    const FastBits<V> decided = inBox & KrovakInverseReals(m, x, y, &latitude, &longitude);
    FastStoreDecidedReals(lanes, first, decided, latitude, longitude);
}

VOSTREL_MODEL_LANES(LanesKrovakStep, KrovakModel, KrovakLanes)
