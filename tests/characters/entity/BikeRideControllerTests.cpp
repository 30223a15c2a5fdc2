// A character riding a motorbike through the bike ride controller, over the demo's clips, a bike
// whose velocity the test sets and probes that answer what the test says: standing or riding at
// attach, the riding blend at rest, jolts, being knocked off, dying, getting off and aiming from
// the saddle.
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tools/content/DemoAnimationData.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kBikeStep = 1.0f / 30.0f;

/// A motorbike at the origin with the demo bike's model, no dynamics (it stands) and a set velocity.
class RideBike final : public LeastVehicleBody
{
public:
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    void GetMatrix(Matrix44& out) const override { out = Matrix44::Identity(); }
    float GetSpeed() const override { return m_velocity.Length3(); }

    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Probes whose rays hit with the set normal (or miss), with no standing contact; they count rays.
class SetProbes final : public ApproachProbes
{
public:
    ApproachRayHit CastRay(const Vector4& origin, const Vector4& direction, float length, const PhysicsBody*,
                           uint32_t mask) override
    {
        if (++m_rays == 1)
            m_firstLength = length;
        m_lastMask = mask;
        ApproachRayHit hit;
        hit.m_hit = m_hit;
        hit.m_normal = m_normal;
        hit.m_point = origin.Add(direction.Scale3(length * 0.5f));
        return hit;
    }
    bool DeepestStandingContact(const Vector4&, ApproachContact&) override { return false; }
    int32_t StandingContacts(const Vector4&, ApproachContact*, int32_t) override { return 0; }

