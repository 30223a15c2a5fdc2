// The weapon fire over real characters, a physics world and the vehicle system: hit volumes, the
// shot's character and world passes, pellets, tracers and hit effects, explosions and launches.
#include "effects/marks/BulletTracers.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/world/PhysicsBody.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/game/PositionalSoundData.h"
#include "tests/support/world/WaterBasin.h"
#include "ui/hud/OverlayManager.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicle_use/weapons/fire/WeaponFireService.h"
#include "vehicle_use/weapons/fire/WeaponFireSurroundings.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
/// Names the test car as the owner of its body, as a vehicle's entity does.
class CarOwner final : public VehicleEntityOwner
{
public:
    // The car is pointed at and not owned; it has to outlive this object.
    explicit CarOwner(VehicleBody* car) : m_car(car) {}
    ContactListener* GetContactListener() override { return nullptr; }
    VehicleBody* GetVehicleBody() const override { return m_car; }

private:
    VehicleBody* m_car;
};

/// Counts the police's reports.
class CountingPolice final : public PoliceResponse
{
public:
    void ReportCharacterShot(CharacterInterface*, CharacterInterface*) override { ++m_characterShots; }
    void ReportShotFired(CharacterInterface*) override { ++m_shotsFired; }
    void ReportPropShot(CharacterInterface*) override { ++m_propShots; }
    void ReportVehicleShot(CharacterInterface*, VehicleBody*) override { ++m_vehicleShots; }
    int32_t m_characterShots = 0;
    int32_t m_vehicleShots = 0;
    int32_t m_shotsFired = 0;
    int32_t m_propShots = 0;
};

/// Counts one-shot effects by number.
class CountingEffects final : public ParticleEffectLibrary
{
public:
    // Keeps the number and drops the place. The empty handle returned means there is no running
    // effect for the caller to follow.
    ParticleEffectHandle StartOneShotEffect(uint32_t effectId, const Matrix44&) override
    {
        m_started.push_back(effectId);
        return {};
    }
    int32_t Count(uint32_t effectId) const { return int32_t(std::count(m_started.begin(), m_started.end(), effectId)); }
    std::vector<uint32_t> m_started;
};

/// Records the puffs started, with their points.
class RecordingPuff final : public BulletImpactEffect
{
public:
    // Keeps the point alone, and answers true so that the puff counts as started.
    bool Start(float x, float y, float z, float, float, float) override
    {
        m_points.push_back(Vector4{x, y, z, 1.0f});
        return true;
    }
    std::vector<Vector4> m_points;
};

/// Records the debris bursts by their piece counts.
class RecordingDebris final : public DebrisPieces
{
public:
    // The count is what the tests tell bursts apart by; the place and the motion are dropped.
    int32_t Spawn(float, float, float, float, float, float, float, int32_t count, bool) override
    {
        m_bursts.push_back(count);
        return 0;
    }
    std::vector<int32_t> m_bursts;
};

/// Real tracers behind the effects manager, with recorded puffs and debris.
class TracerEffects final : public VisualEffectsManager
{
public:
    TracerEffects() { m_tracers.Initialise(); }
    BulletTracers* GetTracers() override { return &m_tracers; }
    // Hands out the same recorder at every request, so the points of all impacts gather in one
    // list.
    BulletImpactEffect* AcquireBulletImpactEffect() override { return &m_puff; }
    DebrisPieces* GetDebrisPieces() override { return &m_debris; }
    RecordingPuff m_puff;
    RecordingDebris m_debris;
    // Counts the tracers in use. The tests advance no time after a shot, so this equals the number
    // of tracers the shots started.
    int32_t Flying() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < BulletTracers::kCount; ++i)
            count += m_tracers.GetTracer(i).m_active ? 1 : 0;
        return count;
    }
    BulletTracers m_tracers;
};

