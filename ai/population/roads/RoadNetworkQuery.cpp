/*
 * Runs the traffic signals by writing state words into the current network and answers queries
 * about them. AdvanceSignals turns world steps into clock ticks and derives each controller's
 * phase from the clock alone, so no controller keeps a timer. The clock is shared by all instances
 * and restarts when a service is made. Each access first checks that the network taken at
 * construction is still current.
 */
#include "ai/population/roads/RoadNetworkQuery.h"

#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadNetworkLoader.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cmath>

namespace
{
uint32_t s_signalClock = 0;

uint32_t Ticks(float seconds)
{
    const float ticks = seconds * float(RoadNetworkQuery::kTicksPerSecond);
    // NaN, negative and huge durations fail the comparisons and give 0, which AdvanceSignals reads
    // as not given. 7 seconds give 7 * 30 = 210 ticks.
    return ticks > 0.0f && ticks < 1.0e9f ? uint32_t(ticks) : 0;
}
} // namespace

RoadNetworkQuery::RoadNetworkQuery()
{
    s_signalClock = 0;
    m_network = GetRoadNetwork();
}

uint32_t RoadNetworkQuery::GetControllerCount() const
{
    return IsNetworkCurrent() ? m_network->GetControllerCount() : 0;
}

uint32_t RoadNetworkQuery::GetSignalClock()
{
    return s_signalClock;
}

bool RoadNetworkQuery::IsNetworkCurrent() const
{
    return m_network != nullptr && &RoadNetwork::Current() == m_network && !m_network->IsEmpty();
}

void RoadNetworkQuery::AdvanceSignals(float greenSeconds, float amberSeconds)
{
    // Three calls out of four end here; the clock advances on the fourth, even when no network is
    // current.
    if (--m_countdown != 0)
        return;
    m_countdown = kStepsPerTick;
    ++s_signalClock;
    if (!IsNetworkCurrent())
        return;
    uint64_t green = kDefaultGreenTicks;
    uint64_t amber = kDefaultAmberTicks;
    if (Ticks(greenSeconds) != 0 && Ticks(amberSeconds) != 0)
    {
        green = Ticks(greenSeconds);
        amber = Ticks(amberSeconds);
    }
    const uint64_t phaseTicks = green + amber;
    uint32_t* const states = m_network->GetSignalStates();
    for (uint32_t c = 0; c < m_network->GetControllerCount(); ++c)
    {
        const SignalController& controller = m_network->GetController(c);
        const uint32_t phases = controller.m_phaseCount;
        if (phases == 0)
            continue;
        // With the default 330 ticks per phase and two phases, clock 400 gives position 400, phase
        // 1 and 70 ticks within it, so the second phase is green. The product is 64-bit, so long
        // durations don't wrap.
        const uint64_t position = s_signalClock % (phases * phaseTicks);
        const uint64_t phase = position / phaseTicks;
        const uint64_t within = position % phaseTicks;
        uint32_t* words = states + m_network->GetControllerFirstState(c);
        for (uint32_t p = 0; p < phases; ++p)
            words[p] = ESignalState_Red;
        words[phase] = within <= green ? ESignalState_Green : ESignalState_Amber;
    }
}

uint32_t RoadNetworkQuery::GetSignalState(uint32_t id) const
{
    if (id == kNoSignalId || !IsNetworkCurrent())
        return ESignalState_Amber;
    // Id 0x00020005 is controller 2, word 5. The word indexes the whole state table, not the
    // controller's own run.
    const uint32_t controller = id >> 16;
    const uint32_t word = id & 0xFFFF;
    // A controller or word beyond its table names no signal.
    if (controller >= m_network->GetControllerCount() || word >= m_network->GetSignalStateCount())
        return ESignalState_Amber;
    const uint32_t state = *m_network->GetSignalState(word);
    return state <= ESignalState_Amber ? state : uint32_t(ESignalState_Amber);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<RoadNetworkQuery, RoadQueryService>, EWorldService_RoadNetworkQuery); }};
