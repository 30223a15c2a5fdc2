#pragma once

// The nodes that reach from a mission into the game's flow: the in-game cut-scene mode and a weapon
// given to the player.
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// MNTYPE_IGCS_MODE_CONTROL: "Activity" 1 enters the in-game cut-scene mode (the HUD and overlays
/// step back, speech and rumble go off, the player is held and the ambient world instances are
/// cleared), 2 leaves it. Fails without acting while the player has no character in play. The node
/// that entered the mode holds it: it stays registered until a leave (or the countdown) ends the
/// mode, and when it is destroyed while still holding it (its mission ended or was deactivated
/// inside the cut scene) the mode is left, so that the player is never held by a mission that is gone.
class IgcsModeControlNode final : public MissionNode
{
public:
    ~IgcsModeControlNode() override;
    static constexpr int32_t kObjectType = 269;

    enum EActivity : int32_t
    {
        EActivity_Enter = 1,
        EActivity_Leave = 2,
    };

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The enter node holding the mode now (null while the mode is off or was left otherwise).
    static const IgcsModeControlNode* GetHolder();
    static void EnterMode();
    static void LeaveMode();

private:
    int32_t m_activity = 0;
};

/// MNTYPE_GIVE_WEAPON_TO_PLAYER: "Weapon" (-1 none) gives the player one clip of the weapon; a new
/// weapon that ranks highest is taken in hand.
class GiveWeaponToPlayerNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 272;
    static constexpr int32_t kNoWeapon = -1;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_weapon = kNoWeapon;
};