class WeaponFireTest : public CharacterWorldTest
{
protected:
    // The base comes first because the character world must stand before the services of the fire
    // are set over it.
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
        ServiceTable[EWorldService_PoliceResponse] = &m_police;
        ServiceTable[EWorldService_ParticleEffectLibrary] = &m_effects;
        ServiceTable[EWorldService_VisualEffectsManager] = &m_visuals;
    }
    // The entries are cleared in reverse and before the base takes down its world, so the table
    // keeps no pointer into this fixture.
    void TearDown() override
    {
        ServiceTable[EWorldService_VisualEffectsManager] = nullptr;
        ServiceTable[EWorldService_ParticleEffectLibrary] = nullptr;
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        CharacterWorldTest::TearDown();
    }
    // Makes a weapon of the numbered type with the given rounds in it; the rounds matter where
    // effects show only on some of them.
    Weapon Loaded(int32_t type, uint32_t rounds) const
    {
        return Weapon(m_definitions.GetDefinition(type), 0, rounds, false, 0);
    }
    /// A test car with a box body of a car's size owned by it.
    SystemTestBody* CarWithBody(const Vector4& position)
    {
        SystemTestBody* const car = Spawn(position);
        // The body refers to the shape set, so the shapes are held by pointer: their address stays
        // the same while the vector grows with more cars.
        m_carShapes.push_back(std::make_unique<RayTestShapes>());
        m_carShapes.back()->MakeBox({1.0f, 0.8f, 2.0f, 0.0f}, 3);
        // The body's centre is lifted by 0.8, the box's own y measure, above the position of the
        // car.
        PhysicsBody* const body = AddRayTestBody(*m_physics.Get(), m_carShapes.back()->m_set,
                                                 position.Add3(Vector4{0.0f, 0.8f, 0.0f, 0.0f}));
        // Shots are fired without a physics step in between, so the new body has to be entered for
        // the ray queries now.
        RefreshBroadphaseEndpoints(*m_physics.Get());
        m_carOwners.push_back(std::make_unique<CarOwner>(car));
        // The owner leads from the body back to its car. Without one the body would be like the
        // wall below, which stops a shot and belongs to no vehicle.
        body->SetOwner(m_carOwners.back().get());
        // Links the other way as well, from the car to its body.
        car->m_activeBody = body;
        return car;
    }
    /// A character seated in the car on the seat type.
    Character* Seated(VehicleBody* car, int32_t seatType, float health = 1.0f, int32_t list = 5)
    {
        CharacterSeatSpawn spawn;
        spawn.m_vehicle = car;
        spawn.m_characterType = kPlayerType;
        spawn.m_list = list;
        spawn.m_seatType = seatType;
        spawn.m_seatState = 4;
        spawn.m_seatPose = 1;
        spawn.m_health = health;
        return m_manager->SpawnCharacter(spawn);
    }
    // A body with no owner: it stops a shot, which is then reported as fired and not as a hit on a
    // vehicle.
    PhysicsBody* AddWall(const Vector4& centre)
    {
        m_wall.MakeBox({2.0f, 2.0f, 0.1f, 0.0f}, 3);
        PhysicsBody* const body = AddRayTestBody(*m_physics.Get(), m_wall.m_set, centre);
        RefreshBroadphaseEndpoints(*m_physics.Get());
        return body;
    }

    static constexpr Vector4 kAlongZ{0.0f, 0.0f, 1.0f, 0.0f};

    WeaponDefinitions m_definitions;
    CountingPolice m_police;
    CountingEffects m_effects;
    TracerEffects m_visuals;
    WeaponFireService m_fire;
    RayTestShapes m_wall;
    // The bodies keep using these shapes and owners after CarWithBody returns, so both are held
    // for the whole test.
    std::vector<std::unique_ptr<RayTestShapes>> m_carShapes;
    std::vector<std::unique_ptr<CarOwner>> m_carOwners;
};

/// The screen edges the hits flashed.
class EdgeFlashRecord final : public OverlayManager
{
public:
    void PulseTimedEntry(int32_t edge) override { m_edges.push_back(edge); }
    std::vector<int32_t> m_edges;
};

/// The bodies the blasts pushed, through the level's contact notification.
std::vector<PhysicsBody*> s_pushed;
void RecordPush(PhysicsBody* body, PhysicsBody*, ContactReport&, const Vector4&)
{
    s_pushed.push_back(body);
}

struct HitCase
{
    const char* m_name;
    // How far along +z the target stands; the height and the side below place the muzzle, and the
    // shot itself runs level along +z.
    float m_distance;
    float m_height;
    float m_side;
    bool m_dead;
    // Whether some volume is met at all; the head flag below tells which one.
    bool m_hit;
    bool m_head;
};
} // namespace

