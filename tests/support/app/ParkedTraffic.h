#pragma once

// The cars the world's traffic keeps parked at the kerbs, as the run scripts look for them.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/maths/Vector4.h"

#include <cmath>

/// The nearest car the traffic keeps parked and not taken, within `farthest` metres in the ground
/// plane; null when there is none.
inline TrafficAgent* NearestParkedTrafficAgent(const Vector4& at, float farthest)
{
    TrafficPopulation* const traffic = TrafficPopulation::IsActive() ? TrafficPopulation::Get() : nullptr;
    TrafficAgent* nearest = nullptr;
    float best = farthest;
    for (uint32_t n = 0; traffic != nullptr && n < traffic->GetCategoryCount(TrafficPopulation::kParkedCategory); ++n)
    {
        TrafficAgent* const agent = traffic->GetAgentInCategory(TrafficPopulation::kParkedCategory, n);
        if (agent == nullptr || agent->IsTaken())
            continue;
        float x = 0.0f;
        float z = 0.0f;
        agent->GetPosition(x, z);
        const float distance = std::hypot(x - at.x, z - at.z);
        if (distance < best)
        {
            best = distance;
            nearest = agent;
        }
    }
    return nearest;
}
