// The world instance lists: eviction of the oldest entry, the update schedule, clearing, and the
// kinds' own behaviour (debris landing and resting, rockets, flashes, grenades), with pieces that
// a prop hit hands over in a real physics world.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/collision/ShapeSet.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/ChunkImageLoader.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/PropTableWriter.h"
#include "world/InGameContactDecision.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Both ids pack 57 into the bits from the tenth up and a small number below it: 57 * 1024 + 3 =
// 58371. That still fits 16 bits, so the uint16_t cast in LoadLookUp loses nothing.
constexpr uint32_t kInstanceGrenadeModel = 57 << 10 | 3;
constexpr uint32_t kInstanceRocketModel = 57 << 10 | 4;
// A squared radius, so entries are kept out to a million units. Step passes it so that distance
// never drops an entry in a test about something else.
constexpr float kInstanceFarRadiusSquared = 1.0e12f;

/// Weapon fire that records its explosions.
class InstanceRecordingWeapons final : public WeaponFire
{
public:
    // Explode fills this by position in a braced list, so the order of the fields has to stay the
    // order of Explode's parameters.
    struct Blast
    {
        Vector4 m_centre;
        float m_strength;
        float m_radius;
        uint32_t m_word;
        uint32_t m_setting;
        const void* m_excluded;
    };
    void Explode(const Vector4& centre, float strength, float radius, uint32_t word, uint32_t setting,
                 const void* excluded) override
    {
        m_blasts.push_back({centre, strength, radius, word, setting, excluded});
    }
    // The result is the distance from the segment's start, which holds for a flight parallel to
    // the x axis; y and z are not looked at. The start counts as reached and the end does not, so
    // a character standing exactly where two consecutive segments meet is found by the second one
    // and not by both. A segment that runs towards lower x, or keeps its x, gives kNoHit.
    float NearestCharacterOnSegment(const Vector4& start, const Vector4& end, const void*) override
    {
        // A character stands across the x axis at m_characterX.
        if (start.x <= m_characterX && end.x > m_characterX)
            return m_characterX - start.x;
        return kNoHit;
    }

    std::vector<Blast> m_blasts;
    // The default lies far beyond the flights made here, so rockets pass freely until a test moves
    // the character into their way.
    float m_characterX = 1.0e9f;
};

/// A physics world with room for `bodies` unit boxes, the lists working in it, a GLUT table with
/// the grenade and rocket keys when asked, and recording weapon fire.
class InstanceListsFixture : public ::testing::Test
{
protected:
    explicit InstanceListsFixture(int32_t bodies = 24)
        : m_world(MakeCapacities(bodies), {0.0f, 0.0f, 0.0f, 0.0f})
    {
        m_box.m_kind = ECollisionShapeKind_Box;
        m_box.m_dimensions = {0.5f, 0.5f, 0.5f, 0.0f};
        m_box.m_localMatrix = Matrix44::Identity();
        EXPECT_TRUE(m_shapes.Initialise(1, &m_box, 0.9f, 0));
        // The table's slots take pointers to unrelated classes, so the pointer is turned into the
        // service's base class before it is stored, the type a user of the slot expects.
        ServiceTable[EWorldService_WeaponFire] = static_cast<WeaponFire*>(&m_weapons);
        m_lists.SetPhysicsWorld(m_world.Get());
    }
    ~InstanceListsFixture() override
    {
        // The pieces and grenades hold bodies of m_world, so the lists are emptied while that
        // world and the registered services still exist.
        m_lists.ClearAll();
        ServiceTable[EWorldService_WeaponFire] = nullptr;
        ServiceTable[EService_IdLookupTable] = nullptr;
    }