TEST_F(WeaponFireTest, TheHitVolumesOfAStandingCharacterAndACorpse)
{
    const std::vector<HitCase> cases = {
        {"head at 29.9", 29.9f, 1.6f, 0.0f, false, true, true},
        {"no head at 30", 30.0f, 1.6f, 0.0f, false, false, false},
        {"body at 30", 30.0f, 1.4f, 0.0f, false, true, false},
        {"above the head", 10.0f, 1.8f, 0.0f, false, false, false},
        {"body edge", 10.0f, 1.0f, 0.29f, false, true, false},
        {"beside the body", 10.0f, 1.0f, 0.31f, false, false, false},
        {"corpse low", 10.0f, 0.2f, 0.0f, true, true, false},
        {"corpse beside", 10.0f, 0.2f, 0.39f, true, true, false},
        {"corpse too far aside", 10.0f, 0.2f, 0.41f, true, false, false},
        {"over the corpse", 10.0f, 0.3f, 0.0f, true, false, false},
    };
    for (const HitCase& c : cases)
    {
        // A fresh character for each row, as some rows kill theirs and set it fading.
        Character* const target = OnFoot(5, {0.0f, 0.0f, c.m_distance, 1.0f});
        ASSERT_NE(target, nullptr);
        if (c.m_dead)
            target->SetHealth(0.0f);
        const CharacterHitTest hit =
            WeaponFireService::TestCharacterHit({c.m_side, c.m_height, 0.0f, 1.0f}, kAlongZ, *target);
        EXPECT_EQ(hit.m_distance != WeaponFire::kNoHitDistance, c.m_hit) << c.m_name;
        EXPECT_EQ(hit.m_head, c.m_head) << c.m_name;
        if (c.m_dead)
        {
            // Repeats the very shot just tested, so for the rows that hit, the fading alone
            // accounts for the miss.
            target->StartFadeOut();
            EXPECT_EQ(WeaponFireService::TestCharacterHit({c.m_side, c.m_height, 0.0f, 1.0f}, kAlongZ, *target).m_distance,
                      WeaponFire::kNoHitDistance)
                << c.m_name << ": a fading corpse is never hit";
        }
        m_manager->RemoveCharacter(target);
    }
}

// Two characters stand on the segment at 4 and 8 m; the result is the distance along it to the
// nearest that counts.
TEST_F(WeaponFireTest, TheSegmentTestFindsTheNearestCharacterButTheIgnoredOne)
{
    Character* const near = OnFoot(5, {0.0f, 0.0f, 4.0f, 1.0f});
    OnFoot(5, {0.0f, 0.0f, 8.0f, 1.0f});
    const Vector4 start{0.0f, 1.0f, 0.0f, 1.0f};
    const Vector4 end{0.0f, 1.0f, 10.0f, 1.0f};
    EXPECT_NEAR(m_fire.NearestCharacterOnSegment(start, end, nullptr), 4.0f, 1e-4f);
    // With the nearer one ignored the search goes on to the next and does not stop at the first.
    EXPECT_NEAR(m_fire.NearestCharacterOnSegment(start, end, static_cast<CharacterInterface*>(near)), 8.0f, 1e-4f);
    // A segment of no length has no direction: nothing lies on it.
    EXPECT_EQ(m_fire.NearestCharacterOnSegment(start, start, nullptr), WeaponFire::kNoHit);
    // This segment starts at 20 and runs away from both characters, so those behind its start are
    // not found.
    EXPECT_EQ(m_fire.NearestCharacterOnSegment({0.0f, 1.0f, 20.0f, 1.0f}, {0.0f, 1.0f, 30.0f, 1.0f}, nullptr),
              WeaponFire::kNoHit);
}

TEST_F(WeaponFireTest, AShotHurtsTheCharacterItMeetsAndAWallInFrontHurtsNobody)
{
    Character* const target = OnFoot(5, {0.0f, 0.0f, 10.0f, 1.0f});
    // Weapon type 2 serves as the strong round through these tests: one hit at 10 m takes all of a
    // full health.
    const Weapon magnum = Loaded(2, 7);
    m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, kAlongZ, magnum, nullptr, 0.0f, 0);
    EXPECT_TRUE(target->IsDead()) << "a full-damage round at 10 m";
    EXPECT_EQ(m_police.m_characterShots, 1);
    EXPECT_EQ(m_visuals.Flying(), 1);

    // The second lane lies 3 m to the side, so the first target's body plays no part in this shot.
    Character* const behindWall = OnFoot(5, {3.0f, 0.0f, 10.0f, 1.0f});
    AddWall({3.0f, 1.0f, 5.0f, 1.0f});
    m_fire.FireShot({3.0f, 1.0f, 0.0f, 1.0f}, kAlongZ, magnum, nullptr, 0.0f, 0);
    EXPECT_FLOAT_EQ(behindWall->GetHealth(), 1.0f);
    EXPECT_EQ(m_police.m_characterShots, 1);
    // The hit on the character was reported as that alone, so the one shot fired counted here is
    // the shot at the wall.
    EXPECT_EQ(m_police.m_shotsFired, 1) << "a shot fired, at a wall";
}

