// The lane kernels of the cone family steps (core/fastpath.h): the scalar
// kernels' arithmetic (models/fast_terms.h) over the lanes, their box tests
// as masks.
#include "core/fastpath.h"
#include "models/fast_terms.h"
#include "models/cone.h"

// Both families run the same way: the forward flag picks reals to whole grid units or grid
// integers to reals, the formulas run in every lane, and a mask of box and decision picks the
// lanes whose results count. The wrappers below test the model before any of this.
template <class V>
static VOSTREL_FAST_INLINE void ConeLanes(const ConeModel* m, LaneRegisters& lanes, int first)
{
    if (m->forward != 0) {
        const V phi = FastLoadLanes<V>(lanes.realX, first), lambda = FastLoadLanes<V>(lanes.realY, first);
        const FastBits<V> inBox = FastMaskWithin(phi - m->lat0, -kConeReach, kConeReach) &
                                  FastMaskWithin(lambda - m->lon0, -kConeReach, kConeReach);
        V sumX, sumY, wholeX, wholeY;
        ConeForwardSums(m, phi, lambda, &sumX, &sumY);
        // The sums already hold the rounding's 0.5, so the floor gives the nearest unit: 12.7
        // arrives as 13.2 and becomes 13. One undecided coordinate drops the whole pair.
        const FastBits<V> decided = inBox & FastDecideFloorLanes(sumX, &wholeX) & FastDecideFloorLanes(sumY, &wholeY);
        FastStoreDecidedInts(lanes, first, decided, wholeX, wholeY);
        return;
    }
    const V X = FastLoadIntLanes<V>(lanes.intX, first), Y = FastLoadIntLanes<V>(lanes.intY, first);
    const double reach = 0.18 * m->a;
    const FastBits<V> inBox = FastMaskWithin(X, -reach, reach) & FastMaskWithin(Y, -reach, reach);
    V latitude, longitude;
    // A lane outside the box also iterates and may prolong the passes for the others, but cannot
    // change the q they keep.
    const FastBits<V> decided = inBox & ConeInverseReals(m, X, Y, &latitude, &longitude);
    FastStoreDecidedReals(lanes, first, decided, latitude, longitude);
}

template <class V>
static VOSTREL_FAST_INLINE void ConeAlbLanes(const ConeAlbModel* m, LaneRegisters& lanes, int first)
{
    if (m->forward != 0) {
        const V phi = FastLoadLanes<V>(lanes.realX, first), lambda = FastLoadLanes<V>(lanes.realY, first);
        // Latitude is tested against absolute bounds, not an offset: parallels at 60 and 75 deg
        // give 50 to 80 deg, the upper end capped.
        const FastBits<V> inBox = FastMaskWithin(phi, m->latLow, m->latHigh) &
                                  FastMaskWithin(lambda - m->lon0, -kConeAlbReach, kConeAlbReach);
        V sumX, sumY, wholeX, wholeY;
        ConeAlbForwardSums(m, phi, lambda, &sumX, &sumY);
        const FastBits<V> decided = inBox & FastDecideFloorLanes(sumX, &wholeX) & FastDecideFloorLanes(sumY, &wholeY);
        FastStoreDecidedInts(lanes, first, decided, wholeX, wholeY);
        return;
    }
    const V X = FastLoadIntLanes<V>(lanes.intX, first), Y = FastLoadIntLanes<V>(lanes.intY, first);
    // Equals 0.3 R, so SetUpFastConeAlb must have run on the record.
    const double reach = m->gridReach;
    const FastBits<V> inBox = FastMaskWithin(X, -reach, reach) & FastMaskWithin(Y, -reach, reach);
    V latitude, longitude;
    const FastBits<V> decided = inBox & ConeAlbInverseReals(m, X, Y, &latitude, &longitude);
    FastStoreDecidedReals(lanes, first, decided, latitude, longitude);
}

// A model outside the verified ranges declines every lane.
template <class V>
static VOSTREL_FAST_INLINE void ConeLanesVerified(const ConeModel* m, LaneRegisters& lanes, int first)
{
    // Only the inverse needs n > 0; the negated test also declines a NaN n.
    if (!ConeVerified(m) || (m->forward == 0 && !(m->n > 0))) {
        lanes.decided = 0;
        return;
    }
    ConeLanes<V>(m, lanes, first);
}
template <class V>
static VOSTREL_FAST_INLINE void ConeAlbLanesVerified(const ConeAlbModel* m, LaneRegisters& lanes, int first)
{
    // Applies to both directions: parallels at 20 and 55 deg, 35 deg apart, are declined.
    if (!ConeAlbVerified(m)) {
        lanes.decided = 0;
        return;
    }
    ConeAlbLanes<V>(m, lanes, first);
}

VOSTREL_MODEL_LANES(LanesConeStep, ConeModel, ConeLanesVerified)
VOSTREL_MODEL_LANES(LanesConeAlbStep, ConeAlbModel, ConeAlbLanesVerified)
