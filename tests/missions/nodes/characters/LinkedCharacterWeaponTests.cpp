// Mission characters linked into the world hold and fire their own weapons: the aim-and-shoot node
// draws the character's pistol and fires it at a point, its shots spread as far as the accuracy
// lets them; the shoot node fires the members of a set whose weapons another node drew; a path
// walked strafing at a target is walked with the weapon out.
#include "core/app/seams/WeaponFire.h"
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "missions/nodes/characters/CharacterPoseNodes.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kWorldTicksPerStep = 4;
constexpr int32_t kPistol = 0;

/// Counts the character steps on which a character's recoil starts.
struct ShotCounter
{
    bool m_was = false;
    int m_shots = 0;

    void Sample(const ::Character& character)
    {
        const bool firing = character.IsFiring();
        m_shots += firing && !m_was ? 1 : 0;
        m_was = firing;
    }
};

TEST_F(LinkedAnimatedCharacterTest, TheAimAndShootNodeDrawsTheCharactersPistolAndFiresItAtAPoint)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", kPistol)}), PointRecord(0, 1, 15)},
                    {NodeRecord("MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
                                {ActorProperty("Character", 0), ActorProperty("Target", 1),
                                 ScalarProperty("Accuracy", 0.5f)})}),
              nullptr);
    LinkActors();
    ::Character* const shooter = Linked(0);
    ASSERT_NE(shooter, nullptr);
    EXPECT_EQ(Character(0)->GetOwnWeapon().GetWeaponType(), kPistol);
    EXPECT_FALSE(shooter->HasHeldWeapon()) << "nothing asks for it yet";

    Node(0)->Start();
    int steps = 0;
    while (!shooter->HasHeldWeapon() && steps < 60)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        ++steps;
    }
    ASSERT_TRUE(shooter->HasHeldWeapon()) << "not drawn within 60 steps";
    EXPECT_EQ(shooter->GetHeldWeaponType(), kPistol);

    ShotCounter counter;
    for (int step = 0; step < 600; ++step)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        counter.Sample(*shooter);
    }
    EXPECT_GE(counter.m_shots, 3);
    const Weapon held = Character(0)->GetHeldWeapon();
    EXPECT_TRUE(held.IsUnlimited());
    EXPECT_GT(held.GetAmmunition(), 0u);
}

TEST_F(LinkedAnimatedCharacterTest, TheShootNodeFiresTheMembersOfASet)
{
    // Two armed characters side by side, drawn by their own nodes; the shoot node drives the set.
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", kPistol)}),
                     CharacterAt(3, 0, 0, {EnumProperty("Weapon", kPistol)})},
                    {NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 0)}),
                     NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 1)}),
                     NodeRecord("MNTYPE_CHARACTERSHOOT", {IntegerProperty("Character Actor Set Index", 0)})},
                    {{0, 1}}),
              nullptr);
    LinkActors();
    Node(0)->Start();
    Node(1)->Start();
    for (int i = 0; i < 60 * kWorldTicksPerStep; ++i)
        WorldTick();
    ASSERT_TRUE(Linked(0)->HasHeldWeapon());
    ASSERT_TRUE(Linked(1)->HasHeldWeapon());

    Node(2)->Start();
    ShotCounter counters[2];
    for (int step = 0; step < 600; ++step)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        counters[0].Sample(*Linked(0));
        counters[1].Sample(*Linked(1));
    }
    EXPECT_GE(counters[0].m_shots + counters[1].m_shots, 3);
    EXPECT_GE(counters[0].m_shots, 1);
    EXPECT_GE(counters[1].m_shots, 1);
}

/// Notes the direction of every shot fired.
class ShotDirections final : public WeaponFire
{
public:
    void FireShot(const Vector4& /*origin*/, const Vector4& direction, const Weapon& /*weapon*/,
                  CharacterInterface* /*shooter*/, float /*spread*/, uint32_t /*flags*/) override
    {
        m_directions.push_back(direction);
    }
    std::vector<Vector4> m_directions;
};

struct SpreadCase
{
    const char* m_name;
    float m_accuracyDegrees;
    /// The widest angle off the point any shot may take, and the widest the shots must reach.
    float m_mostDegrees;
    float m_leastWidestDegrees;
};

class LinkedShotSpreadTest : public LinkedAnimatedCharacterTest, public ::testing::WithParamInterface<SpreadCase>
{
};