// What counts is travel less heading. Less than half a quarter turn either way gives 3, about a
// quarter gives 2, about a half gives 1 and a quarter the other way gives 0.
TEST(WeaponFireHitSector, TheSectorFollowsTheShotsDirectionAgainstTheHeading)
{
    constexpr float kQuarter = 1.5707964f;
    struct Case
    {
        float m_travel;
        float m_heading;
        // For the wrapped row, -1.9 - 1.9 = -3.8 quarter turns; adding a full turn of 4 leaves
        // 0.2, which lies in sector 3.
        int32_t m_sector;
    };
    // Travel directions as headings: 0 along +z, a quarter turn along +x.
    for (const Case& c : {Case{0.0f, 0.0f, 3}, Case{2.0f * kQuarter, 0.0f, 1}, Case{kQuarter, 0.0f, 2},
                          Case{-kQuarter, 0.0f, 0}, Case{0.4f * kQuarter, 0.0f, 3}, Case{0.6f * kQuarter, 0.0f, 2},
                          Case{-0.6f * kQuarter, 0.0f, 0}, Case{1.6f * kQuarter, 0.0f, 1},
                          // The difference wraps once into a half turn either way.
                          Case{-1.9f * kQuarter, 1.9f * kQuarter, 3}, Case{0.0f, -kQuarter, 2}})
    {
        // Turns a heading into a level unit vector, with the sine on x and the cosine on z.
        const Vector4 direction{std::sin(c.m_travel), 0.0f, std::cos(c.m_travel), 0.0f};
        EXPECT_EQ(WeaponFireSurroundings::HitSector(direction, c.m_heading), c.m_sector)
            << c.m_travel << " against " << c.m_heading;
    }
}

TEST_F(WeaponFireTest, AShotAtThePlayerFlashesTheEdgeOfItsDirectionWithOrWithoutAShooter)
{
    EdgeFlashRecord overlays;
    ServiceTable[EService_OverlayManager] = &overlays;
    // The player is made on list 0; the shooter below goes on list 5.
    Character* const player = OnFoot(0, {0.0f, 0.0f, 10.0f, 1.0f});
    ASSERT_NE(player, nullptr);
    const float heading = player->GetHeading();
    const Weapon pistol = Loaded(0, 8);
    // From behind, along the player's facing; then from its side.
    const Vector4 facing{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    // The facing turned by a quarter: for a heading of 0 it points along +x, which the sector test
    // above puts in sector 2.
    const Vector4 side{facing.z, 0.0f, -facing.x, 0.0f};
    const Vector4 at{0.0f, 1.0f, 10.0f, 1.0f};
    // The muzzle lies 8 m back along the shot's own direction, so the line goes through the point
    // at chest height. No shooter is given here; the second shot has one.
    m_fire.FireShot(at.Subtract(facing.Scale3(8.0f)), facing, pistol, nullptr, 0.0f, 0);
    Character* const shooter = OnFoot(5, at.Subtract(side.Scale3(8.0f)));
    m_fire.FireShot(at.Subtract(side.Scale3(8.0f)), side, pistol, shooter, 0.0f, 0);
    // The record is a local, so its entry is cleared before it goes out of scope, and ahead of the
    // checks.
    ServiceTable[EService_OverlayManager] = nullptr;
    EXPECT_LT(player->GetHealth(), 1.0f);
    // The first edge is written out as 3, for a shot that travels the way the player faces; the
    // second is worked out from the actual heading.
    EXPECT_EQ(overlays.m_edges, (std::vector<int32_t>{3, WeaponFireSurroundings::HitSector(side, heading)}));
}

TEST_F(WeaponFireTest, APlayerShotThroughTheCarItSitsInSeesNoFlash)
{
    EdgeFlashRecord overlays;
    ServiceTable[EService_OverlayManager] = &overlays;
    SystemTestBody* const car = CarWithBody({0.0f, 0.0f, 0.0f, 1.0f});
    Character* const player = Seated(car, 0, 1.0f, 0);
    ASSERT_NE(player, nullptr);
    // The case depends on the player really being in the car, so this is settled before a shot is
    // fired.
    ASSERT_EQ(player->GetCurrentVehicle(), car);
    const Weapon magnum = Loaded(2, 7);
    // The line from behind passes through the car's box. The three reports below show that it met
    // the car, so the absence of a flash does not come from a miss.
    for (int32_t shot = 0; shot < 3; ++shot)
        m_fire.FireShot({0.0f, 1.0f, -10.0f, 1.0f}, kAlongZ, magnum, nullptr, 0.0f, 0);
    ServiceTable[EService_OverlayManager] = nullptr;
    EXPECT_EQ(m_police.m_vehicleShots, 3) << "each shot met the car";
    EXPECT_TRUE(overlays.m_edges.empty());
}

TEST_F(WeaponFireTest, AShotWithNoUsableDirectionDoesNothing)
{
    Character* const target = OnFoot(5, {0.0f, 0.0f, 10.0f, 1.0f});
    const Weapon magnum = Loaded(2, 7);
    // A zero vector has no direction, and a NaN in one component spoils the length. Both must be
    // dropped before damage, tracer or report.
    for (const Vector4 direction : {Vector4{0.0f, 0.0f, 0.0f, 0.0f}, Vector4{NAN, 0.0f, 1.0f, 0.0f}})
        m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, direction, magnum, nullptr, 0.0f, 0);
    EXPECT_FLOAT_EQ(target->GetHealth(), 1.0f);
    // Not even a tracer starts, although a usable direction from this place would hit the target.
    EXPECT_EQ(m_visuals.Flying(), 0);
    EXPECT_EQ(m_police.m_shotsFired, 0);
}

