#pragma once

// A hazard registry that holds no one and answers every query with nothing, for runs of the world
// frame and the player that do not look at hazards; a test that does overrides what it watches.
#include "world/seams/SimulationSeams.h"

class QuietHazardRegistry : public HazardRegistry
{
public:
    void Register(const HazardEntry&) override {}
    void Unregister(const HazardEntry&) override {}
    bool HasRoom() const override { return true; }
    bool QuerySweep(const Vector4&, const Vector4&, float, float, float, float, const HazardKindMask&) const override
    {
        return false;
    }
    int32_t GatherNear(float, float, float, float, float, float, const HazardKindMask&, PositionedObject**,
                       int32_t) const override
    {
        return 0;
    }
};
