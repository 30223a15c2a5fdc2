#pragma once

/// The ground area around the city streamer's main viewer that world objects keep alive: its
/// ground position and its radius squared (all 0 while there is no streamer or viewer, so that
/// nothing lies inside).
struct MainViewerArea
{
    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_radiusSquared = 0.0f;

    static MainViewerArea Get();
};