// The same shot is fired twice from behind the car, and the shooter is the one thing that differs.
TEST_F(WeaponFireTest, AShooterAtTheWheelShootsThroughItsOwnCarWhichStopsAnyoneElsesShot)
{
    SystemTestBody* const car = CarWithBody({0.0f, 0.0f, 0.0f, 1.0f});
    Character* const driver = AtWheel(car, 5);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->GetCurrentVehicle(), car);
    Character* const target = OnFoot(5, {0.0f, 0.0f, 15.0f, 1.0f});
    const Weapon magnum = Loaded(2, 7);
    // From behind the car, through its body, at the target: the car stops a stranger's shot...
    m_fire.FireShot({0.0f, 1.0f, -4.0f, 1.0f}, kAlongZ, magnum, nullptr, 0.0f, 0);
    // The control: the car's body does stand in the way, so the second shot gets past it because
    // of who fires.
    EXPECT_FLOAT_EQ(target->GetHealth(), 1.0f);
    // ...but never its driver's, nor does the driver's shot hit the driver.
    m_fire.FireShot({0.0f, 1.0f, -4.0f, 1.0f}, kAlongZ, magnum, driver, 0.0f, 0);
    EXPECT_TRUE(target->IsDead());
    EXPECT_FALSE(driver->IsDead());
}

// Puts a passenger squarely on the driver's line of fire and shows that the shot goes past to a
// target beyond the car.
TEST_F(WeaponFireTest, TheOtherOccupantsOfTheShootersCarAreNeverHit)
{
    SystemTestBody* const car = CarWithBody({0.0f, 0.0f, 0.0f, 1.0f});
    Character* const driver = Seated(car, 0);
    Character* const passenger = Seated(car, 1);
    ASSERT_NE(passenger, nullptr);
    ASSERT_EQ(passenger->GetCurrentVehicle(), car);
    // The passenger sits on the line of fire between the driver's muzzle and the target.
    Vector4 seat;
    // The seat's place comes from the car, so it is read back here and the muzzle and the target
    // are lined up on its x.
    passenger->GetPosition(seat);
    Character* const target = OnFoot(5, {seat.x, 0.0f, 15.0f, 1.0f});
    const Vector4 muzzle{seat.x, seat.y + 1.0f, -4.0f, 1.0f};
    // Proves that the shot would meet the passenger by geometry alone; otherwise its full health
    // below would say nothing about the rule.
    ASSERT_NE(WeaponFireService::TestCharacterHit(muzzle, kAlongZ, *passenger).m_distance, WeaponFire::kNoHitDistance);
    m_fire.FireShot(muzzle, kAlongZ, Loaded(2, 7), driver, 0.0f, 0);
    EXPECT_TRUE(target->IsDead());
    EXPECT_FLOAT_EQ(passenger->GetHealth(), 1.0f);
    EXPECT_FLOAT_EQ(driver->GetHealth(), 1.0f);
}

