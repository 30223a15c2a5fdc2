// Gadgets, pickups and cop spawns made from mission records: the props they place through the
// demo city's own tables, the collectables they put down, the police they call in.
#include "core/app/seams/CollectedPickupQuery.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/GadgetInstance.h"
#include "missions/entities/PickupInstance.h"
#include "missions/entities/SpawnPointInstances.h"
#include "missions/world/BlipManager.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/DemoPermanentTables.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace prop_instance_tests
{
// The first field of a mission record, which decides the class of the instance made from it. The
// casts in the tests rely on these pairings.
constexpr uint8_t kGadgetActor = 112;
constexpr uint8_t kPickupActor = 103;
constexpr uint8_t kCopSpawnActor = 118;
constexpr uint8_t kAiSpawnActor = 114;
constexpr uint8_t kAttachedPrimitiveActor = 4;
/// The demo city's target board.
constexpr int32_t kTargetGadget = 120;

// Keeps a line for every call and merges nothing, so an instance that adds its blip twice shows up
// as two entries. The object pointers are kept for comparison and are not followed.
class RecordingBlips final : public BlipManagerService
{
public:
    void AddTarget(int32_t kind, const void* object, TargetableObject* targetable) override
    {
        m_added.emplace_back(kind, object);
        // Added in step with m_added, so the same index in both lists belongs to the same call.
        m_targetables.push_back(targetable);
    }
    void RemoveTarget(int32_t kind, const void* object) override { m_removed.emplace_back(kind, object); }
    std::vector<std::pair<int32_t, const void*>> m_added;
    std::vector<std::pair<int32_t, const void*>> m_removed;
    std::vector<TargetableObject*> m_targetables;
};

// Stands in for the collectables service. m_made keeps everything ever put down, while m_held goes
// up and down with what is lying there now, so a test can tell a second spawn from one that was
// never removed.
class RecordingCollectables final : public CollectablesManagerService
{
public:
    struct Made
    {
        Matrix44 m_matrix;
        int32_t m_model;
        float m_value;
        bool m_option;
        // Held as a plain address: the tests compare it with the pickup they expect and do not
        // read through it.
        const void* m_owner;
    };
    ActiveEntityHandle Spawn(const Matrix44& matrix, int32_t model, float value, float /*time*/, bool option,
                             PickupInstance* owner) override
    {
        m_made.push_back({matrix, model, value, option, owner});
        ++m_held;
        // The handles share one node, but their second field is the number made so far: 1 for the
        // first, 2 for the second. It is never 0, because the entry is added before the size is
        // read.
        return {&m_node, uint32_t(m_made.size())};
    }
    void RemoveForOwner(const PickupInstance* owner) override
    {
        m_removed.push_back(owner);
        --m_held;
    }
    std::vector<Made> m_made;
    std::vector<const PickupInstance*> m_removed;
    ActiveEntityNode m_node;
    int32_t m_held = 0;
};

// Knows a single taken pickup, named by its two ids. With both left at -1, the pickups of these
// tests count as not taken.
class TakenPickups final : public CollectedPickupQuery
{
public:
    bool HasCollectedPickup(int32_t id, int32_t subId) const override { return id == m_id && subId == m_subId; }
    const char16_t* AddCollectedPickup(int32_t /*id*/, int32_t /*subId*/) override { return u""; }
    bool StartAutosaveWithNotice() override { return false; }
    int32_t m_id = -1;
    int32_t m_subId = -1;
};

// Records what the spawns ask of the police. It also plays a police force with m_ownUnits units of
// its own, which an AI spawn point can take away.
class RecordingPolice final : public PoliceResponse
{
public:
    struct Call
    {
        // Tells which of the two methods was called: true for a vehicle, false for an officer on
        // foot.
        bool m_vehicle;
        Vector4 m_position;
        float m_heading;
    };
    bool AddOfficerOnFoot(const Vector4& position, float heading) override
    {
        m_calls.push_back({false, position, heading});
        return true;
    }
    bool AddPoliceVehicle(const Vector4& position, float heading, const Vector4& /*velocity*/, int32_t /*placement*/,
                          bool heavy) override
    {
        // Checked here because the recorded call does not keep the flag. A failure is reported,
        // yet the call is still recorded and the test goes on.
        EXPECT_FALSE(heavy);
        m_calls.push_back({true, position, heading});
        return true;
    }
    // A plain sum of raises and lowerings, with no floor at 0, so a lowering without its raise
    // shows as a negative number.
    void AdjustDispatchSuppression(bool raise) override { m_suppression += raise ? 1 : -1; }
    uint32_t GetPoliceUnitCount(int32_t group) const override { return group == 0 ? m_ownUnits : 0; }
    // Units exist in group 0 alone and have no identity, so a valid index just lowers the count.
    // Another group or an index past the end answers false and changes nothing.
    bool RemovePoliceUnit(int32_t group, uint32_t index) override
    {
        if (group != 0 || index >= m_ownUnits)
            return false;
        --m_ownUnits;
        return true;
    }
    std::vector<Call> m_calls;
    int32_t m_suppression = 0;
    uint32_t m_ownUnits = 0;
};

/// A police unit that counts the living and remembers its start.
struct PlacedAt final : PositionedObject
{
    void GetPosition(Vector4& out) const override { out = m_at; }
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
};

// The spawn points make their unit through the object type registry, so a test has no hand in its
// construction. The living count and the last start are therefore static, shared by every unit.
class CountingUnit final : public PoliceUnit
{
public:
    CountingUnit() { ++s_living; }
    ~CountingUnit() override { --s_living; }
    void Start(const PoliceUnitStart& start) override
    {
        // The next unit to start overwrites this, so a test must check the values of one unit
        // before it activates another point.
        s_last = start;
        // The position is copied into the part that aiming reads through GetPositionedObject.
        m_placed.m_at = start.m_position;
    }
    // Damage is the opposite of health: 0.25 here is read as a health of 0.75 by the aim.
    float GetDamage() const override { return 0.25f; }
    // Points into the unit itself, so it is good for no longer than the unit lives.
    PositionedObject* GetPositionedObject() override { return &m_placed; }
    static int32_t s_living;
    static PoliceUnitStart s_last;

private:
    PlacedAt m_placed;
};
// Static, so it carries over from one test to the next. A test that makes units has to bring it
// back to 0 before it ends.
int32_t CountingUnit::s_living = 0;
PoliceUnitStart CountingUnit::s_last;

// The unsigned parameter lets a test combine flag bits and still store a value of four bytes.
MissionPropertySpec Flags(uint32_t flags)
{
    return Property("Flags", EPropertyType_Flags, ValueBytes(flags));
}

// The yaw is in radians, so 1.5707964 is a quarter turn.
MissionPropertySpec YawedMatrix(float x, float y, float z, float yaw)
{
    Matrix44 matrix = Matrix44::TurnAboutY(yaw);
    // The turn fills the upper rows and the place goes into row 3 afterwards. In the other order
    // the new matrix would wipe out the place.
    matrix.m_rows[3] = Vector4{x, y, z, 1.0f};
    return Property("Matrix", EPropertyType_Matrix, ValueBytes(matrix));
}

/// The mission system over the demo city's prop and look-up tables, with recording blips,
/// collectables and police.
class PropInstanceTest : public EntityMissionTest
{
protected:
    PropInstanceTest() : m_world(Capacities(), {0.0f, -9.81f, 0.0f, 0.0f}) {}

    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 16;
        return capacities;
    }

    void SetUp() override
    {
        EntityMissionTest::SetUp();
        // A failed ASSERT leaves SetUp at once and the test body is not run, but TearDown still
        // is, so TearDown must cope with a table that was not filled.
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        std::string error;
        // The tables are loaded into the props and the physics world, so the world has to exist
        // before this step, and the props are offered to the missions after it.
        ASSERT_TRUE(m_tables.Load(TAMSOL_DATA_SRC_DIR, m_props, *m_world.Get(), error)) << error;
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_tables.GetLookUp());
        ServiceTable[EWorldService_WorldProps] = &m_props;
        // A table entry has lost its type, so it must hold the address of the very interface its
        // reader casts back to. The casts see to that even where the base does not start at the
        // object's own address.
        ServiceTable[EWorldService_BlipManager] = static_cast<BlipManagerService*>(&m_blips);
        ServiceTable[EWorldService_CollectablesManager] = static_cast<CollectablesManagerService*>(&m_collectables);
        ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
        // This query is reached through a global pointer of its own and not through the table.
        // Both must be set before Activate, since some instances use them while being made.
        CollectedPickupQuery::Set(&m_taken);
    }

    void TearDown() override
    {
        // The base goes first, so that whatever it takes down can still reach the props, blips and
        // police.
        EntityMissionTest::TearDown();
        CollectedPickupQuery::Set(nullptr);
        // The table outlives the fixture, and entries left in it would point at members that are
        // about to be destroyed.
        for (const int slot :
             {int(EService_IdLookupTable), int(EWorldService_WorldProps), int(EWorldService_BlipManager),
              int(EWorldService_CollectablesManager), int(EWorldService_PoliceResponse)})
            ServiceTable[slot] = nullptr;
    }

    template <typename Class>
    Class* Instance(MissionInstance& mission, int32_t index)
    {
        // Gives null when the instance is of another class, which is why the tests check the
        // result before using it.
        return dynamic_cast<Class*>(mission.Actors().GetInstance(index));
    }

    // The type is the key that is looked up to find the model. The gadget stands at height 0 and
    // is not turned.
    static MissionRecordSpec Gadget(int32_t type, uint32_t flags, float x, float z)
    {
        return MissionRecordSpec{kGadgetActor,
                                 0,
                                 0,
                                 0,
                                 {MatrixProperty(x, 0.0f, z),
                                  Property("Gadget Type", EPropertyType_Integer, ValueBytes(type)), Flags(flags)}};
    }

    // Members are destroyed in reverse order, so the props go before the tables and the physics
    // world they were loaded with. Keep the world first.
    ScopedPhysicsWorld m_world;
    DemoPermanentTables m_tables;
    WorldProps m_props;
    RecordingBlips m_blips;
    RecordingCollectables m_collectables;
    RecordingPolice m_police;
    TakenPickups m_taken;
};

