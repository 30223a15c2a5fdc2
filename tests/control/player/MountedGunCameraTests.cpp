// The mounted gun: the player's character behind a fixed gun on an outside seat point of a vehicle.
// The camera takes the look input, keeps its yaw in a lopsided window behind its target, aims no
// nearer than 2.5 and no farther than 100, lends the player a loadout and gives the player's own
// weapons back when it goes.

#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/MountedGunCamera.h"
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "core/input/InputActions.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/control/player/PlayerTestDoubles.h"
#include "ui/hud/OverlayManager.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
/// The character at the gun: on an outside seat point of the test vehicle, one unit up from its
/// origin; it records what the gun asks of it.
class GunnerCharacter final : public PlayerTestCharacter
{
public:
    bool IsOnSeatPoint() const override { return m_onSeatPoint; }
    void GetAttachedVehicle(const PositionedObject*& out) const override { out = m_attached; }
    void GetAttachMatrix(Matrix44& out, float /*fraction*/) const override
    {
        if (m_attached != nullptr)
            m_attached->GetMatrix(out);
        out.m_rows[3] = out.m_rows[3].Add3(Vector4{0.0f, 1.0f, 0.0f, 0.0f});
        out.m_rows[3].w = 1.0f;
    }
    void SetVehicleActionsAllowed(bool allowed) override { m_vehicleActionsAllowed = allowed; }
    void RequestVehicleAction(int32_t action, int32_t, int32_t) override { m_vehicleAction = action; }
    void RequestHolster() override { ++m_holsters; }
    void SetAimReference(TargetRef* reference) override { m_aim = reference; }
    bool IsDead() const override { return false; }

    bool m_onSeatPoint = true;
    const PositionedObject* m_attached = nullptr;
    bool m_vehicleActionsAllowed = true;
    int32_t m_vehicleAction = -1;
    int32_t m_holsters = 0;
    TargetRef* m_aim = nullptr;
};

class GunnerActor final : public PlayerActor
{
public:
    explicit GunnerActor(GunnerCharacter& character) : m_character(character) {}
    CharacterInterface* GetCharacter() override { return &m_character; }
    const PositionedObject& GetPlace() const override { return m_character; }

    GunnerCharacter& m_character;
};

/// A wall across every ray at a set distance (none: nothing is hit); it records what the last ray
/// ignored and the groups it looked for.
class AimProbeWorld final : public CameraProbeWorld
{
public:
    bool CastRay(const Vector4& /*origin*/, const Vector4& /*direction*/, float length, const void* ignoreOwner,
                 uint32_t groupMask, CameraRayHit& out) override
    {
        m_ignored = ignoreOwner;
        m_mask = groupMask;
        m_length = length;
        if (m_wall < 0.0f || m_wall > length)
            return false;
        out.m_distance = m_wall;
        return true;
    }
    CameraGroundSample QueryGround(const Vector4& /*point*/) override { return {}; }

    float m_wall = -1.0f;
    const void* m_ignored = reinterpret_cast<const void*>(1);
    uint32_t m_mask = 0;
    float m_length = 0.0f;
};

HumanPlayer* s_gunPlayer = nullptr;

class MountedGunFixture : public testing::Test
{
protected:
    MountedGunFixture()
    {
        Weapon::SetRewards(nullptr);
        m_weaponDefinitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_weaponDefinitions;
        ServiceTable[EService_OverlayManager] = &m_overlays;
        CameraProbeWorld::Set(&m_probe);
        m_vehicle.m_matrix.m_rows[3] = Vector4{30.0f, 0.0f, -12.0f, 1.0f};
        m_character.m_attached = &m_vehicle;
        m_character.m_matrix.m_rows[3] = Vector4{30.0f, 1.0f, -12.0f, 1.0f};
        m_player = static_cast<HumanPlayer*>(CreateObjectOfType<PlayerObject>(EPlayerObjectType_HumanPlayer));
        if (m_player != nullptr)
            m_player->CreateController(&m_actor);
        s_gunPlayer = m_player;
        MainCamera::SetPlayerSource(+[]() -> PlayerObject* { return s_gunPlayer; });
    }
    ~MountedGunFixture() override
    {
        delete m_gun;
        MainCamera::SetPlayerSource(nullptr);
        s_gunPlayer = nullptr;
        DeleteObject(static_cast<PlayerObject*>(m_player));
        CameraProbeWorld::Set(nullptr);
        ServiceTable[EService_OverlayManager] = nullptr;
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        MountedGunState::Get() = MountedGunState{};
    }