    // Static because the constructor calls it in its initialiser list, before the fixture's
    // members are built. The other capacities keep their defaults.
    static PhysicsWorldCapacities MakeCapacities(int32_t bodies)
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = bodies;
        return capacities;
    }

    // The table starts with its number of pairs, and the pairs follow from byte 8, each a 16-bit
    // key and a 16-bit model id. Key 75 gives the rocket's model and key 21 the grenade's. Without
    // the grenade the count is 1 and the bytes at 12 and 14 are left out, which is how a test gets
    // a table that lacks key 21.
    void LoadLookUp(bool withGrenade)
    {
        ChunkBytes bytes;
        bytes.U32(0, withGrenade ? 2 : 1).U16(8, 75).U16(10, uint16_t(kInstanceRocketModel));
        if (withGrenade)
            bytes.U16(12, 21).U16(14, uint16_t(kInstanceGrenadeModel));
        m_lookUpImage.Add(LevelChunkKinds::kGlut, 2, bytes.m_bytes);
        // A failed ASSERT leaves this helper and not the test that called it. The table is then
        // not registered, and the additions that depend on it fail in the test itself.
        ASSERT_TRUE(m_lookUpImage.Attach());
        m_lookUp.AttachChunk(m_lookUpImage.Archive(), 0);
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_lookUp);
    }

    // Gives null when the world has no room for another body. Callers either check for that or
    // count on having asked for enough bodies.
    PhysicsBody* MakeBody(float x)
    {
        PhysicsBody* body = nullptr;
        if (m_world->AddBody(&m_shapes, {x, 0.0f, 0.0f, 1.0f}, Quaternion::Identity(), body) != EPhysicsResult_Success)
            return nullptr;
        return body;
    }

    // The model id names table 1 in its upper half and entry 2 in its lower half; the unload test
    // relies on that table number. The source is the number of the static set the piece came from.
    // When no body could be made, the && keeps the record away from the lists and the result is
    // false.
    bool AddPiece(float x, uint32_t source = 0)
    {
        PieceSpawnRecord record;
        record.m_body = MakeBody(x);
        record.m_modelId = 1 << 16 | 2;
        record.m_userPointer = 1;
        record.m_source = source;
        return record.m_body != nullptr && m_lists.AddPhysicsPiece(record);
    }

    // One step is one pass over the lists with the viewer at the origin, not one update of each
    // entry. Tests therefore multiply by the kind's period: Step(2 * 60) gives a rocket 60
    // updates, and Step(4 * 16) gives a grenade 16.
    void Step(uint32_t steps = 1)
    {
        for (uint32_t i = 0; i < steps; ++i)
            m_lists.Update(0.0f, 0.0f, kInstanceFarRadiusSquared);
    }

    // Members are destroyed from the last to the first. The lists therefore go before the bodies'
    // shapes and the world, and the registry scope outlasts them all, so keep m_lists last and
    // m_registry first.
    ServiceRegistryScope m_registry;
    ScopedPhysicsWorld m_world;
    CollisionShape m_box{};
    ShapeSet m_shapes{};
    InstanceRecordingWeapons m_weapons;
    IdLookupTable m_lookUp;
    ChunkImage m_lookUpImage;
    ChunkImageLoader m_loader;
    WorldInstanceLists m_lists;
};

class InstanceEvictionFixture : public InstanceListsFixture
{
protected:
    // One body more than the 20 pieces the list holds. The twenty-first piece then uses up the
    // world, and a free body afterwards can come only from the eviction.
    InstanceEvictionFixture() : InstanceListsFixture(21) {}
};

/// A rocket as its launcher hands it over: how fast it ends up, whether it speeds up to that, and
/// the 200 m it flies.
RocketSpawnRecord Launched(const Vector4& velocity, float targetSpeed, int32_t mode)
{
    RocketSpawnRecord spawn;
    spawn.m_velocity = velocity;
    spawn.m_targetSpeed = targetSpeed;
    spawn.m_mode = mode;
    // The count carries the range in whole metres, so a rocket launched this way ends after 200 m
    // unless it meets something first.
    spawn.m_count = int32_t(RocketRecord::kRange);
    return spawn;
}
} // namespace

TEST_F(InstanceEvictionFixture, TheTwentyFirstPieceEvictsTheTailWhichGivesBackItsBody)
{
    // Each piece stands at an x equal to its turn, so the x read back from the head or the tail
    // tells which piece it is.
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(AddPiece(float(i))) << i;
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 20u);
    EXPECT_FLOAT_EQ(m_lists.GetPieces().Tail()->m_value.m_matrix.m_rows[3].x, 0.0f) << "the oldest is the tail";

    // The body is made apart from the piece so that the world can be seen to be full before the
    // list gets the chance to evict anything.
    PhysicsBody* const last = MakeBody(20.0f);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Failure) << "every body of the world is in use";
    PieceSpawnRecord record;
    record.m_body = last;
    record.m_modelId = 1 << 16 | 2;
    ASSERT_TRUE(m_lists.AddPhysicsPiece(record));
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 20u);
    EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Success) << "the evicted piece's body went back to the world";
    EXPECT_FLOAT_EQ(m_lists.GetPieces().Head()->m_value.m_matrix.m_rows[3].x, 20.0f) << "new entries go to the head";
    // Piece 0 is gone and piece 1 has become the oldest, so exactly one entry was evicted.
    EXPECT_FLOAT_EQ(m_lists.GetPieces().Tail()->m_value.m_matrix.m_rows[3].x, 1.0f);
}