    bool m_hit = false;
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    int32_t m_rays = 0;
    float m_firstLength = 0.0f;
    uint32_t m_lastMask = 0;
};

class BikeRideControllerTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        m_realBike = SpawnBike(Vector4{-20.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(m_realBike, nullptr);
        m_bike.InitialiseBare(nullptr, m_realBike->GetDefinition());
        std::string error;
        ASSERT_TRUE(DemoAnimationData::BuildEntries(0, m_clips, error)) << error;
        ASSERT_TRUE(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
                        ->AttachData(m_clips.m_index.data(), uint32_t(m_clips.m_index.size())));
        for (int32_t set = 0; set < 2; ++set)
            m_sets[set].AttachData(m_clips.m_sets[set].data(), uint32_t(m_clips.m_sets[set].size()));
        SetApproachProbes(&m_probes);
        BikeRideController::TakeKnockOffFlag();
    }
    void TearDown() override
    {
        SetApproachProbes(nullptr);
        for (Character* character : m_riders)
        {
            character->GetBody().m_currentVehicle = nullptr;
            character->GetBody().m_linkedVehicle = nullptr;
            character->GetBody().m_state = ECharacterState_OnFoot;
        }
        for (AnimationClipSet& set : m_sets)
            set.DetachChunk();
        CharacterWorldTest::TearDown();
    }
    /// A rider seated on the test bike moving forward at the speed (or on the game's own bike at
    /// rest), attached there.
    Character* RiderAt(float speed, int32_t list = 1, bool realBike = false)
    {
        m_bike.m_velocity = Vector4{0.0f, 0.0f, speed, 0.0f};
        Character* const character = OnFoot(list, Vector4{-20.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
        CharacterBody& b = character->GetBody();
        b.m_currentVehicle = realBike ? m_realBike : &m_bike;
        b.m_state = ECharacterState_Seated;
        b.m_exitKind = -1;
        b.m_seatType = 0;
        b.m_seatPosition = 1;
        b.m_seatClass = 6;
        b.m_seatState = 4;
        b.m_bikeRide.Attach(character, &b);
        m_riders.push_back(character);
        return character;
    }
    static void Step(Character* character, int32_t steps = 1)
    {
        CharacterBody& b = character->GetBody();
        for (int32_t i = 0; i < steps && b.m_state == ECharacterState_Seated; ++i)
        {
            b.m_bikeRide.Update(kBikeStep);
            b.m_animationPlayer->Update();
        }
    }

    RideBike m_bike;
    VehicleBody* m_realBike = nullptr;
    SetProbes m_probes;
    DemoAnimationData::PackageEntries m_clips;
    AnimationClipSet m_sets[2];
    std::vector<Character*> m_riders;
};
} // namespace

TEST_F(BikeRideControllerTest, AttachedAtOneItStandsAndAboveItRidesInTheMiddlePoseAtRestingLean)
{
    Character* const standing = RiderAt(1.0f);
    EXPECT_EQ(standing->GetBody().m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_Standing);
    EXPECT_EQ(standing->GetBody().m_clipHandles[0].m_animation, BikeRideController::kSeatedAnimation);
    EXPECT_EQ(standing->GetBody().m_bikeRide.GetAnimationNumber(2), BikeRideController::kFeetDownAnimation);
    Character* const riding = RiderAt(1.01f);
    const BikeRideController& ride = riding->GetBody().m_bikeRide;
    EXPECT_EQ(ride.GetFullBodyMode(), EBikeFullBodyMode_Riding);
    EXPECT_EQ(ride.GetOverlayMode(), EBikeOverlayMode_Unarmed);
    // Lean 0 and steering 0: pose 4 with (1 - k, k, 0, 0), k = speed / 5.
    EXPECT_EQ(ride.GetRidingPose(), 4);
    const float k = 1.01f * 0.2f;
    EXPECT_NEAR(ride.GetPoseWeights()[0], 1.0f - k, 1e-5f);
    EXPECT_NEAR(ride.GetPoseWeights()[1], k, 1e-5f);
    EXPECT_EQ(ride.GetPoseWeights()[2], 0.0f);
    EXPECT_EQ(ride.GetPoseWeights()[3], 0.0f);
    EXPECT_EQ(riding->GetBody().m_clipHandles[0].m_handle.GetClip(3).IsValid(), true) << "the pose pair is blended in";
}

TEST_F(BikeRideControllerTest, AnAccelerationOfExactlyThreeHundredAndFiftyDoesNotJolt)
{
    for (const float gain : {11.666667f, 11.7f})
    {
        Character* const rider = RiderAt(8.0f);
        Step(rider, 3);
        ASSERT_EQ(rider->GetBody().m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_Riding);
        m_bike.m_velocity = Vector4{gain, 0.0f, 8.0f, 0.0f};
        Step(rider);
        const bool jolted = rider->GetBody().m_bikeRide.GetFullBodyMode() == EBikeFullBodyMode_Jolted;
        EXPECT_EQ(jolted, gain > 11.67f) << gain;
        if (jolted)
        {
            EXPECT_EQ(rider->GetBody().m_clipHandles[0].m_animation, 212) << "the push is not from behind";
        }
        rider->GetBody().m_currentVehicle = nullptr;
        rider->GetBody().m_state = ECharacterState_OnFoot;
    }
}

TEST_F(BikeRideControllerTest, OnlyAboveThirtyOneAHeadOnObstacleKnocksThePlayerOff)
{
    m_probes.m_normal = Vector4{0.0f, 0.0f, -1.0f, 0.0f};
    for (const float speed : {31.0f, 31.1f})
    {
        // Attached at speed, the first step feels the whole speed as a jolt: let it pass.
        m_probes.m_hit = false;
        Character* const player = RiderAt(speed, 0);
        Step(player, 20);
        ASSERT_EQ(player->GetBody().m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_Riding);
        m_probes.m_hit = true;
        m_probes.m_rays = 0;
        Step(player);
        const bool knocked = BikeRideController::TakeKnockOffFlag();
        EXPECT_EQ(knocked, speed > 31.0f) << speed;
        if (knocked)
        {
            EXPECT_NEAR(m_probes.m_firstLength, 3.11f, 1e-3f) << "a tenth of the speed ahead";
            EXPECT_EQ(player->GetBody().m_state, ECharacterState_OnFoot) << "no free side: put down at once";
        }
        else
        {
            EXPECT_EQ(m_probes.m_rays, 0);
            EXPECT_EQ(player->GetBody().m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_Riding);
        }
        player->GetBody().m_currentVehicle = nullptr;
        player->GetBody().m_state = ECharacterState_OnFoot;
    }
}

TEST_F(BikeRideControllerTest, ADeadRiderLeavesWithKindSixAndNoSideChoice)
{
    Character* const rider = RiderAt(0.0f, 1, true);
    ASSERT_EQ(rider->GetBody().m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_Standing);
    rider->GetBody().m_health = 0.0f;
    Step(rider, 2);
    const CharacterBody& b = rider->GetBody();
    EXPECT_EQ(b.m_seatPose, 3);
    EXPECT_EQ(m_probes.m_rays, 0) << "no side was tried";
    EXPECT_EQ(b.m_exitKind, 6);
    EXPECT_EQ(b.m_state, ECharacterState_GettingOut);
    EXPECT_EQ(b.m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_None);
}

TEST_F(BikeRideControllerTest, GettingOffAtRestUsesAFreeSideOrPutsTheRiderDownAtOnce)
{
    for (const bool blocked : {false, true})
    {
        m_probes.m_hit = blocked;
        m_probes.m_normal = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        Character* const rider = RiderAt(0.0f, 1, true);
        CharacterBody& b = rider->GetBody();
        b.m_vehicleActionRequested = true;
        b.m_requestedVehicleAction = 1;
        Step(rider);
        if (blocked)
        {
            EXPECT_EQ(b.m_state, ECharacterState_OnFoot);
            EXPECT_EQ(m_probes.m_lastMask, 0x1FBu);
        }
        else
        {
            EXPECT_EQ(b.m_state, ECharacterState_GettingOut) << "handed to the on-foot controller";
            EXPECT_EQ(m_probes.m_rays, 1) << "the first side is free";
            EXPECT_EQ(b.m_exitKind, 1);
        }
        b.m_currentVehicle = nullptr;
        b.m_linkedVehicle = nullptr;
        b.m_state = ECharacterState_OnFoot;
    }
}

TEST_F(BikeRideControllerTest, AnAimBeyondTheSixtyDegreeSideClearsTheTargetAndHoldsThePhaseAtTheClamp)
{
    static WeaponDefinition definition;
    definition.m_type = 7;
    definition.m_clipSize = 12;
    definition.m_maxAmmunition = 120;
    // The side range is 60° towards +x and 90° the other way, about a centre of 0.6.
    const struct
    {
        float m_degrees;
        bool m_kept;
        float m_phase;
    } cases[] = {{45.0f, true, 0.9f}, {75.0f, false, 1.0f}, {-75.0f, true, 0.1f}};
    for (const auto& c : cases)
    {
        Character* const rider = RiderAt(8.0f);
        CharacterBody& b = rider->GetBody();
        Step(rider, 10);
        Weapon weapon(definition, 60, 12, false, 0);
        b.m_pendingWeapon = &weapon;
        Step(rider);
        b.m_pendingWeapon = nullptr;
        for (int32_t i = 0; i < 60 && !b.m_bikeRide.IsAiming(); ++i)
            Step(rider);
        ASSERT_TRUE(b.m_bikeRide.IsAiming()) << c.m_degrees;

        TargetRef target;
        TargetRef* const own = b.m_aimReference;
        b.m_aimReference = &target;
        Vector4 eye;
        rider->GetEyePoint(eye);
        const float angle = c.m_degrees * 3.14159265f / 180.0f;
        const Matrix44& frame = b.m_worldMatrix;
        const Vector4 direction = frame.m_rows[0].Scale3(std::sin(angle)).Add3(frame.m_rows[2].Scale3(std::cos(angle)));
        Vector4 point = eye.Add3(direction.Scale3(10.0f));
        point.w = 1.0f;
        target.SetPoint(point);
        target.GetSmoothedPosition();
        b.m_bikeRide.Update(kBikeStep);

        EXPECT_EQ(target.IsSet(), c.m_kept) << c.m_degrees;
        ASSERT_TRUE(b.m_bikeRide.GetHandle(1).IsValid()) << c.m_degrees;
        EXPECT_NEAR(b.m_bikeRide.GetHandle(1).GetPhase(), c.m_phase, 0.01f) << c.m_degrees;
        b.m_aimReference = own;
        b.m_heldWeapon.Clear();
    }
}
