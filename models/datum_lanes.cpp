// The lane kernels of the datum family steps (core/fastpath.h): the fast
// kernels' arithmetic (models/datum_shift.h) over the lanes
// (VOSTREL_MODEL_LANES).
#include "core/fastpath.h"
#include "models/datum_shift.h"
#include "models/datum.h"

template <class V>
static VOSTREL_FAST_INLINE void HelmertLanes(const HelmertModel* m, LaneRegisters& lanes, int first)
{
    datum_shift::ShiftLanes<true, V>(datum_shift::HelmertShift(*m), lanes, first);
}
template <class V>
static VOSTREL_FAST_INLINE void DeltaLanes(const DeltaModel* m, LaneRegisters& lanes, int first)
{
    datum_shift::ShiftLanes<false, V>(datum_shift::DeltaShift(*m), lanes, first);
}

VOSTREL_MODEL_LANES(LanesHelmertStep, HelmertModel, HelmertLanes)
VOSTREL_MODEL_LANES(LanesDeltaStep, DeltaModel, DeltaLanes)