// Seat 1 and seat 3 are on one line with seat 3 nearer the muzzle, so going by distance and going
// by seat give different answers. The second round repeats it with the lower occupant dead.
TEST_F(WeaponFireTest, OfTwoOccupantsOnOneLineTheLowerSeatIsHitUnlessDead)
{
    for (const bool lowerDead : {false, true})
    {
        // A car with no body of its own: only its occupants meet the shot.
        SystemTestBody* const car = Spawn({0.0f, 0.0f, 10.0f, 1.0f});
        // Seat types 1 and 3; the lower number is what should decide.
        Character* const lower = Seated(car, 1);
        Character* const upper = Seated(car, 3);
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(upper, nullptr);
        if (lowerDead)
            lower->SetHealth(0.0f);
        // A level shot along the line through both seats, from the upper seat's side: the upper
        // occupant is the nearer.
        Vector4 low;
        Vector4 up;
        lower->GetPosition(low);
        upper->GetPosition(up);
        Vector4 along = up.Subtract(low);
        along.y = 0.0f;
        along.w = 0.0f;
        // The vector from the lower to the upper seat is flattened, then divided by its length and
        // turned round, so the shot travels from the upper occupant to the lower.
        along = along.Scale(-1.0f / along.Length4());
        Vector4 muzzle = up.Subtract(along.Scale(5.0f));
        // Lies a little above the higher of the two places; with no vertical part in the
        // direction, the shot stays at that height.
        muzzle.y = std::max(low.y, up.y) + 0.2f;
        muzzle.w = 1.0f;
        const float nearDistance = WeaponFireService::TestCharacterHit(muzzle, along, *upper).m_distance;
        ASSERT_NE(nearDistance, WeaponFire::kNoHitDistance);
        if (!lowerDead)
        {
            // Confirms that the lower seat really is the farther one along the shot; without that
            // the choice could be by distance after all.
            ASSERT_GT(WeaponFireService::TestCharacterHit(muzzle, along, *lower).m_distance, nearDistance);
        }

        const float lowerBefore = lower->GetHealth();
        m_fire.FireShot(muzzle, along, Loaded(2, 7), nullptr, 0.0f, 0);
        // Exactly one of the two is hurt in each round: the lower while alive, the upper once the
        // lower is dead.
        EXPECT_EQ(lower->GetHealth() < lowerBefore, !lowerDead) << "lower dead: " << lowerDead;
        EXPECT_EQ(upper->GetHealth() < 1.0f, lowerDead) << "lower dead: " << lowerDead;
        // Both leave before the next round puts a new pair into a new car at the same place.
        m_manager->RemoveCharacter(lower);
        m_manager->RemoveCharacter(upper);
    }
}

TEST_F(WeaponFireTest, ADownwardShotIntoWaterSplashesWithNoDecal)
{
    // Already of unit length: 0.36 + 0.64 = 1, so a distance along it is a true distance.
    const Vector4 down{0.0f, -0.6f, 0.8f, 0.0f};
    const Vector4 muzzle{0.0f, 3.0f, 0.0f, 1.0f};
    // Over dry ground nothing splashes.
    m_fire.FireShot(muzzle, down, Loaded(2, 7), nullptr, 0.0f, 0);
    EXPECT_TRUE(m_visuals.m_puff.m_points.empty());

    WaterBasin basin(-2.0f);
    // The count is shared by all shots and may not start at zero, so it is compared with its own
    // earlier value.
    const int32_t decals = WeaponFireSurroundings::GetDecalCount();
    m_fire.FireShot(muzzle, down, Loaded(2, 7), nullptr, 0.0f, 0);
    ASSERT_EQ(m_visuals.m_puff.m_points.size(), 1u);
    // The splash stands on the sea's skin, where the shot crosses it.
    const Vector4 splash = m_visuals.m_puff.m_points[0];
    const float skin = WaterSurface::GetWaterLevel() + 0.125f;
    EXPECT_NEAR(splash.y, skin, 1e-4f);
    // The shot falls 0.6 per metre and must fall from 3 to the skin, while it gains 0.8 in z. With
    // the skin at 0.125 that would be 2.875 / 0.6 = 4.79 m along and z = 3.83.
    EXPECT_NEAR(splash.z, (3.0f - skin) / 0.6f * 0.8f, 1e-3f);
    EXPECT_EQ(WeaponFireSurroundings::GetDecalCount(), decals);
    // Both shots count as fired, the one over dry ground as well as the one into the water.
    EXPECT_EQ(m_police.m_shotsFired, 2);
}

