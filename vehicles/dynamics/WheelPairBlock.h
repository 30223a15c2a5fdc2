#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Bits of WheelState::m_flags.
enum EWheelFlag : uint32_t
{
    EWheelFlag_Locked = 0x01,
    /// Stands on another physics body.
    EWheelFlag_OnBody = 0x04,
    EWheelFlag_Present = 0x40,
    EWheelFlag_Lost = 0x80,
    EWheelFlag_Burst = 0x100,
    EWheelFlag_LoadBearing = 0x200,
    EWheelFlag_RearDriven = 0x400,
    EWheelFlag_Front = 0x800,
    EWheelFlag_Rear = 0x1000,
};

/// One wheel of a car as its dynamics simulate it.
struct WheelState
{
    uint32_t m_flags = 0;
    /// Suspension compression.
    float m_compression = 0.0f;
    /// Rolling speed, m/s.
    float m_rollingSpeed = 0.0f;
    /// Surface id under the wheel, -1 for none.
    int32_t m_surface = -1;
    Vector4 m_contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_contactNormal{0.0f, 1.0f, 0.0f, 0.0f};
    uint8_t m_reserved[80] = {};
};

/// What drawing reads of one wheel: its matrix in the body's frame and its compression, current
/// and as of the previous sub-step.
struct WheelDrawRecord
{
    Matrix44 m_matrix = Matrix44::Identity();
    float m_compression = 0.0f;
    float m_previousCompression = 0.0f;
    float m_spin = 0.0f;
    float m_previousSpin = 0.0f;
    uint8_t m_reserved[16] = {};
};

static_assert(sizeof(WheelState) == 128, "a wheel record fills its 128-byte place in the pair block");
static_assert(sizeof(WheelDrawRecord) == 96, "a drawing record fills its 96-byte place in the pair block");

/// The records of two wheels of a pair (front 0 and 2, rear 1 and 3, 4 and 5, 6 and 7), lent to a
/// car by the vehicle system.
struct WheelPairBlock
{
    WheelState m_wheels[2];
    WheelDrawRecord m_drawing[2];
};

/// Where a car's dynamics take their wheel-pair blocks from and give them back (the vehicle system).
class WheelBlockSource
{
public:
    virtual ~WheelBlockSource() = default;
    /// A fresh block, or null when none is left.
    virtual WheelPairBlock* TakeDynamicsBlock() = 0;
    /// Gives a block back when it came from here, and clears the reference; others are left alone.
    virtual void ReturnDynamicsBlock(WheelPairBlock*& block) = 0;
};
