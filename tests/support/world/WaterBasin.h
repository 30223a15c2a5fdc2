#pragma once

#include "tests/support/world/InstalledGroundGrid.h"

/// A basin around the origin: a floor at -6 and a water surface (type 17) at the given height above
/// it, installed as the ground service while it lives.
class WaterBasin : public InstalledGroundGrid
{
public:
    explicit WaterBasin(float water) : InstalledGroundGrid(Basin(water)) {}

private:
    static GroundDataWriter Basin(float water)
    {
        GroundDataWriter writer = AroundOrigin();
        const uint16_t floor = writer.AddLevelSurface(-6.0f, 1);
        writer.AddTree({GroundTreeNode{0, 0, 1, 0, 0}}, {floor});
        const uint16_t surface = writer.AddLevelSurface(water, GroundBsp::kType17);
        writer.AddTree({GroundTreeNode{0, 0, 1, 0, 0}}, {surface});
        writer.SetTrees(0, 0, 2);
        return writer;
    }
};
