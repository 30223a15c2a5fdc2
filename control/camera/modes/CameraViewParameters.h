#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

class DrawModeHolder;

/// What a camera mode hands the camera for one drawn frame. The caller makes it with the defaults
/// below; the mode fills what it knows.
struct CameraViewParameters
{
    /// The vertical field of view every view starts from, radians.
    static constexpr float kDefaultFieldOfView = 1.308f;
    static constexpr int32_t kDrawModePairCount = 3;

    /// An object whose draw mode changes while the mode is applied, and the draw mode it gets.
    struct DrawModePair
    {
        DrawModeHolder* m_holder = nullptr;
        int32_t m_drawMode = 0;
    };

    Matrix44 m_viewMatrix = Matrix44::Identity();
    float m_fieldOfView = kDefaultFieldOfView;
    float m_effectAmount = 0.0f;
    /// Handed to the game speed's pause factor every frame (slow motion).
    float m_gameSpeedFactor = 1.0f;
    /// The camera applies the third pair and restores the holder's mode afterwards.
    DrawModePair m_drawModes[kDrawModePairCount];
};
