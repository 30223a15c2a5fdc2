#pragma once

#include "tests/support/world/InstalledGroundGrid.h"

/// One level ground at a height over the square ±64 round the origin, installed as the ground
/// service while it lives.
class LevelGround : public InstalledGroundGrid
{
public:
    explicit LevelGround(float height) : LevelGround(Level(height), height) {}

    /// The height as the grid stores it.
    float GetHeight() const { return m_height; }

private:
    LevelGround(const GroundDataWriter& writer, float height)
        : InstalledGroundGrid(writer), m_height(writer.StoredLevelHeight(height))
    {
    }
    static GroundDataWriter Level(float height)
    {
        GroundDataWriter writer = AroundOrigin();
        writer.SetOnePlane(0, writer.AddLevelSurface(height, 1));
        return writer;
    }

    float m_height = 0.0f;
};
