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
struct VehiclePartRecord
{
    /// Part flag bits: hidden by a vehicle message (never leaves state 0); has glass panes; side A
    /// was the more damaged at hinging (a lid then hangs from its side B edge); never swings; never
    /// detaches; the part's body variant is not in use (paint variants switch it).
    static constexpr uint32_t kFlagHidden = 1;
    static constexpr uint32_t kFlagHasGlass = 2;
    static constexpr uint32_t kFlagHingedOnSideB = 4;
    static constexpr uint32_t kFlagNeverSwings = 8;
    static constexpr uint32_t kFlagNeverDetaches = 16;
    static constexpr uint32_t kFlagVariantUnused = 32;
    /// Glass levels: whole, cracked, shattered; stages count the window cracks up to 3.
    static constexpr uint8_t kMaxGlassLevel = 2;
    static constexpr uint8_t kMaxGlassStage = 3;
    /// The swing value of a swinging part.
    static constexpr float kSwingValue = 20.0f;
    /// Seconds during which further hits on a part that was just hit are ignored.
    static constexpr float kHitCooldown = 0.25f;

    float m_sideDamageA = 0.0f;
    float m_sideDamageB = 0.0f;
    /// EPartState.
    uint16_t m_state = EPartState_Intact;
    uint32_t m_flags = 0;
    PhysicsBody* m_piece = nullptr;
    /// 20 while swinging, 0 once hinged.
    float m_swingValue = 0.0f;
    /// Seconds left during which hits are ignored.
    float m_hitCooldown = 0.0f;
    /// A quarter of every hit strength the part received.
    float m_impactSum = 0.0f;
    /// (A + B) / 2 when the part was hinged.
    float m_hingeMid = 0.0f;
    /// A quarter of every fall-off weighted hit.
    float m_damageSum = 0.0f;
    /// 1/12 per counted shot.
    float m_weaponDamage = 0.0f;
    uint8_t m_glassLevel = 0;
    uint8_t m_glassStage = 0;

    bool IsDetached() const { return m_state > EPartState_Swinging; }
    bool IsHanging() const { return m_state == EPartState_Hinged || m_state == EPartState_Swinging; }

    EPartState GetState() const { return EPartState(m_state); }
    uint8_t GetGlassLevel() const { return m_glassLevel; }
    PhysicsBody* GetPieceBody() const { return m_piece; }
    /// Index 0 side A, 1 side B; 0 for any other index.
    float GetSideDamage(int32_t side) const { return side == 0 ? m_sideDamageA : side == 1 ? m_sideDamageB : 0.0f; }
    /// Four times the impact sum.
    float GetImpactValue() const { return 4.0f * m_impactSum; }
    float GetWeaponDamage() const { return m_weaponDamage; }
};

/// The name the damage code knows the record by.

/// The 20 part records a vehicle borrows from the vehicle system while its parts are not as built.
struct VehiclePartSet
{
    static constexpr int32_t kPartCount = 20;

    VehiclePartRecord m_parts[kPartCount];
};