TEST_F(WeaponFireTest, AShotSoundsItsGunAtTheMuzzleAndItsImpactWhereItMeetsTheWall)
{
    // The positional sounds hold the magnum's gun sound (id 2) and an impact sound for every surface.
    constexpr int kBank = 3;
    SoundSystemFixture sound;
    SetService<SoundSystem>(EService_SoundSystem, sound.m_system.get());
    ASSERT_TRUE(sound.Register(kBank, std::vector<TestSound>(7)));
    // The data sits in a local that is handed on by pointer, so it has to stay alive as long as
    // the sounds do.
    const std::vector<uint8_t> data = MakePositionalSoundData(kBank, {2}, ~uint64_t(0));
    PositionalSounds sounds;
    sounds.Attach(GameSoundData(data.data(), uint32_t(data.size())));
    SetService<PositionalSounds>(EService_PositionalSounds, &sounds);

    AddWall({0.0f, 1.0f, 5.0f, 1.0f});
    m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, kAlongZ, Loaded(2, 7), nullptr, 0.0f, 0);
    std::vector<int> gun;
    // Collects the sound of every handle that has a voice, so the comparison below also shows that
    // no second handle is in use.
    for (int n = 0; n < PositionalSounds::kHandles; ++n)
        if (const Voice* const voice = sounds.GetHandle(n).GetVoice())
            gun.push_back(voice->GetSound());
    EXPECT_EQ(gun, std::vector<int>{PositionalSounds::kVariationOrder[0]});
    // The plays are counted after one tick of the sound system.
    sound.Tick();
    EXPECT_EQ(sound.m_log->Count(EAudioCall_Play), 2u) << "the gun and the impact on the wall";

    // The sounds stop and leave the table before the sound system does, and all before the locals
    // they live in are destroyed.
    sounds.StopAll();
    SetService<PositionalSounds>(EService_PositionalSounds, nullptr);
    SetService<SoundSystem>(EService_SoundSystem, nullptr);
}

TEST_F(WeaponFireTest, AShotgunFiresFivePelletsEachWithItsTracer)
{
    OnFoot(5, {0.0f, 0.0f, 5.0f, 1.0f});
    const Weapon shotgun = Loaded(5, 8);
    m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, kAlongZ, shotgun, nullptr, 0.0f, 0);
    EXPECT_EQ(m_visuals.Flying(), 5);
    // A pellet may hit the character or pass it, depending on its spread. The test therefore adds
    // both reports: each of the five gives exactly one.
    EXPECT_EQ(m_police.m_characterShots + m_police.m_shotsFired, 5);
}

// Whether a round shows its effect depends on the rounds in the weapon. Over 8 down to 1, type 4
// shows on 4, type 14 on 2 and type 2 on all 8.
TEST_F(WeaponFireTest, HitEffectsShowOnEverySecondOrFourthRound)
{
    struct Case
    {
        int32_t type;
        int32_t shown;
    };
    // Eight rounds fired from clips of 8 down to 1.
    for (const Case c : {Case{4, 4}, Case{14, 2}, Case{2, 8}})
    {
        m_effects.m_started.clear();
        // The counter is unsigned but stops when it reaches 0, before it could wrap.
        for (uint32_t rounds = 8; rounds >= 1; --rounds)
        {
            // Every round gets an unhurt target of its own, so a death by an earlier round cannot
            // change what the next one meets.
            Character* const target = OnFoot(5, {0.0f, 0.0f, 10.0f, 1.0f});
            m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, kAlongZ, Loaded(c.type, rounds), nullptr, 0.0f, 0);
            m_manager->RemoveCharacter(target);
        }
        EXPECT_EQ(m_effects.Count(WeaponFireService::kBloodEffect), c.shown) << c.type;
    }
}

// The damage is the strength times the share of the radius left, at most 1. Strength 1 at 4.25 of
// 8.5 takes 0.5, strength 4 there would take 2 and is held at 1, and strength 0.5 at the centre
// takes 0.5.
TEST_F(WeaponFireTest, AnExplosionHurtsTheCharactersWithinItsRadius)
{
    struct Case
    {
        float strength;
        float distance;
        float health;
    };
    // Radius 8.5: half-way gives min(strength / 2, 1); the radius itself nothing.
    for (const Case c : {Case{2.0f, 4.25f, 0.0f}, Case{4.0f, 4.25f, 0.0f}, Case{1.0f, 4.25f, 0.5f},
                         Case{4.0f, 8.5f, 1.0f}, Case{0.5f, 0.0f, 0.5f}})
    {
        Character* const character = OnFoot(5, {c.distance, 0.0f, 0.0f, 1.0f});
        m_fire.Explode({0.0f, 0.0f, 0.0f, 1.0f}, c.strength, 8.5f, 0, 2, nullptr);
        EXPECT_NEAR(character->GetHealth(), c.health, 1e-5f) << c.strength << " at " << c.distance;
        // The next blast would reach this character too, so it goes before another is placed.
        m_manager->RemoveCharacter(character);
    }
}

