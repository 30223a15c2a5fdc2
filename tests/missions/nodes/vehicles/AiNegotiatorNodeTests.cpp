// The negotiator node on a seated driver's real car (a model without gun nodes) with the player
// standing to its right: the shared re-aim, the turn's step budget, one shot from the car's origin
// once the gun is near its aim and the rate's counter is full, and no work without a car; and the
// gun's aim, long turn and lowest aim as tables.
#include "core/app/seams/WeaponFire.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/nodes/vehicles/AiNegotiatorNode.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tests/support/characters/IdleCharacter.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// Where the fixture's vehicle record places the car, facing +z.
const Vector4 kNegotiatorCar{4.0f, 0.5f, -416.0f, 1.0f};

/// The gun's shots: the report (effects) and the shell thrown with it.
class ShotRecorder final : public WeaponFire
{
public:
    struct Shot
    {
        Vector4 m_origin;
        Vector4 m_velocity;
        const void* m_spared;
    };
    void FireEffectsOnly(const Vector4&, const Vector4&, int32_t weaponType, CharacterInterface*) override
    {
        m_reports.push_back(weaponType);
    }
    bool ThrowGrenade(const Vector4& position, const Vector4& velocity, CharacterInterface*,
                      const void* shooterVehicle) override
    {
        m_shots.push_back(Shot{position, velocity, shooterVehicle});
        return true;
    }
    std::vector<Shot> m_shots;
    std::vector<int32_t> m_reports;
};

class StandingPlayer final : public PlayerObject
{
public:
    explicit StandingPlayer(const Vector4& position) : m_character(position) {}
    CharacterInterface* GetCharacter() override { return &m_character; }
    PlacedIdleCharacter m_character;
};

class AiNegotiatorTest : public LinkedCharacterNodeTest
{
protected:
    void SetUp() override
    {
        LinkedCharacterNodeTest::SetUp();
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
        ServiceTable[EWorldService_WeaponFire] = static_cast<WeaponFire*>(&m_fire);
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
        NegotiatorGun::SharedCounter() = 0;
    }
    void TearDown() override
    {
        m_system.reset();
        m_world.SetPlayer(nullptr);
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EWorldService_WeaponFire] = nullptr;
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        LinkedCharacterNodeTest::TearDown();
    }
    /// The car (actor 0) and its driver (actor 1), seated or not, and the node on the driver.
    AiNegotiatorNode* StartGun(float rateOfFire, bool seated = true)
    {
        std::vector<MissionPropertySpec> driver;
        if (seated)
            driver = {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)};
        if (Build({VehicleRecord(ESystemTestModel_Car), CharacterAt(0, 0, 0, driver)},
                  {NodeRecord("MNTYPE_AI_NEGOTIATOR",
                              {ActorProperty("Character", 1), ScalarProperty("Rate of Fire", rateOfFire),
                               ScalarProperty("Turret Rotation Speed", 9.0f)})},
                  {}, {}) == nullptr)
            return nullptr;
        LinkActors();
        auto* const node = Node<AiNegotiatorNode>(0);
        if (node != nullptr)
            node->Start();
        return node;
    }

    WeaponDefinitions m_definitions;
    ShotRecorder m_fire;
    GameWorld m_world;
    /// 30 m to the right of the car and 3 m below it.
    StandingPlayer m_player{Vector4{kNegotiatorCar.x + 30.0f, kNegotiatorCar.y - 3.0f, kNegotiatorCar.z, 1.0f}};
};

TEST_F(AiNegotiatorTest, TheGunTurnsTowardThePlayerAndFiresOnceNearItsAim)
{
    AiNegotiatorNode* const node = StartGun(0.5f);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetVehicle(), nullptr);
    EXPECT_EQ(node->GetWeapon().GetWeaponType(), AiNegotiatorNode::kWeaponType);
    EXPECT_TRUE(node->GetWeapon().IsUnlimited());
    WorldTick();
    const float wanted = node->GetGun().GetWantedYaw();
    EXPECT_NEAR(wanted, 1.5707964f * NegotiatorGun::kAimScale, 1e-3f) << "a quarter turn to the right";
    const int32_t budget = int32_t(wanted * NegotiatorGun::kBudgetPerRadian);
    EXPECT_EQ(node->GetGun().GetBudget(), budget - NegotiatorGun::kBudgetPerUpdate);
    EXPECT_GT(node->GetGun().GetYaw(), 0.0f);
    // The rate's counter is full after 60 updates, but the gun fires only once its budget is down
    // to 3.
    const int32_t nearAim =
        (budget - NegotiatorGun::kFiringBudget + NegotiatorGun::kBudgetPerUpdate - 1) / NegotiatorGun::kBudgetPerUpdate;
    for (int32_t update = 2; update < nearAim; ++update)
        WorldTick();
    EXPECT_TRUE(m_fire.m_shots.empty()) << "still turning";
    WorldTick();
    ASSERT_EQ(m_fire.m_shots.size(), 1u);
    const ShotRecorder::Shot& shot = m_fire.m_shots[0];
    EXPECT_EQ(m_fire.m_reports, std::vector<int32_t>{AiNegotiatorNode::kWeaponType});
    // Toward the player 30 m right and 3 m down at twice the aim, 2.5 m out from the car's origin,
    // sparing the car.
    EXPECT_NEAR(shot.m_velocity.x, 2.0f * 30.0f / std::sqrt(909.0f), 1e-4f);
    EXPECT_NEAR(shot.m_velocity.y, 2.0f * -3.0f / std::sqrt(909.0f), 1e-4f);
    EXPECT_EQ(shot.m_spared, static_cast<const void*>(Body(0)));
    EXPECT_NEAR(shot.m_origin.x, kNegotiatorCar.x + 2.5f * 30.0f / std::sqrt(909.0f), 1e-3f);
    EXPECT_NEAR(shot.m_origin.z, kNegotiatorCar.z, 1e-3f);
    for (int32_t update = 0; update < 30; ++update)
        WorldTick();
    EXPECT_EQ(m_fire.m_shots.size(), 1u) << "the rate's counter restarted";
}