TEST_F(PropInstanceTest, AGadgetMakesOnePropAtItsPlacementAndDeactivateRemovesPropAndBlip)
{
    MissionSpec spec;
    spec.m_id = 41;
    // With both flags the prop and the blip are there as soon as the mission is active, without a
    // call to Activate.
    spec.m_actors = {
        Gadget(kTargetGadget, GadgetInstance::kFlagActivateOnCreate | GadgetInstance::kFlagBlip, 12.0f, -30.0f)};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const gadget = Instance<GadgetInstance>(*mission, 0);
    ASSERT_NE(gadget, nullptr);
    EXPECT_TRUE(gadget->IsActive());
    EXPECT_EQ(m_props.GetActiveCount(), 1);
    PropState state;
    // Succeeds for a prop that exists, which shows that the gadget's handle really leads to the
    // one counted above.
    ASSERT_TRUE(m_props.GetPropState(gadget->GetProp(), state));
    EXPECT_FLOAT_EQ(gadget->GetPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(gadget->GetPosition().z, -30.0f);
    EXPECT_TRUE(gadget->Activate()) << "a second activation keeps the one prop";
    EXPECT_EQ(m_props.GetActiveCount(), 1);
    // Still one entry after the second activation. The recorder merges nothing, so the gadget
    // itself must have held back the second blip.
    ASSERT_EQ(m_blips.m_added.size(), 1u);
    EXPECT_EQ(m_blips.m_added[0], std::make_pair(GadgetInstance::kBlipKind, static_cast<const void*>(gadget)));

    gadget->Deactivate();
    EXPECT_FALSE(gadget->IsActive());
    EXPECT_EQ(m_props.GetActiveCount(), 0);
    ASSERT_EQ(m_blips.m_removed.size(), 1u);
    EXPECT_EQ(m_blips.m_removed[0].second, gadget);
    // The gadget is inactive by now, so a repeated call must not ask the blip manager again for an
    // entry that is gone.
    gadget->Deactivate();
    EXPECT_EQ(m_blips.m_removed.size(), 1u) << "deactivating an inactive gadget does nothing";
}

TEST_F(PropInstanceTest, AGadgetWithoutAModelStillShowsItsBlipAndMakesNothing)
{
    MissionSpec spec;
    spec.m_id = 42;
    // Key 999 is not in the look-up table; bit 0 clear: nothing is made until activated.
    spec.m_actors = {Gadget(999, GadgetInstance::kFlagBlip, 0.0f, 0.0f), Gadget(kTargetGadget, 0, 4.0f, 4.0f)};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const missing = Instance<GadgetInstance>(*mission, 0);
    auto* const waiting = Instance<GadgetInstance>(*mission, 1);
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(waiting, nullptr);
    // The key is resolved when the instance is made, so the absent model is known before anyone
    // activates the gadget.
    EXPECT_EQ(missing->GetModelId(), GadgetInstance::kNoModel);
    EXPECT_FALSE(waiting->IsActive()) << "made only on activation without bit 0";
    EXPECT_EQ(m_props.GetActiveCount(), 0);

    // The answer tells whether a prop was made, not whether anything happened: it is false here
    // although the blip was added.
    EXPECT_FALSE(missing->Activate());
    EXPECT_EQ(m_props.GetActiveCount(), 0);
    EXPECT_EQ(m_blips.m_added.size(), 1u) << "the blip even without a prop";
    // This gadget has no blip flag, so it gets its prop without adding to the blips counted above.
    EXPECT_TRUE(waiting->Activate());
    EXPECT_EQ(m_props.GetActiveCount(), 1);
}

TEST_F(PropInstanceTest, AHitOnTheGadgetsPropIsItsPropEvent)
{
    MissionSpec spec;
    spec.m_id = 43;
    // Two equal boards six units apart: the second shows that the event goes by the prop that was
    // hit and not by the model.
    spec.m_actors = {Gadget(kTargetGadget, GadgetInstance::kFlagActivateOnCreate, 0.0f, 0.0f),
                     Gadget(kTargetGadget, GadgetInstance::kFlagActivateOnCreate, 6.0f, 0.0f)};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const hit = Instance<GadgetInstance>(*mission, 0);
    auto* const other = Instance<GadgetInstance>(*mission, 1);
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(hit->IsInState1());
    EXPECT_TRUE(IsInstanceAlive(hit)) << "a standing target lives";

    // The impulse of 8 points along x, and the strength is its length. The forced mark goes with
    // the hit, which the test needs to have an effect.
    PropImpact impact;
    impact.m_impulse = Vector4{8.0f, 0.0f, 0.0f, 0.0f};
    impact.m_strength = 8.0f;
    impact.m_forced = 1;
    // The prop is named through the gadget's handle, which must be read now: the hit releases the
    // prop, and the handle is null afterwards.
    const PropImpact result = m_props.OnHit({PropHitTarget::EKind_Prop, hit->GetProp().m_prop, 0}, impact);
    ASSERT_NE(result.m_result, uint32_t(EPropHitResult_Nothing)) << "the board gives way";
    EXPECT_EQ(hit->GetLastPropEvent(), int32_t(result.m_result));
    // Which of the two states follows depends on how the board gave way, so either will do. The
    // check before the hit showed that it was not yet in state 1.
    EXPECT_TRUE(hit->IsInState1() || hit->IsInState2());
    EXPECT_TRUE(hit->GetProp().IsNull()) << "the knocked prop was released";
    EXPECT_EQ(other->GetLastPropEvent(), 0) << "the other target heard nothing";
    EXPECT_TRUE(other->IsActive());
}

/// On the real blip manager: a gadget without a prop (its blip added all the same) and one knocked
/// over (the hit adds its blip again) keep one entry each, and deactivated they leave the prop list
/// as it was.
TEST_F(PropInstanceTest, GadgetsKeepOneBlipEntryEachAndDeactivatedLeaveNone)
{
    BlipManager blips;
    blips.Initialise();
    // Must be in the table before Activate, because the board adds its blip while it is being
    // made.
    ServiceTable[EWorldService_BlipManager] = static_cast<BlipManagerService*>(&blips);
    // The list need not start empty, so the checks below count from this number.
    const uint32_t before = blips.GetTargetCount(2);
    MissionSpec spec;
    spec.m_id = 44;
    spec.m_actors = {
        Gadget(999, GadgetInstance::kFlagBlip, 0.0f, 0.0f),
        Gadget(kTargetGadget, GadgetInstance::kFlagActivateOnCreate | GadgetInstance::kFlagBlip, 6.0f, 0.0f)};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const missing = Instance<GadgetInstance>(*mission, 0);
    auto* const board = Instance<GadgetInstance>(*mission, 1);
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(board, nullptr);
    // This gadget lacks the flag that activates it on creation, so its entry comes now, after the
    // board's. The two are the 2 added to the count.
    EXPECT_FALSE(missing->Activate());
    EXPECT_EQ(blips.GetTargetCount(2), before + 2);
    // The aim reads the board through its entry: where it stands, whole until it is knocked over.
    TargetRef aim;
    // The board was first to add an entry, so it sits at the old count: with 0 entries before, the
    // board is at 0 and the other gadget at 1.
    aim.SetBlipTarget3(blips.GetTarget(2, before)); // the board, made and shown as the mission was
    ASSERT_NE(aim.GetObject(), nullptr);
    EXPECT_FLOAT_EQ(aim.GetPosition().x, 6.0f);
    EXPECT_FLOAT_EQ(aim.GetHealth(), 1.0f);
    EXPECT_TRUE(aim.IsPriorityTarget());

    PropImpact impact;
    impact.m_impulse = Vector4{8.0f, 0.0f, 0.0f, 0.0f};
    impact.m_strength = 8.0f;
    impact.m_forced = 1;
    const PropImpact result = m_props.OnHit({PropHitTarget::EKind_Prop, board->GetProp().m_prop, 0}, impact);
    ASSERT_NE(result.m_result, uint32_t(EPropHitResult_Nothing)) << "the board gives way";
    EXPECT_EQ(blips.GetTargetCount(2), before + 2) << "the hit's blip is the one already there";
    // The aim was not set again after the hit. It asks the gadget anew each time, so the health
    // drops from 1 to 0 by itself.
    EXPECT_FLOAT_EQ(aim.GetHealth(), 0.0f) << "knocked over";

    // Both have to go while this manager is still in the table, since that is where they take
    // their entries away.
    missing->Deactivate();
    board->Deactivate();
    EXPECT_EQ(blips.GetTargetCount(2), before);
    // The local manager ends with this body, but TearDown comes later, so the table must point at
    // the fixture's recorder again.
    ServiceTable[EWorldService_BlipManager] = static_cast<BlipManagerService*>(&m_blips);
}

TEST_F(PropInstanceTest, ACollectableTakenAlreadyIsNotPutDownAndActivateStillAnswersTrue)
{
    MissionSpec spec;
    spec.m_id = 44;
    // The records differ in their fourth field, 3 and 4, which is what tells a taken pickup from
    // one still to be had. Both have the flag to be made on creation.
    spec.m_actors = {MissionRecordSpec{kPickupActor,
                                       0,
                                       44,
                                       3,
                                       {MatrixProperty(1.0f, 0.0f, 2.0f),
                                        Property("Asset Type", EPropertyType_Word28, ValueBytes(6u)),
                                        Flags(PickupInstance::kFlagMakeOnCreate)}},
                     MissionRecordSpec{kPickupActor,
                                       0,
                                       44,
                                       4,
                                       {MatrixProperty(5.0f, 0.0f, 2.0f),
                                        Property("Asset Type", EPropertyType_Word28, ValueBytes(6u)),
                                        Property("Value", EPropertyType_Scalar, ValueBytes(0.25f)),
                                        Flags(PickupInstance::kFlagMakeOnCreate | PickupInstance::kFlagOption)}}};
    // Set before Activate, because the pickups ask whether they were taken while the mission is
    // being made.
    m_taken.m_id = 44;
    m_taken.m_subId = 3;
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const taken = Instance<PickupInstance>(*mission, 0);
    ASSERT_NE(taken, nullptr);
    // True means that there is nothing left to do and not that something lies there, so a caller
    // who wants to know that must ask HoldsCollectable.
    EXPECT_TRUE(taken->Activate());
    EXPECT_FALSE(taken->HoldsCollectable());
    // Counts the creation of both pickups and the extra Activate above, neither of which may put
    // down the taken one.
    ASSERT_EQ(m_collectables.m_made.size(), 1u) << "only the one not taken";
    const RecordingCollectables::Made& made = m_collectables.m_made[0];
    EXPECT_EQ(made.m_model, 6);
    EXPECT_FLOAT_EQ(made.m_value, 0.25f);
    EXPECT_TRUE(made.m_option);
    EXPECT_EQ(made.m_owner, Instance<PickupInstance>(*mission, 1));
    EXPECT_FLOAT_EQ(made.m_matrix.m_rows[3].x, 5.0f);
}

TEST_F(PropInstanceTest, AnAttachedPickupMadeAgainLiesWhereItLayFirst)
{
    MissionSpec spec;
    spec.m_id = 45;
    // "Attach To" holds an index into this list. The pickup names 0, the carrier at (10, 0, 20),
    // and the carrier's own -1 names nobody.
    spec.m_actors = {MissionRecordSpec{kAttachedPrimitiveActor,
                                       0,
                                       0,
                                       0,
                                       {Property("Attach To", EPropertyType_ActorReference, ValueBytes<int32_t>(-1)),
                                        ShapeProperty(1.0f, 2.0f, 0.0f, 2.0f), MatrixProperty(10.0f, 0.0f, 20.0f)}},
                     MissionRecordSpec{kPickupActor,
                                       0,
                                       0,
                                       0,
                                       {MatrixProperty(2.0f, 0.5f, 3.0f),
                                        Property("Asset Type", EPropertyType_Word28, ValueBytes(1u)),
                                        Property("Attach To", EPropertyType_ActorReference, ValueBytes<int32_t>(0))}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const pickup = Instance<PickupInstance>(*mission, 1);
    ASSERT_NE(pickup, nullptr);
    EXPECT_TRUE(m_collectables.m_made.empty()) << "no bit 0: nothing until activated";
    // The place is worked out from the carrier on activation. Doing it twice shows that the stored
    // offset is not changed on the way, which would shift the second one.
    ASSERT_TRUE(pickup->Activate());
    pickup->Deactivate();
    // Back to 0, so the second activation puts down a new collectable and does not find the old
    // one.
    EXPECT_EQ(m_collectables.m_held, 0);
    ASSERT_TRUE(pickup->Activate());
    ASSERT_EQ(m_collectables.m_made.size(), 2u);
    const Vector4 first = m_collectables.m_made[0].m_matrix.m_rows[3];
    const Vector4 second = m_collectables.m_made[1].m_matrix.m_rows[3];
    EXPECT_FLOAT_EQ(first.x, second.x);
    EXPECT_FLOAT_EQ(first.z, second.z);
    // The stored offset's x and z are mirrored: the pickup lies at (-2, 0.5, -3) from its carrier.
    EXPECT_NEAR(first.x, 8.0f, 1e-4f);
    // The height is added as it stands, 0 + 0.5, while the mirrored parts give 10 - 2 = 8 and 20 -
    // 3 = 17.
    EXPECT_NEAR(first.y, 0.5f, 1e-4f);
    EXPECT_NEAR(first.z, 17.0f, 1e-4f);
}

TEST_F(PropInstanceTest, CopSpawnsPlaceWhatTheirTypeNames)
{
    struct Case
    {
        int32_t m_copType;
        int32_t m_calls;
        bool m_vehicle;
    };
    // Type 1 sends an officer on foot, 2 and 3 send a vehicle. 0 and 4, on either side of that
    // range, place nothing.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {3, 1, true}, {4, 0, false}};
    int32_t id = 50;
    for (const Case& test : cases)
    {
        // The recorder lives through the whole loop, so the calls of the case before must go or
        // the counts would add up.
        m_police.m_calls.clear();
        // Ends the old system, and its mission with it, before the new one is built. Assigning
        // straight away would have both alive for a moment.
        m_system.reset();
        m_system = std::make_unique<MissionSystemService>();
        MissionSpec spec;
        spec.m_id = id++;
        spec.m_actors = {MissionRecordSpec{kCopSpawnActor,
                                           0,
                                           0,
                                           0,
                                           {YawedMatrix(-45.0f, 0.5f, -419.0f, -1.5707964f),
                                            Property("Cop Type", EPropertyType_Enum, ValueBytes(test.m_copType)),
                                            Flags(CopSpawnInstance::kFlagActivateOnCreate)}}};
        MissionInstance* const mission = Activate(spec);
        ASSERT_NE(mission, nullptr);
        auto* const spawn = Instance<CopSpawnInstance>(*mission, 0);
        ASSERT_NE(spawn, nullptr);
        ASSERT_EQ(int32_t(m_police.m_calls.size()), test.m_calls) << "cop type " << test.m_copType;
        // Nothing was placed, so there is no first call to look at below.
        if (test.m_calls == 0)
            continue;
        const RecordingPolice::Call& call = m_police.m_calls[0];
        EXPECT_EQ(call.m_vehicle, test.m_vehicle) << "cop type " << test.m_copType;
        EXPECT_FLOAT_EQ(call.m_position.x, -45.0f);
        EXPECT_FLOAT_EQ(call.m_position.z, -419.0f);
        Matrix44 placement = Matrix44::TurnAboutY(-1.5707964f);
        // The heading is the angle of the forward row, x against z, so 0 looks along +z. It is
        // worked out from the matrix and not compared with the yaw itself.
        EXPECT_NEAR(call.m_heading, std::atan2(placement.m_rows[2].x, placement.m_rows[2].z), 1e-5f);
        EXPECT_TRUE(spawn->Activate());
        // Unlike a gadget, a cop spawn does not keep track of what it placed, so one call on
        // creation and one here make 2.
        EXPECT_EQ(int32_t(m_police.m_calls.size()), 2 * test.m_calls) << "every activation places again";
    }
}

TEST_F(PropInstanceTest, AiSpawnPointsHoldDispatchBackWhileTheyLiveAndMakeOneUnitEach)
{
    // The spawn points ask the registry for a police unit. It must be told to make the counting
    // one before a point is activated.
    RegisterObjectType(&CreateOnHeap<CountingUnit, PoliceUnit>, EObjectType_PoliceUnit);
    const auto spawnPoint = [](int32_t type, float x) {
        return MissionRecordSpec{
            kAiSpawnActor,
            0,
            0,
            0,
            {YawedMatrix(x, 20.0f, 5.0f, 1.5707964f), Property("Type", EPropertyType_Enum, ValueBytes(type))}};
    };
    MissionSpec spec;
    spec.m_id = 46;
    spec.m_actors = {spawnPoint(1, 10.0f), spawnPoint(0, 30.0f)};
    // Gives the police one unit, so that there is something to make way when the first point wants
    // its own.
    m_police.m_ownUnits = 1;
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    // Neither point has been activated yet: being made is enough to hold dispatch back, with one
    // raise from each.
    EXPECT_EQ(m_police.m_suppression, 2) << "one per living point";
    auto* const first = Instance<AiSpawnPointInstance>(*mission, 0);
    auto* const second = Instance<AiSpawnPointInstance>(*mission, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetUnit(), nullptr) << "no unit before activation";

    EXPECT_TRUE(first->Activate());
    EXPECT_TRUE(first->Activate());
    EXPECT_EQ(CountingUnit::s_living, 1) << "activated twice, one unit";
    // The first point took away the only unit, so the second one below has to make its own with
    // nothing left to remove.
    EXPECT_EQ(m_police.m_ownUnits, 0u) << "the police's own unit made way";
    EXPECT_TRUE(CountingUnit::s_last.m_armed) << "\"Type\" 1 starts it flagged";
    EXPECT_FLOAT_EQ(CountingUnit::s_last.m_position.x, 10.0f);
    EXPECT_NEAR(CountingUnit::s_last.m_heading, 1.5707964f, 1e-5f);
    EXPECT_TRUE(second->Activate());
    // The last start is now that of the second point, whose "Type" is 0, so the mark set by the
    // first must be gone.
    EXPECT_FALSE(CountingUnit::s_last.m_armed);
    EXPECT_EQ(CountingUnit::s_living, 2);
    // One entry per point, although the first was activated twice.
    ASSERT_EQ(m_blips.m_added.size(), 2u);
    EXPECT_EQ(m_blips.m_added[0].first, AiSpawnPointInstance::kBlipKind);
    // The aim reads the point's unit through its entry.
    ASSERT_NE(m_blips.m_targetables[0], nullptr);
    TargetRef unit;
    // Goes from the point to its unit: the place is the one given to Start, and the health is 1 -
    // 0.25 = 0.75.
    unit.SetBlipTarget4(m_blips.m_targetables[0]);
    EXPECT_FLOAT_EQ(unit.GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(unit.GetPosition().z, 5.0f);
    EXPECT_FLOAT_EQ(unit.GetHealth(), 0.75f);

    // Destroys the unit, and the aim set above must not be used from here on.
    first->Deactivate();
    EXPECT_EQ(CountingUnit::s_living, 1);
    EXPECT_EQ(first->GetSpawnedObject(), nullptr);
    m_system->DeactivateAll();
    // The points themselves go here, and with them their hold on dispatch. It is done in the body
    // so that the two checks below can still see the result; first and second are dangling
    // afterwards.
    m_system.reset();
    EXPECT_EQ(CountingUnit::s_living, 0);
    EXPECT_EQ(m_police.m_suppression, 0) << "0 after the last point goes";
}

TEST_F(PropInstanceTest, AnAiSpawnPointMadeWithoutPoliceNeverLowersTheSuppression)
{
    // Emptied before Activate, so that the point finds no police to raise the suppression with
    // when it is made.
    ServiceTable[EWorldService_PoliceResponse] = nullptr;
    MissionSpec spec;
    spec.m_id = 47;
    spec.m_actors = {MissionRecordSpec{kAiSpawnActor, 0, 0, 0, {MatrixProperty(0.0f, 20.0f, 0.0f)}}};
    ASSERT_NE(Activate(spec), nullptr);
    // The police come back before the point is destroyed. A point that did not remember its lack
    // of a raise would lower the sum now and leave -1.
    ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
    m_system.reset();
    EXPECT_EQ(m_police.m_suppression, 0);
}
} // namespace prop_instance_tests