// Pieces, painted pieces and grenades have a period of 4, debris and rockets 2, fragments 12 and
// flashes 1. Twelve is the first step at which all of these meet. Each pass changes or records
// something that an update must alter, runs one step, and compares what moved with the period.
TEST_F(InstanceListsFixture, AtStepTwelveEveryListIsUpdatedAndEachOnItsOwnPeriodBefore)
{
    LoadLookUp(true);
    ASSERT_TRUE(AddPiece(0.0f));
    PieceSpawnRecord painted;
    painted.m_body = MakeBody(0.0f);
    ASSERT_TRUE(m_lists.AddPaintedPiece(painted));
    DebrisSpawnRecord debris;
    debris.m_linearVelocity = {6.0f, 0.0f, 0.0f, 0.0f};
    DebrisRecord* flying = nullptr;
    ASSERT_TRUE(m_lists.AddDebris(debris, &flying));
    // A timer this long keeps the piece in plain flight for the whole test: it neither lands nor
    // looks for ground, so its x changes with each update it gets.
    flying->m_timer = 100000;
    FragmentRecord* fragment = nullptr;
    ASSERT_TRUE(m_lists.AddFragment({}, &fragment));
    // A released fragment leaves the list at its next update, so an empty list is the sign that
    // the fragments were updated. It stays empty from then on, which is why the loop can't simply
    // be made longer than twelve steps.
    fragment->m_released = 1;
    GrenadeSpawnRecord grenade;
    grenade.m_velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    WorldInstance* thrown = nullptr;
    ASSERT_TRUE(m_lists.AddGrenade(grenade, &thrown));
    // With the target equal to the launch speed the rocket flies evenly. Its six updates cover 30
    // * 6 / 60 = 3 m, well short of its range, so the pointer stays good throughout.
    RocketSpawnRecord rocket = Launched({30.0f, 0.0f, 0.0f, 0.0f}, 30.0f, 0);
    RocketRecord* fired = nullptr;
    ASSERT_TRUE(m_lists.AddRocket(rocket, &fired));

    for (uint32_t n = 1; n <= 12; ++n)
    {
        // Move the bodies so a refresh shows, and give the flashes a fresh entry to age.
        for (WorldInstance& piece : m_lists.GetPieces())
            piece.m_body->SetPosition({float(n), 0.0f, 0.0f, 1.0f});
        for (WorldInstance& piece : m_lists.GetPaintedPieces())
            piece.m_body->SetPosition({float(n), 0.0f, 0.0f, 1.0f});
        FlashRecord* flash = nullptr;
        // A flash lives for three updates, so one added before the loop would be gone by the
        // fourth step. The fresh one is read just after its first update.
        ASSERT_TRUE(m_lists.AddFlash({}, &flash));
        // These are taken before the step, since an update is recognised by the difference it
        // makes to them.
        const float debrisX = flying->m_matrix.m_rows[3].x;
        const float rocketX = fired->GetPosition().x;
        const int32_t fuse = thrown->m_fuse;

        Step();
        ASSERT_EQ(m_lists.GetStepCount(), n);
        // The matrix follows the body only when the piece is updated. At step 5 the body stands at
        // x = 5 while the matrix still says 4, so the comparison is false until step 8. Small
        // whole numbers are exact in a float, so == is enough.
        const bool pieces = m_lists.GetPieces().Head()->m_value.m_matrix.m_rows[3].x == float(n);
        const bool paintedDone = m_lists.GetPaintedPieces().Head()->m_value.m_matrix.m_rows[3].x == float(n);
        const bool debrisDone = flying->m_matrix.m_rows[3].x != debrisX;
        const bool fragmentDone = m_lists.GetCount(WorldInstanceLists::EList_Fragments) == 0;
        const bool grenadeDone = thrown->m_fuse != fuse;
        const bool flashDone = flash->m_intensity == 0.5f;
        const bool rocketDone = fired->GetPosition().x != rocketX;
        EXPECT_EQ(pieces, n % 4 == 0) << n;
        EXPECT_EQ(debrisDone, n % 2 == 0) << n;
        EXPECT_EQ(fragmentDone, n % 12 == 0) << n;
        EXPECT_EQ(paintedDone, n % 4 == 0) << n;
        EXPECT_EQ(grenadeDone, n % 4 == 0) << n;
        EXPECT_TRUE(flashDone) << n;
        EXPECT_EQ(rocketDone, n % 2 == 0) << n;
    }
}