TEST_P(LinkedShotSpreadTest, ShotsGoWithinTheAccuracysConeRoundThePoint)
{
    const SpreadCase& c = GetParam();
    ShotDirections shots;
    ServiceTable[EWorldService_WeaponFire] = &shots;
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", kPistol)}), PointRecord(0, 1.5f, 20)},
                    {NodeRecord("MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
                                {ActorProperty("Character", 0), ActorProperty("Target", 1),
                                 ScalarProperty("Accuracy", c.m_accuracyDegrees)})}),
              nullptr);
    LinkActors();
    ::Character* const shooter = Linked(0);
    ASSERT_NE(shooter, nullptr);
    Node(0)->Start();
    for (int i = 0; i < 1200 * kWorldTicksPerStep && shots.m_directions.size() < 8; ++i)
        WorldTick();
    ServiceTable[EWorldService_WeaponFire] = nullptr;
    ASSERT_GE(shots.m_directions.size(), 8u);
    float widest = 0.0f;
    for (const Vector4& direction : shots.m_directions)
    {
        Vector4 eye;
        shooter->GetEyePoint(eye);
        Vector4 toPoint = Vector4{0.0f, 1.5f, 20.0f, 1.0f}.Subtract(eye);
        toPoint.w = 0.0f;
        toPoint.SetNormalised3();
        const float cosine = std::fmin(1.0f, toPoint.Dot3(direction) / std::sqrt(direction.Dot3(direction)));
        widest = std::fmax(widest, std::acos(cosine) * 57.29578f);
    }
    EXPECT_LE(widest, c.m_mostDegrees);
    EXPECT_GE(widest, c.m_leastWidestDegrees);
}

// Up to the accuracy off along each axis: at most about 1.8 times the angle.
INSTANTIATE_TEST_SUITE_P(Accuracies, LinkedShotSpreadTest,
                         ::testing::Values(SpreadCase{"exact", 0.0f, 0.5f, 0.0f},
                                           SpreadCase{"ten_degrees", 10.0f, 18.0f, 2.0f}),
                         CaseName<SpreadCase>);

TEST_F(LinkedAnimatedCharacterTest, APathWalkedStrafingAtATargetIsWalkedWithTheWeaponOut)
{
    ASSERT_NE(
        Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", kPistol)}),
               StraightPathRecord(Vector4{0, 0, 0, 1}, Vector4{0, 0, 40, 1}), CharacterAt(10, 0, 20)},
              {NodeRecord("MNTYPE_CHARACTERPATHMOVE",
                          {ActorProperty("Character", 0), ActorProperty("Path", 1),
                           ScalarProperty("Start Path Parameter", 0.0f), ScalarProperty("End Path Parameter", 1.0f),
                           EnumProperty("Speed Type", 1), ActorProperty("Target Strafe And Draw Weapon", 2)})}),
        nullptr);
    LinkActors();
    ::Character* const walker = Linked(0);
    ASSERT_NE(walker, nullptr);
    Node(0)->Start();
    int steps = 0;
    while (!walker->HasHeldWeapon() && steps < 90)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        ++steps;
    }
    ASSERT_TRUE(walker->HasHeldWeapon());
    const float drawnAt = Character(0)->GetPosition().z;
    for (int i = 0; i < 90 * kWorldTicksPerStep; ++i)
        WorldTick();
    EXPECT_TRUE(walker->HasHeldWeapon()) << "kept out";
    EXPECT_GT(Character(0)->GetPosition().z, drawnAt + 3.0f) << "and walking on";
}
} // namespace

namespace
{
struct AimCase
{
    const char* m_name;
    bool m_seated;
    bool m_fires;
};

class LinkedAimAcceptedTest : public LinkedCharacterNodeTest, public ::testing::WithParamInterface<AimCase>
{
};

TEST_P(LinkedAimAcceptedTest, TheFireFlagReachesTheCharacterOnlyWhileItCanAimAtTheLookPoint)
{
    // The shooter at the wheel of the car (facing +z), or on foot beside it, aims at a point
    // behind the car: out of the driver's reach, within that of one on foot.
    const AimCase& c = GetParam();
    std::vector<MissionPropertySpec> seat;
    if (c.m_seated)
        seat = {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)};
    seat.push_back(EnumProperty("Weapon", kPistol));
    ASSERT_NE(Build({VehicleRecord(ESystemTestModel_Car), CharacterAt(-2, 0, -416, seat), PointRecord(4, 1, -436)},
                    {NodeRecord("MNTYPE_CHARACTERTARGET", {ActorProperty("Character", 1), ActorProperty("Target", 2)}),
                     NodeRecord("MNTYPE_CHARACTERSHOOT", {ActorProperty("Character", 1)})}),
              nullptr);
    LinkActors();
    ASSERT_NE(Linked(1), nullptr);
    ASSERT_EQ(Linked(1)->GetCurrentVehicle() != nullptr, c.m_seated);
    Node(0)->Start();
    Node(1)->Start();
    int firing = 0;
    for (int i = 0; i < 10 * 120; ++i)
    {
        WorldTick();
        firing += Character(1)->GetActor()->GetKept().m_fire ? 1 : 0;
    }
    EXPECT_EQ(firing > 0, c.m_fires) << firing;
}

INSTANTIATE_TEST_SUITE_P(Shooters, LinkedAimAcceptedTest,
                         ::testing::Values(AimCase{"on_foot", false, true}, AimCase{"at_the_wheel", true, false}),
                         CaseName<AimCase>);
} // namespace