TEST_F(AiNegotiatorTest, WithoutACarTheGunNeitherTurnsNorFires)
{
    AiNegotiatorNode* const node = StartGun(0.1f, false);
    ASSERT_NE(node, nullptr);
    for (int32_t update = 0; update < 400; ++update)
        WorldTick();
    EXPECT_EQ(node->GetVehicle(), nullptr);
    EXPECT_EQ(node->GetGun().GetWantedYaw(), 0.0f);
    EXPECT_TRUE(m_fire.m_shots.empty());
    EXPECT_TRUE(node->IsRegistered());
}

TEST(NegotiatorGunAim, TheYawOffTheForwardAxisIsScaledAndSigned)
{
    const Matrix44 vehicle = Matrix44::Identity();
    struct Case
    {
        Vector4 m_target;
        float m_yaw;
    };
    for (const Case& test :
         {Case{{0.0f, 5.0f, 10.0f, 1.0f}, 0.0f}, Case{{10.0f, 0.0f, 0.0f, 1.0f}, 1.5707964f * NegotiatorGun::kAimScale},
          Case{{-10.0f, 0.0f, 0.0f, 1.0f}, -1.5707964f * NegotiatorGun::kAimScale},
          Case{{3.0f, -2.0f, -3.0f, 1.0f}, 2.3561945f * NegotiatorGun::kAimScale}})
        EXPECT_NEAR(NegotiatorGun::AimYaw(vehicle, test.m_target), test.m_yaw, 1e-5f)
            << test.m_target.x << ", " << test.m_target.z;
}

TEST(NegotiatorGunAim, ALongTurnGoesTheOtherWayAndTheAimNeverDipsBelowItsLowest)
{
    NegotiatorGun gun;
    gun.Reaim(1.0f);
    EXPECT_EQ(gun.GetBudget(), int32_t(1.0f * NegotiatorGun::kBudgetPerRadian));
    while (gun.Turn())
    {
    }
    // From about 1 to -1.5 is 2.5 rad: the turn becomes (2 - 1.5) + (2 - yaw).
    const float yaw = gun.GetYaw();
    gun.Reaim(-1.5f);
    EXPECT_EQ(gun.GetBudget(), int32_t(((2.0f - 1.5f) + (2.0f - yaw)) * NegotiatorGun::kBudgetPerRadian));

    const Vector4 steep = NegotiatorGun::AimDirection(Vector4{0, 10, 0, 1}, Vector4{0, 0, 10, 1});
    EXPECT_NEAR(std::atan2(steep.y, steep.z), -0.21f, 1e-5f) << "raised to the lowest aim";
    const Vector4 gentle = NegotiatorGun::AimDirection(Vector4{0, 1, 0, 1}, Vector4{0, 0, 10, 1});
    EXPECT_NEAR(std::atan2(gentle.y, gentle.z), std::atan2(-1.0f, 10.0f), 1e-5f) << "left as it is";
}
} // namespace

namespace
{
/// The car's body goes back to the vehicle system under the running gun (its car streams out): the
/// node holds no body of its own, fires no more, and takes the car's new body when it has one again.
TEST_F(AiNegotiatorTest, ACarWhoseBodyGoesBackLeavesTheGunWithoutAVehicleUntilItHasOneAgain)
{
    AiNegotiatorNode* const node = StartGun(0.1f);
    ASSERT_NE(node, nullptr);
    for (int32_t update = 0; update < 200 && m_fire.m_shots.empty(); ++update)
        WorldTick();
    ASSERT_FALSE(m_fire.m_shots.empty());
    auto* const car = static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0));
    ASSERT_NE(car->GetWorldObject(), nullptr);
    car->GetWorldObject()->Unlink();
    ASSERT_EQ(Body(0), nullptr);
    const size_t shots = m_fire.m_shots.size();
    for (int32_t update = 0; update < 200; ++update)
        WorldTick();
    EXPECT_EQ(node->GetVehicle(), nullptr);
    EXPECT_EQ(m_fire.m_shots.size(), shots) << "no shot from a car that is gone";
    ASSERT_TRUE(car->GetWorldObject()->Link());
    ASSERT_NE(Body(0), nullptr);
    for (int32_t update = 0; update < 2 * AiNegotiatorNode::kSearchTicks; ++update)
        WorldTick();
    EXPECT_EQ(node->GetVehicle(), Body(0));
}
} // namespace
