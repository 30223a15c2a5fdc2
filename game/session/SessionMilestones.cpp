/*
 * Looks a driven distance up in a fixed table of reward bands, and swaps the two level indices.
 */
#include "game/session/SessionMilestones.h"

const DistanceMilestone* FindDistanceMilestone(float miles)
{
    static constexpr DistanceMilestone kMilestones[] = {
        {666.0f, 676.0f, 0, 15},
        {700.0f, 710.0f, 8, 17},
        {800.0f, 810.0f, 9, 16},
        {900.0f, 910.0f, 7, 18},
    };
    for (const DistanceMilestone& milestone : kMilestones)
    {
        // Half-open test: 666.0 miles earns reward 0, while 676.0 falls in no band.
        if (miles >= milestone.m_fromMiles && miles < milestone.m_toMiles)
            return &milestone;
    }
    return nullptr;
}

int SwitchedEraLevelIndex(int index)
{
    return index == 0 ? 1 : 0;
}
