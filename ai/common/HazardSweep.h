#pragma once

#include "core/maths/Vector4.h"
#include "world/seams/SimulationSeams.h"

/// One prepared sweep query of the hazard roster, built per call: a body of the radius moving from
/// the origin along the unit direction at the speed for the time span.
struct HazardSweep
{
    Vector4 m_origin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float m_originDotDirection = 0.0f;
    float m_speed = 0.0f;
    float m_radius = 0.0f;
    float m_heightTolerance = 0.0f;
    float m_timeSpan = 0.0f;
    Vector4 m_sweep{0.0f, 0.0f, 0.0f, 0.0f};
    float m_sweepLength = 0.0f;
    float m_sweepLengthSquared = 0.0f;
    Vector4 m_sweepEnd{0.0f, 0.0f, 0.0f, 1.0f};
    HazardKindMask m_kinds{};

    static HazardSweep Prepare(const Vector4& origin, const Vector4& direction, float speed, float radius,
                               float heightTolerance, float timeSpan, const HazardKindMask& kinds);

    /// The separation (object point - sweep point) of the closest points of the sweep's path and the
    /// path of an object at `position` moving at `velocity` for the time span.
    Vector4 Separation(const Vector4& position, const Vector4& velocity) const;

    /// Whether the object (of the kind, with its position, velocity, radius and box height) touches
    /// the swept volume.
    bool Hits(int32_t kind, const PositionedObject& object) const;
};