// The push is twice k times the mass times the share of the radius left, capped at k times the
// mass. At 2 m that is 9.2 times the mass, held at 6; at 6 m it is about 3.5 times; 9 m lies
// outside.
TEST_F(WeaponFireTest, AVehicleBodyIsPushedHarderNearTheCentreAndNotBeyondTheRadius)
{
    VehicleBody* const car = CarWithBody({0.0f, 0.0f, 0.0f, 1.0f});
    PhysicsBody* const body = car->GetPhysicsBody();
    ASSERT_NE(body, nullptr);
    const float mass = body->GetMass();
    ASSERT_GT(mass, 0.0f);
    const Vector4 position = body->GetPosition();
    struct Case
    {
        float away;
        float size;
    };
    const float r = 8.5f;
    const float k = 6.0f;
    for (const Case c : {Case{2.0f, k * mass}, Case{6.0f, (r - 6.0f) / r * k * 2.0f * mass}, Case{9.0f, 0.0f}})
    {
        // The centre is moved toward -x from the body, so a push away from it must have a positive
        // x.
        const Vector4 centre = position.Subtract(Vector4{c.away, 0.0f, 0.0f, 0.0f});
        const Vector4 impulse = WeaponFireService::PushVehicleBody(*body, centre, r, k);
        // The tolerance grows with the expected size, as the impulse scales with the mass.
        EXPECT_NEAR(impulse.Length3(), c.size, 1e-3f * (1.0f + c.size)) << c.away;
        if (c.size > 0.0f)
        {
            EXPECT_GT(impulse.x, 0.0f) << "away from the centre";
            EXPECT_GT(impulse.y, 0.0f) << "and up";
        }
    }
}

// Ties three limits together: damage by a fixed distance of 3.5, pushes by the radius, and a cap
// of eight cars by nearness. The cars are listed by rising distance, so an index is also a rank.
TEST_F(WeaponFireTest, AnExplosionWrecksTheCarsWithinThreeAndAHalfAndPushesEveryDynamicOneOfTheEightNearest)
{
    // Nine cars around the centre, the nearest eight within 10 in the ground plane; one has no body.
    const float distances[] = {2.0f, 3.4f, 3.6f, 5.0f, 6.0f, 7.0f, 8.0f, 9.5f, 9.8f};
    std::vector<SystemTestBody*> cars;
    for (size_t i = 0; i < std::size(distances); ++i)
    {
        // Steps of 0.7 radians reach 5.6 by the ninth car, short of a full turn, so no two cars
        // stand in the same direction.
        const float angle = 0.7f * float(i);
        const Vector4 at{distances[i] * std::sin(angle), 0.0f, distances[i] * std::cos(angle), 1.0f};
        // The fourth car gets no body: it takes up one of the eight places but cannot be pushed.
        cars.push_back(i == 3 ? Spawn(at) : CarWithBody(at));
    }
    s_pushed.clear();
    // The callback is set around the blast alone, so nothing but its pushes is recorded.
    m_physics.Get()->SetContactCallback(&RecordPush);
    // The last argument names a car to leave out, here the sixth at 7 m, which would otherwise be
    // within the radius and the eight.
    m_fire.Explode({0.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 10.0f, 0, 2, static_cast<VehicleBody*>(cars[5]));
    m_physics.Get()->SetContactCallback(nullptr);

    for (size_t i = 0; i < cars.size(); ++i)
    {
        const bool excluded = i == 5;
        EXPECT_EQ(cars[i]->m_damageUpdates, distances[i] < 3.5f ? 1 : 0) << "car at " << distances[i];
        const bool pushed = std::count(s_pushed.begin(), s_pushed.end(), cars[i]->GetPhysicsBody()) == 1;
        // The last car lies inside the radius of 10 at 9.8 m, so its rank as ninth is the one
        // reason it stays unpushed.
        EXPECT_EQ(pushed, i != 3 && !excluded && i < 8) << "car at " << distances[i];
    }
    // Nine cars less the one without a body, the one left out and the ninth make six, so no body
    // was pushed twice and no other was touched.
    EXPECT_EQ(s_pushed.size(), 6u);
    // The two cars inside 3.5, at 2.0 and 3.4, give a burst of 15 pieces each; bursts of other
    // sizes are not counted here.
    EXPECT_EQ(std::count(m_visuals.m_debris.m_bursts.begin(), m_visuals.m_debris.m_bursts.end(), 15), 2)
        << "a burst from each car the blast damaged";
}