TEST_F(InstanceListsFixture, ClearKindSevenDoesNothingAndAKindClearsOnlyItsList)
{
    ASSERT_TRUE(AddPiece(0.0f));
    ASSERT_TRUE(m_lists.AddDebris({}));
    ASSERT_TRUE(m_lists.AddFragment({}));
    ASSERT_TRUE(m_lists.AddFlash({}));
    m_lists.ClearKind(7);
    // These are the four lists filled above, each still holding its one entry after the clear of
    // kind 7.
    for (uint32_t list : {0u, 1u, 2u, 5u})
        EXPECT_EQ(m_lists.GetCount(list), 1u) << list;
    m_lists.ClearKind(WorldInstanceLists::EList_Debris);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Debris), 0u);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 1u);
    m_lists.ClearAll();
    EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Success);
    for (uint32_t list = 0; list < WorldInstanceLists::EList_Count; ++list)
        EXPECT_EQ(m_lists.GetCount(list), 0u) << list;
}

TEST_F(InstanceListsFixture, EntriesBeyondTheViewerAreDropped)
{
    ASSERT_TRUE(AddPiece(50.0f));
    ASSERT_TRUE(AddPiece(5.0f));
    DebrisSpawnRecord far;
    // Placed along z where the pieces stand along x, so both horizontal axes are shown to count
    // towards the distance.
    far.m_matrix.m_rows[3] = {0.0f, 0.0f, 80.0f, 1.0f};
    ASSERT_TRUE(m_lists.AddDebris(far));
    // Four passes are the least that reach the pieces, which have a period of 4; the debris gets
    // two updates on the way. Against 40 * 40 = 1600, the piece at 50 (2500) and the debris at 80
    // (6400) are too far, while the piece at 5 (25) stays.
    for (int i = 0; i < 4; ++i)
        m_lists.Update(0.0f, 0.0f, 40.0f * 40.0f);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 1u);
    EXPECT_FLOAT_EQ(m_lists.GetPieces().Head()->m_value.m_matrix.m_rows[3].x, 5.0f);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Debris), 0u);
}

// The record is updated directly and not through the lists, so each call is one debris update,
// whatever the schedule says.
TEST_F(InstanceListsFixture, DebrisWithNoGroundTurnsBackAndEndsBelowMinus500)
{
    DebrisSpawnRecord spawn;
    spawn.m_linearVelocity = {3.0f, 2.0f, -1.0f, 0.0f};
    DebrisRecord debris;
    ASSERT_TRUE(debris.Initialise(spawn));
    WorldInstanceServices services;
    services.m_physics = m_world.Get();
    // The flag is shared by the debris of one pass: the piece that casts a ray for ground sets it
    // to false, and the rest have to wait for a later pass.
    bool mayCast = true;
    ASSERT_FALSE(debris.Update(services, mayCast));
    EXPECT_FALSE(mayCast) << "the pass's one cast was used";
    EXPECT_EQ(debris.m_timer, DebrisRecord::kNoGroundTimer);
    // Finding no ground reverses the horizontal flight at full speed, 3 to -3 and -1 to 1, unlike
    // a bounce, which halves it.
    EXPECT_FLOAT_EQ(debris.m_linearVelocity.x, -3.0f);
    EXPECT_FLOAT_EQ(debris.m_linearVelocity.z, 1.0f);
    EXPECT_LT(debris.m_linearVelocity.y, 0.0f) << "the vertical part was zeroed, then fell one update";

    // Starts at 1 for the update already made. The flag stays false in the loop, so the piece gets
    // no second cast and simply falls. The limit of 2000 ends the loop even if the piece never
    // finishes.
    uint32_t updates = 1;
    while (!debris.Update(services, mayCast) && updates < 2000)
        ++updates;
    EXPECT_LT(updates, 1200u) << "it fell away before looking for ground again";
    EXPECT_LT(debris.m_matrix.m_rows[3].y, DebrisRecord::kLowestHeight);
    EXPECT_EQ(debris.m_timer, DebrisRecord::kFinished);
}

