#pragma once

// MNTYPE_AI_NEGOTIATOR: works the turning gun of the armoured vehicle of the "Character": the gun
// turns toward the player and fires one shot every "Rate of Fire" seconds once it is near its aim.
// A vehicle without gun nodes turns nothing and fires from its origin.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"
#include "missions/nodes/vehicles/NegotiatorGun.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

class EntityInstance;
class VehicleBody;

class AiNegotiatorNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 218;
    static constexpr int kPool = EObjectPool_MissionNodesB;
    static constexpr int32_t kWeaponType = 13;
    static constexpr int32_t kSearchTicks = 120;
    /// The shell's velocity as a multiple of the unit aim.
    static constexpr float kShellSpeed = 2.0f;
    /// The model nodes (kind, id) of the gun base and the muzzle, each with a fallback.
    static constexpr uint16_t kNodeKind = 1;
    static constexpr uint16_t kGunBaseIds[2] = {60, 143};
    static constexpr uint16_t kMuzzleIds[2] = {58, 144};

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override {}
    int32_t Poll() override;

    const NegotiatorGun& GetGun() const { return m_gun; }
    const Weapon& GetWeapon() const { return m_weapon; }
    /// The vehicle found at the last update (none when it had none).
    VehicleBody* GetVehicle() const { return m_vehicle; }

private:
    /// Finds the vehicle and its gun nodes (on every update: the body it had may have gone back);
    /// false without a vehicle.
    bool FindVehicle();
    void Fire(const Matrix44& vehicle, const Vector4& target);

    EntityInstance* m_character = nullptr;
    float m_rateOfFire = 0.0f;
    float m_turretSpeed = 0.0f;
    VehicleBody* m_vehicle = nullptr;
    int32_t m_gunPose = -1;
    Vector4 m_gunBase{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasMuzzle = false;
    Vector4 m_muzzle{0.0f, 0.0f, 0.0f, 1.0f};
    NegotiatorGun m_gun;
    Weapon m_weapon;
};
