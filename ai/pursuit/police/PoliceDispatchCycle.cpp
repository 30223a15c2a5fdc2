#include "ai/pursuit/police/PoliceDispatchCycle.h"

#include "ai/pursuit/police/PoliceResponseService.h"

void PoliceDispatchCycle::Run(PoliceResponseService& police, int32_t channel, RoadNetwork* roads)
{
    Perceive(police, channel);
    Assign(police, channel);
    Spawn(police, channel, roads);
}

void PoliceDispatchCycle::Perceive(PoliceResponseService& police, int32_t channel)
{
    if (police.GetGroup(channel).GetMemberCount() != 0)
        return;
    police.ForEachOffender([channel](OffenderRecord& record) {
        record.m_channels[channel].m_seen = 0;
        record.m_channels[channel].m_near = 0;
    });
}

void PoliceDispatchCycle::Assign(PoliceResponseService& /*police*/, int32_t /*channel*/)
{
}

void PoliceDispatchCycle::Spawn(PoliceResponseService& /*police*/, int32_t /*channel*/, RoadNetwork* /*roads*/)
{
}