// The timer counts through the whole life here: 2, 1, then -1 at the landing, down to -600 at full
// strength, and on to -1200 while fading.
TEST_F(InstanceListsFixture, RestingDebrisFadesFromMinus600AndGoesAtMinus1200)
{
    DebrisRecord debris;
    ASSERT_TRUE(debris.Initialise({}));
    debris.m_timer = 2;
    debris.m_linearVelocity = {0.1f, -0.2f, 0.0f, 0.0f};
    // No physics world is set, and none is needed: the timer is above zero and casting is not
    // allowed, so the piece never asks for ground.
    WorldInstanceServices services;
    bool mayCast = false;
    ASSERT_FALSE(debris.Update(services, mayCast));
    ASSERT_FALSE(debris.Update(services, mayCast));
    EXPECT_EQ(debris.m_timer, -1) << "slow on landing: it rests";
    const Vector4 rest = debris.m_matrix.m_rows[3];
    uint32_t updates = 0;
    while (debris.m_timer > -600)
    {
        ASSERT_FALSE(debris.Update(services, mayCast));
        ++updates;
    }
    // From -1 to -600, one per update, is 599 updates.
    EXPECT_EQ(updates, 599u);
    EXPECT_FLOAT_EQ(debris.GetFadeAlpha(), 1.0f) << "fading starts below -600";
    ASSERT_FALSE(debris.Update(services, mayCast));
    // At -601 there are 599 of the 600 fading updates left, so the alpha has just begun to drop
    // from 1.
    EXPECT_NEAR(debris.GetFadeAlpha(), 599.0f / 600.0f, 1e-6f);
    // The call that returns true is not counted by the loop, and neither was the fading update
    // just before it. From -601 to -1200 the loop counts 598, so updates ends at 599 + 598 = 1197,
    // and the 2 added below make up the 1199.
    while (!debris.Update(services, mayCast))
        ++updates;
    EXPECT_EQ(debris.m_timer, DebrisRecord::kFinished);
    EXPECT_EQ(updates + 2, 1199u) << "1199 updates of rest in all, the fading one and the last included";
    EXPECT_FLOAT_EQ(debris.m_matrix.m_rows[3].y, rest.y) << "a resting piece does not move";
}

TEST_F(InstanceListsFixture, AFastLandingBouncesAtHalfSpeedAndReversedSpin)
{
    DebrisRecord debris;
    ASSERT_TRUE(debris.Initialise({}));
    // With one update left, the very next call is the landing.
    debris.m_timer = 1;
    debris.m_linearVelocity = {4.0f, -6.0f, 2.0f, 0.0f};
    debris.m_angularVelocity = {1.0f, 0.0f, -2.0f, 0.0f};
    WorldInstanceServices services;
    bool mayCast = false;
    ASSERT_FALSE(debris.Update(services, mayCast));
    EXPECT_FLOAT_EQ(debris.m_linearVelocity.x, 2.0f);
    // The bounce turns -6 into 3 and the fall of this update is taken off afterwards. Falling
    // before bouncing would give a value above 3 instead.
    EXPECT_FLOAT_EQ(debris.m_linearVelocity.y, 3.0f - DebrisRecord::kFallPerUpdate);
    EXPECT_FLOAT_EQ(debris.m_linearVelocity.z, 1.0f);
    EXPECT_FLOAT_EQ(debris.m_angularVelocity.x, -0.5f);
    EXPECT_FLOAT_EQ(debris.m_angularVelocity.z, 1.0f);
    // Zero means that the piece is in the air with its next landing still unknown, while -1 would
    // mean that it rests.
    EXPECT_EQ(debris.m_timer, 0) << "the next landing is worked out on a later pass";
}

TEST_F(InstanceListsFixture, ARocketAtTenAcceleratesAtFiveUntilPast25ThenKeepsItsSpeed)
{
    LoadLookUp(false);
    RocketSpawnRecord spawn = Launched({10.0f, 0.0f, 0.0f, 0.0f}, 25.0f, RocketSpawnRecord::kAcceleratingMode);
    RocketRecord* rocket = nullptr;
    ASSERT_TRUE(m_lists.AddRocket(spawn, &rocket));
    EXPECT_EQ(rocket->m_modelId, PropModelTable::ExpandModelId(kInstanceRocketModel));
    EXPECT_FLOAT_EQ(rocket->m_targetSpeed, 25.0f);
    EXPECT_FLOAT_EQ(rocket->m_acceleration, 5.0f);
    // Rockets have a period of 2, so this is 60 rocket updates, or one second of flight: 10 + 5 =
    // 15.
    Step(2 * 60);
    EXPECT_NEAR(rocket->m_speed, 15.0f, 1e-3f) << "one second at 5 per second";
    // Reaching 25 takes 120 more updates, so 200 leave time to pass it and settle. All the flight
    // so far comes to about 86 m, so the rocket is still within its range.
    Step(2 * 200);
    EXPECT_GT(rocket->m_speed, 25.0f);
    // The speed is not cut back to its target. It may overshoot by one update's gain, 5 / 60 or
    // about 0.083, and acceleration then stops.
    EXPECT_LT(rocket->m_speed, 25.0f + 5.0f / 60.0f + 1e-3f);
    EXPECT_FLOAT_EQ(rocket->m_acceleration, 0.0f);
    const float kept = rocket->m_speed;
    Step(2);
    EXPECT_FLOAT_EQ(rocket->m_speed, kept);

    RocketSpawnRecord fast = Launched({0.0f, 0.0f, 40.0f, 0.0f}, 40.0f, 0);
    RocketRecord* other = nullptr;
    ASSERT_TRUE(m_lists.AddRocket(fast, &other));
    EXPECT_FLOAT_EQ(other->m_targetSpeed, 40.0f);
    EXPECT_FLOAT_EQ(other->m_acceleration, 0.0f);
    // The rocket's z row points back along its flight, whereas a grenade's points forward. Code
    // that orients either kind can't borrow the other's direction.
    EXPECT_NEAR(other->m_matrix.m_rows[2].z, -1.0f, 1e-4f) << "opposite to its flight: half a turn";
}

