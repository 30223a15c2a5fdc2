#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Bits of WheelState::m_flags.
enum EWheelFlag : uint32_t
{
    /// Locked by a braking lock or the handbrake.
    EWheelFlag_Locked = 0x01,
    /// Cleared at every sub-step.
    EWheelFlag_SubStep = 0x02,
    /// Stands on another physics body.
    EWheelFlag_OnBody = 0x04,
    /// The probe met the pass-through surface.
    EWheelFlag_PassThrough = 0x08,
    /// Cleared at every probe.
    EWheelFlag_Probe10 = 0x10,
    EWheelFlag_Probe20 = 0x20,
    EWheelFlag_Present = 0x40,
    /// Lost from the vehicle body.
    EWheelFlag_Lost = 0x80,
    /// Tyre burst on the vehicle body.
    EWheelFlag_Burst = 0x100,
    EWheelFlag_LoadBearing = 0x200,
    EWheelFlag_RearDriven = 0x400,
    EWheelFlag_Front = 0x800,
    EWheelFlag_Rear = 0x1000,
};

/// One wheel of a car as its dynamics simulate it.
struct WheelState
{
    /// Row 0 the axle, row 1 the wheel's up (row 2 x row 0), row 2 the negated ground normal, row 3
    /// the ground point under the wheel (w 1).
    Matrix44 m_matrix = Matrix44::Identity();
    /// Velocity of the ground point relative to whatever the wheel stands on.
    Vector4 m_contactVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// Static-friction displacement.
    Vector4 m_anchor{0.0f, 0.0f, 0.0f, 0.0f};
    /// Suspension compression: 0 out of contact, up to the suspension travel.
    float m_compression = 0.0f;
    /// EWheelFlag bits.
    uint32_t m_flags = 0;
    /// Surface id under the wheel, -1 for none.
    int32_t m_surface = -1;
    /// m/s along the wheel's heading.
    float m_rollingSpeed = 0.0f;
    /// |lateral force| / traction.
    float m_slipRatio = 0.0f;
    /// 0..1.
    float m_skid = 0.0f;
    /// Lateral speed x slip curve value.
    float m_lateralSlip = 0.0f;
    float m_spare = 0.0f;
};

/// What drawing reads of one wheel, copied at every sub-step. The compression doubles as the
/// previous compression that wheel drops blend from.
struct WheelDrawRecord
{
    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_contactVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_compression = 0.0f;
    float m_skid = 0.0f;
    float m_lateralSlip = 0.0f;
    float m_spare = 0.0f;

    /// The drawing copy of a wheel.
    void CopyFrom(const WheelState& wheel)
    {
        m_matrix = wheel.m_matrix;
        m_contactVelocity = wheel.m_contactVelocity;
        m_compression = wheel.m_compression;
        m_skid = wheel.m_skid;
        m_lateralSlip = wheel.m_lateralSlip;
    }
};

static_assert(sizeof(WheelState) == 128, "a wheel record fills its 128-byte place in the pair block");
static_assert(sizeof(WheelDrawRecord) == 96, "a drawing record fills its 96-byte place in the pair block");
