#pragma once

#include "core/registry/ServiceTypes.h"
#include "core/maths/Matrix44.h"
#include "world/resident/TextTableSlots.h"

#include <cstdint>

class RenderView;
struct RenderViewport;

// What the in-game view and the mission text reach of the level's settings, the HUD and the camera, with the least behaviour each has until its own code lands.

/// The level's zoom settings, bound to renderer parameters by the in-game view. Owned by the level
/// data; all 0 until the level list reads them.
struct LevelZoomSettings
{
    float m_speedAmount = 0.0f;
    float m_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_amountOverride = 0.0f;
    float m_radius = 0.0f;
    float m_shape = 0.0f;
    float m_speedThreshold = 0.0f;

    static LevelZoomSettings& Get();
};

/// The HUD's panel colour (r, g, b, a), drawn behind the mission text.
struct HudPanelColour
{
    float m_rgba[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    static HudPanelColour& Get();
};

/// The text alpha factor that missions control over the mission text: 1 unless a mission sets it.
float& MissionTextAlphaFactor();