TEST_F(InstanceListsFixture, ARocketExplodesWhereItMeetsACharacterOrWhereItsRangeEnds)
{
    LoadLookUp(false);
    m_weapons.m_characterX = 30.0f;
    RocketSpawnRecord spawn = Launched({40.0f, 0.0f, 0.0f, 0.0f}, 40.0f, 0);
    // Only the address matters: it is handed through to the explosion as the one to leave out.
    int owner = 0;
    spawn.m_owner = &owner;
    ASSERT_TRUE(m_lists.AddRocket(spawn));
    // At 40 per second the rocket covers two thirds of a metre in an update and needs about 45
    // updates to reach x = 30, so 60 are enough.
    Step(2 * 60);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Rockets), 0u);
    ASSERT_EQ(m_weapons.m_blasts.size(), 1u);
    EXPECT_NEAR(m_weapons.m_blasts[0].m_centre.x, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m_weapons.m_blasts[0].m_strength, 2.0f);
    EXPECT_FLOAT_EQ(m_weapons.m_blasts[0].m_radius, 8.5f);
    EXPECT_EQ(m_weapons.m_blasts[0].m_word, 6u);
    EXPECT_EQ(m_weapons.m_blasts[0].m_setting, 2u);
    EXPECT_EQ(m_weapons.m_blasts[0].m_excluded, &owner);

    // This flight keeps x at 0, so its segments never cross the character at 30 and the range
    // alone ends it. At 60 per second it covers 1 m an update: 200 updates to the end, out of the
    // 240 that the steps give.
    spawn = Launched({0.0f, 0.0f, -60.0f, 0.0f}, 60.0f, 0);
    ASSERT_TRUE(m_lists.AddRocket(spawn));
    Step(2 * 60 * 4);
    ASSERT_EQ(m_weapons.m_blasts.size(), 2u);
    EXPECT_NEAR(m_weapons.m_blasts[1].m_centre.z, -RocketRecord::kRange, 1e-2f) << "where its range ended";
}

TEST_F(InstanceListsFixture, AFlashEndsOnItsThirdUpdateAndBlendsItsIntensity)
{
    FlashRecord* flash = nullptr;
    ASSERT_TRUE(m_lists.AddFlash({}, &flash));
    EXPECT_EQ(flash->m_modelId, 0xFFFFu) << "no look-up table: no model";
    Step();
    // The first update halves the intensity, and the argument blends from the value before it to
    // the one after it: halfway between 1 and 0.5 is 0.75.
    EXPECT_FLOAT_EQ(flash->IntensityAt(0.5f), 0.75f);
    Step();
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Flashes), 1u);
    Step();
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Flashes), 0u);
}

// The grenade's model comes from key 21. Without it AddGrenade returns false and leaves the list
// as it was, whether the whole table is absent or just that key.
TEST_F(InstanceListsFixture, NoGrenadeWithoutLookUpKey21)
{
    GrenadeSpawnRecord spawn;
    spawn.m_position = {0.0f, 1.0f, 0.0f, 1.0f};
    spawn.m_velocity = {0.0f, 0.0f, -5.0f, 0.0f};
    EXPECT_FALSE(m_lists.AddGrenade(spawn)) << "no table";
    LoadLookUp(false);
    EXPECT_FALSE(m_lists.AddGrenade(spawn)) << "a table without key 21";
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Grenades), 0u);
}