    WeaponInventory& Inventory() { return m_player->GetController()->GetInventory(); }
    /// The player's own weapons before the gun: types 2 and 8 with set ammunition, and type 15 (an
    /// explosive, which keeps no ammunition).
    void ArmPlayer()
    {
        Inventory().Clear();
        for (const int32_t type : {2, 8, 15})
            Inventory().AddWeapon(type, 1, false);
        Inventory().FindWeapon(2)->SetAmmunition(37);
        Inventory().FindWeapon(8)->SetAmmunition(55);
    }
    bool StartGun()
    {
        m_gun = new MountedGunCamera();
        return m_gun->Start();
    }
    void Step(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
            m_gun->Update();
    }

    PlayerPoolsScope m_pools;
    PlayerTestActions m_actions;
    WeaponDefinitions m_weaponDefinitions;
    OverlayManager m_overlays;
    AimProbeWorld m_probe;
    PlayerTestVehicle m_vehicle;
    GunnerCharacter m_character;
    GunnerActor m_actor{m_character};
    HumanPlayer* m_player = nullptr;
    MountedGunCamera* m_gun = nullptr;
};

/// How far the yaw lies from its target, in degrees within [−180, 180).
float YawLag(const MountedGunCamera& gun)
{
    float d = std::fmod(gun.GetYaw() - gun.GetYawTarget() + 540.0f, 360.0f) - 180.0f;
    return d;
}
} // namespace

TEST_F(MountedGunFixture, TheGunLendsTheErasLoadoutAndGivesEveryOwnWeaponBackWithItsAmmunition)
{
    ASSERT_NE(m_player, nullptr);
    ASSERT_EQ(LevelData::Get().GetLevelEra(), 0) << "the test level list is of the era \"Then\"";
    ArmPlayer();
    ASSERT_TRUE(StartGun());

    EXPECT_FALSE(m_character.m_vehicleActionsAllowed);
    EXPECT_EQ(m_character.m_holsters, 1);
    EXPECT_FALSE(m_overlays.IsWeaponDisplayShown()) << "the HUD's weapon panel is hidden";
    EXPECT_TRUE(MountedGunState::Get().m_active);
    EXPECT_EQ(Inventory().GetCount(), 2);
    ASSERT_NE(Inventory().FindWeapon(4), nullptr);
    ASSERT_NE(Inventory().FindWeapon(6), nullptr);
    EXPECT_TRUE(Inventory().FindWeapon(4)->IsUnlimited());
    EXPECT_FALSE(Inventory().FindWeapon(6)->IsUnlimited());
    for (const int32_t type : {2, 8, 15})
        EXPECT_EQ(Inventory().FindWeapon(type), nullptr) << type;

    // The mission's second weapon is spent down to 4 rounds before the gun goes.
    Inventory().FindWeapon(6)->SetAmmunition(4);
    delete m_gun;
    m_gun = nullptr;

    EXPECT_TRUE(m_character.m_vehicleActionsAllowed);
    EXPECT_EQ(m_character.m_vehicleAction, 1);
    EXPECT_EQ(m_character.m_holsters, 2);
    EXPECT_TRUE(m_overlays.IsWeaponDisplayShown());
    EXPECT_FALSE(MountedGunState::Get().m_active);
    EXPECT_EQ(Inventory().GetCount(), 4);
    ASSERT_NE(Inventory().FindWeapon(2), nullptr);
    ASSERT_NE(Inventory().FindWeapon(8), nullptr);
    ASSERT_NE(Inventory().FindWeapon(15), nullptr) << "types past 14 come back too";
    ASSERT_NE(Inventory().FindWeapon(6), nullptr) << "the second weapon stays with what is left of it";
    EXPECT_EQ(Inventory().FindWeapon(2)->GetAmmunition(), 37u);
    EXPECT_EQ(Inventory().FindWeapon(8)->GetAmmunition(), 55u);
    EXPECT_EQ(Inventory().FindWeapon(6)->GetAmmunition(), 4u);
    EXPECT_EQ(Inventory().FindWeapon(4), nullptr);
}

