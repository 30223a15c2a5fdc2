#pragma once

// A level list whose start position is the demo level's, as the builder writes it.
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoRing.h"
#include "world/levels/LevelList.h"

class DemoStartLevels final : public LevelList
{
public:
    void GetStartPosition(Vector4& out) const override
    {
        const float* start = DemoRing::kStartPosition;
        out = {start[0], start[1], start[2], 1.0f};
    }
};