TEST_F(InstanceListsFixture, AGrenadeFliesOnItsBodyAndGoesOffWhenItsFuseIsSpent)
{
    LoadLookUp(true);
    GrenadeSpawnRecord spawn;
    spawn.m_position = {0.0f, 1.0f, 0.0f, 1.0f};
    spawn.m_velocity = {0.0f, 0.0f, -5.0f, 0.0f};
    spawn.m_shortFuse = true;
    WorldInstance* grenade = nullptr;
    ASSERT_TRUE(m_lists.AddGrenade(spawn, &grenade));
    ASSERT_NE(grenade->m_body, nullptr);
    EXPECT_EQ(grenade->m_fuse, WorldInstance::kShortGrenadeFuse);
    EXPECT_EQ(grenade->m_body->GetCollisionGroup(), WorldInstance::kGrenadeGroup);
    EXPECT_FLOAT_EQ(grenade->m_body->GetMass(), WorldInstance::kGrenadeMass);
    EXPECT_NEAR(grenade->m_matrix.m_rows[2].z, -1.0f, 1e-4f) << "turned from +z to its flight along -z";

    // The iterator keeps the place between calls, and the call returns false at the end. The
    // grenade is the one entry of either kind, so the second call already ends the walk.
    WorldInstanceLists::Kind4Or6Iterator iterator;
    WorldInstanceLists::Kind4Or6Item item;
    ASSERT_TRUE(m_lists.NextKind4Or6(iterator, item));
    EXPECT_EQ(item.m_kind, 4u);
    EXPECT_FLOAT_EQ(item.m_velocity.z, -5.0f);
    EXPECT_FALSE(m_lists.NextKind4Or6(iterator, item));

    // Sixteen grenade updates leave the short fuse at -1 with the grenade still held. The
    // seventeenth, four steps later, sets it off, so a fuse below zero is not by itself the end.
    Step(4 * 16);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Grenades), 1u) << "the fuse reached -1 only";
    EXPECT_TRUE(m_weapons.m_blasts.empty());
    Step(4);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Grenades), 0u);
    ASSERT_EQ(m_weapons.m_blasts.size(), 1u);
    EXPECT_EQ(m_weapons.m_blasts[0].m_excluded, nullptr);
    EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Success);
}

// Entries are tied to loaded data in two ways: by the number of the set they came from, and by the
// table in the upper half of their model id. One piece and the debris come from set 7, the other
// piece from set 8, and the fragment's model lies in table 3.
TEST_F(InstanceListsFixture, AnUnloadedSetOrModelTableTakesItsEntriesAlong)
{
    ASSERT_TRUE(AddPiece(0.0f, 7));
    ASSERT_TRUE(AddPiece(1.0f, 8));
    DebrisSpawnRecord debris;
    debris.m_source = 7;
    ASSERT_TRUE(m_lists.AddDebris(debris));
    FragmentSpawnRecord fragment;
    fragment.m_modelId = 3 << 16 | 1;
    ASSERT_TRUE(m_lists.AddFragment(fragment));

    ChunkManager blocks(LevelChunkKinds::kGebiRule, 2, 1);
    ChunkHandler* const block = m_loader.Load(blocks, LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(7, {}));
    ASSERT_TRUE(block->HasData());
    m_lists.OnResourceEvent({ResourceEvent::EEvent_Attached, block, 0}, WorldInstanceLists::ESource_InstanceBlock);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 2u) << "only unloads count";
    // The block still has its data when the unload is announced, because its number, 7, is what
    // picks out the entries to drop.
    m_lists.OnResourceEvent({ResourceEvent::EEvent_Detached, block, 0}, WorldInstanceLists::ESource_InstanceBlock);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 1u);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Debris), 0u);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Fragments), 1u);

    // Any table naming itself 3 in its first word.
    ChunkManager tables(LevelChunkKinds::kGlutRule, 2, 1);
    // As a GLUT chunk the first word is a count, so three pairs have to follow for it to load.
    // Taken as a model table, the same word is the table's number, 3.
    ChunkHandler* const table =
        m_loader.Load(tables, LevelChunkKinds::kGlut, 2, ChunkBytes().U32(0, 3).U16(8, 1).U16(10, 1).U16(12, 2).U16(14, 2).U16(16, 3).U16(18, 3).m_bytes);
    ASSERT_TRUE(table->HasData());
    m_lists.OnResourceEvent({ResourceEvent::EEvent_Detached, table, 0}, WorldInstanceLists::ESource_ModelTable);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Fragments), 0u);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 1u) << "its model lies in table 1";
}

// Packing cuts off the fraction: 0.5 * 255 = 127.5 becomes 127. The way back therefore gives about
// 0.498 and not 0.5, so packing and unpacking is not exact.
TEST(WorldInstanceColourTests, PackedColoursScaleBy255AndBack)
{
    const PackedColour packed = PackedColour::FromFloats({1.0f, 0.5f, 0.0f, 2.0f});
    EXPECT_EQ(packed.m_bytes[0], 255);
    EXPECT_EQ(packed.m_bytes[1], 127);
    EXPECT_EQ(packed.m_bytes[2], 0);
    EXPECT_EQ(packed.m_bytes[3], 255) << "clamped to 1";
    EXPECT_FLOAT_EQ(packed.ToFloats().y, 127.0f / 255.0f);
}