TEST_F(MountedGunFixture, WithoutAnOutsideSeatPointTheGunDoesNotStartAndTakesNothing)
{
    ASSERT_NE(m_player, nullptr);
    ArmPlayer();
    m_character.m_onSeatPoint = false;
    EXPECT_FALSE(StartGun());
    EXPECT_TRUE(m_character.m_vehicleActionsAllowed);
    EXPECT_TRUE(m_overlays.IsWeaponDisplayShown());
    delete m_gun;
    m_gun = nullptr;
    EXPECT_EQ(Inventory().GetCount(), 3);
    EXPECT_EQ(m_character.m_vehicleAction, -1) << "a gun that never started gives nothing back";
}

TEST_F(MountedGunFixture, TheYawLagsItsTargetByAtMostEightDegreesOneWayAndTwentyTwoTheOther)
{
    ASSERT_NE(m_player, nullptr);
    ASSERT_TRUE(StartGun());
    struct Turn
    {
        float m_look;
        float m_window;
    };
    // Looking left raises the target, the yaw trails below it; looking right the yaw trails above.
    for (const Turn turn : {Turn{-1.0f, -MountedGunCamera::kYawBehind}, Turn{1.0f, MountedGunCamera::kYawAhead}})
    {
        m_actions.Set(EInputAction_Character_Look_LeftRight, turn.m_look);
        float widest = 0.0f;
        for (int32_t i = 0; i < 400; ++i)
        {
            Step();
            const float lag = YawLag(*m_gun);
            if (std::fabs(lag) > std::fabs(widest))
                widest = lag;
        }
        EXPECT_NEAR(m_gun->GetTurnSpeed(), MountedGunCamera::kGreatestTurnSpeed, 1e-5f);
        // The window is applied before the step's easing, which closes 2 % of the gap.
        EXPECT_LE(std::fabs(widest), std::fabs(turn.m_window) + 1e-3f) << turn.m_look;
        EXPECT_NEAR(widest, turn.m_window * 0.98f, 1e-2f) << turn.m_look;
    }
    m_actions.Release(EInputAction_Character_Look_LeftRight);
    Step();
    EXPECT_FLOAT_EQ(m_gun->GetTurnSpeed(), MountedGunCamera::kLeastTurnSpeed);
}

TEST_F(MountedGunFixture, TheAimPointLiesBetweenTwoAndAHalfAndAHundredAlongTheView)
{
    ASSERT_NE(m_player, nullptr);
    ASSERT_TRUE(StartGun());
    struct Case
    {
        float m_wall;
        float m_distance;
    };
    for (const Case c : {Case{-1.0f, 100.0f}, Case{40.0f, 40.0f}, Case{0.5f, 2.5f}})
    {
        m_probe.m_wall = c.m_wall;
        Step();
        ASSERT_NE(m_character.m_aim, nullptr);
        ASSERT_TRUE(m_character.m_aim->IsSet());
        const MountedGunState& shared = MountedGunState::Get();
        const Vector4 toAim = m_character.m_aim->GetPosition().Subtract(shared.m_cameraPosition);
        EXPECT_NEAR(toAim.Length3(), c.m_distance, 1e-3f) << c.m_wall;
        EXPECT_NEAR(toAim.Dot3(shared.m_aimDirection), c.m_distance, 1e-3f) << "along the view";
        EXPECT_EQ(m_probe.m_mask, MountedGunCamera::kAimGroupMask);
        EXPECT_FLOAT_EQ(m_probe.m_length, MountedGunCamera::kAimReach);
    }
    // The view looks back over the vehicle (yaw 180) from behind and above the seat point.
    Matrix44 view;
    m_gun->GetMatrix(view);
    EXPECT_LT(MountedGunState::Get().m_aimDirection.z, -0.9f);
    EXPECT_GT(view.m_rows[3].y, 1.0f);
    // The character turns with the gun: its forward follows the vehicle's heading plus the yaw.
    EXPECT_LT(m_character.m_matrix.m_rows[2].z, -0.99f);
}
