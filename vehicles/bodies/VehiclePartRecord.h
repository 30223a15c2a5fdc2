#pragma once

#include <cstdint>

struct PhysicsBody;

/// The states a part goes through.
enum EPartState : uint16_t
{
    EPartState_Intact = 0,
    EPartState_Loose = 1,
    EPartState_Hinged = 2,
    EPartState_Swinging = 3,
    EPartState_Detached = 4,
};

/// One part record of a vehicle: how hard each side of the part was hit, its state, its flags,
/// the physics piece it owns while it hangs on its hinge or after it came off, and its glass.
struct VehiclePart
{
    /// Part flag bit: the part's body variant is not in use (paint variants switch it).
    static constexpr uint32_t kFlagVariantUnused = 32;
    /// Glass levels: whole, cracked, shattered; stages count the window cracks up to 3.
    static constexpr uint8_t kMaxGlassLevel = 2;
    static constexpr uint8_t kMaxGlassStage = 3;

    float m_sideDamageA = 0.0f;
    float m_sideDamageB = 0.0f;
    /// EPartState.
    uint16_t m_state = EPartState_Intact;
    uint32_t m_flags = 0;
    PhysicsBody* m_piece = nullptr;
    uint8_t m_glassLevel = 0;
    uint8_t m_glassStage = 0;

    bool IsDetached() const { return m_state > EPartState_Swinging; }
};

/// The 20 part records a vehicle borrows from the vehicle system while its parts are not as built.
struct VehiclePartSet
{
    static constexpr int32_t kPartCount = 20;

    VehiclePart m_parts[kPartCount];
};