namespace
{
constexpr uint32_t kInstancePropTable = 1;
constexpr uint32_t kInstancePropModel = kInstancePropTable << 16 | 0;

/// The real props service knocking a prop loose into the real lists.
class InstancePropsFixture : public InstanceListsFixture
{
protected:
    // The physics blob and the prop table are both filed under table number 1, so the model's
    // shape index 0 leads to the blob's first shape set. The blob has to be registered before a
    // prop of this model is made.
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        PhysicsBlobWriter blob;
        PhysicsBlobShapeSet post;
        post.m_shapes.push_back(PhysicsBlobShape::Box({0.2f, 2.0f, 0.2f, 0.0f}, Matrix44::Identity(), 1));
        blob.AddShapeSet(post);
        const std::vector<uint8_t> bytes = blob.Write();
        // Words of 64 bits give the blob 8-byte alignment, which a byte vector does not promise.
        // Dividing by 8 and adding 1 leaves room for a size that is no multiple of 8: 20 bytes get
        // 3 words.
        m_blobStorage.reset(new uint64_t[bytes.size() / 8 + 1]);
        std::memcpy(m_blobStorage.get(), bytes.data(), bytes.size());
        PhysicsDataBlob* resolved = nullptr;
        ASSERT_TRUE(PhysicsDataBlob::Resolve(m_blobStorage.get(), bytes.size(), resolved));
        ASSERT_EQ(RegisterDataBlob(*m_world.Get(), resolved, kInstancePropTable), EPhysicsResult_Success);

        PropTableWriter writer(kInstancePropTable);
        PropTableModel model;
        model.m_modelId = kInstancePropModel;
        model.m_shape = 0;
        // The box reaches 2 either way from its centre, so a shift of -2 puts the model's origin
        // at the foot of the post.
        model.m_toBody.m_rows[3] = {0.0f, -2.0f, 0.0f, 1.0f};
        writer.AddModel(model);
        m_table = writer.Write();
        m_props.SetPhysicsWorld(m_world.Get());
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
        // Nothing else here connects the props to these lists: a prop that is knocked loose
        // reaches them through this slot.
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        ServiceTable[EWorldService_WorldProps] = &m_props;
    }
    // TearDown runs before the fixture is destroyed, so neither slot is left pointing at a member
    // that has gone.
    void TearDown() override
    {
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
        ServiceTable[EWorldService_WorldProps] = nullptr;
    }

    std::unique_ptr<uint64_t[]> m_blobStorage;
    std::vector<uint8_t> m_table;
    WorldProps m_props;
};
} // namespace

TEST_F(InstancePropsFixture, APropKnockedLooseBecomesAPhysicsPieceWhoseBodyNamesIt)
{
    PropSpawnParams params;
    params.Init();
    params.m_modelId = kInstancePropModel;
    params.m_matrix.m_rows[3] = {3.0f, 0.0f, 0.0f, 1.0f};
    const PropHandle prop = m_props.CreateProp(params);
    ASSERT_FALSE(prop.IsNull());
    PropImpact impact;
    impact.Init();
    impact.m_strength = 0.5f;
    impact.m_impulse = {2.0f, 0.0f, 0.0f, 0.0f};
    const PropImpact result = m_props.OnHit({PropHitTarget::EKind_Prop, prop.m_prop, 0}, impact);
    EXPECT_EQ(result.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_FALSE(m_props.IsValid(prop));

    ASSERT_EQ(m_lists.GetCount(WorldInstanceLists::EList_PhysicsPieces), 1u);
    WorldInstance& piece = m_lists.GetPieces().Head()->m_value;
    ASSERT_NE(piece.m_body, nullptr);
    EXPECT_EQ(piece.m_modelId, kInstancePropModel);
    EXPECT_FLOAT_EQ(piece.m_bodyRelative.m_rows[3].y, -2.0f) << "the model sits below its body's centre";
    // The prop stood at y = 0, its body's centre is 2 higher, and the relative matrix takes the 2
    // off again.
    EXPECT_NEAR(piece.DrawMatrix(0.0f).m_rows[3].y, 0.0f, 1e-4f) << "drawn where the prop stood";
    EXPECT_GT(piece.m_body->GetLinearVelocity().x, 1.0f) << "pushed by the hit";

    // The body's owner lies in the lists' array: contacts name it a world instance.
    WorldObjectRef ref;
    MakeWorldObjectRef(reinterpret_cast<const void*>(piece.m_body->GetOwnerKind()), ref);
    EXPECT_EQ(ref.m_kind, uint32_t(EWorldObjectKind_InstanceListObject));
    // The body carries the address of the list entry itself, so an entry must not be moved in
    // memory while its body still names it.
    EXPECT_EQ(ref.m_first, &piece);

    m_lists.ClearAll();
    EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Success);
}
