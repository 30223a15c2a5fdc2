#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// What the glow chain of a view is made with, from the renderer's tweakables.
struct GlowSettings
{
    float m_initialCopyRadius = 0.0f;   ///< texture units, the tap offset of the first soft copy
    float m_glowMultiply = 0.0f;
    uint8_t m_thresholdRed = 0;         ///< 0-255
    uint8_t m_thresholdGreen = 0;
    uint8_t m_thresholdBlue = 0;
    uint8_t m_filterPassCount = 0;        ///< blur rounds
    uint8_t m_perPassBlend = 0;           ///< percent
    uint8_t m_filterInitialRadius = 0;    ///< percent of the largest blur radius
    uint8_t m_filterRadiusIncrement = 0;  ///< percent of the largest blur radius
    uint8_t m_finalBlend = 0;             ///< the composite's alpha × 50
    uint8_t m_zero = 0;
};

/// What the light glare of a view is made with: its colour, the light's direction (A) and the
/// camera's (B), size, aspect, threshold, scale and a fixed intensity (0 = computed).
struct GlareDescription
{
    Vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_directionA{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_directionB{0.0f, 0.0f, 0.0f, 0.0f};
    float m_size = 0.0f;
    float m_aspect = 0.0f;
    float m_threshold = 0.0f;
    float m_scale = 0.0f;
    float m_fixedIntensity = 0.0f;
};
