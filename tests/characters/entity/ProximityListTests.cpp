/*
 * Tests how the proximity list gathers targets around a point and how its references follow or
 * drop what they name. Stub traffic, pedestrian and police services expose vectors that the tests
 * fill; GatherNear reads them through the service table and leaves records to be inspected with
 * Entry. References are a separate store: NewTargetRef links one at the head of a chain,
 * DeleteTargetRef unlinks it, and removals or vehicle exits change those that match. The TargetRef
 * tests use references on the stack without a list, and the last fixture repeats the exit and
 * removal with real characters.
 */
#include "ai/population/traffic/TrafficAgent.h"
#include "characters/ProximityList.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
/// A character standing at a point, in a vehicle or not.
class StandingCharacter : public IdleCharacter
{
public:
    // The position and both centre points give the same value, so a test's result does not depend
    // on which of them the code under test reads.
    void GetPosition(Vector4& out) const override { out = m_position; }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    void GetCentrePoint(Vector4& out) const override { out = m_position; }
    void GetCentrePointSmoothed(Vector4& out) const override { out = m_position; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    VehicleBody* m_vehicle = nullptr;
};

/// An outside thing at a point, with a character and a vehicle when the case gives it them.
class PlacedThing : public TargetableObject
{
public:
    explicit PlacedThing(const Vector4& position = {0.0f, 0.0f, 0.0f, 1.0f}) : m_position(position) {}
    Vector4 GetTargetPosition() const override { return m_position; }
    CharacterInterface* GetTargetCharacter() const override { return m_character; }
    VehicleBody* GetTargetVehicle() const override { return m_vehicle; }
    int32_t GetControlKind() const override { return m_controlKind; }

    Vector4 m_position;
    CharacterInterface* m_character = nullptr;
    VehicleBody* m_vehicle = nullptr;
    // Tests that gather officers set this to 0 first. The vehicle exit test leaves it at -1 and
    // its officer is still found, so the value matters to gathering but not to re-pointing.
    int32_t m_controlKind = -1;
};

// Holds plain pointers to objects living in the test bodies and owns none of them. The getters do
// not check the index, so callers must stay below the matching count.
class ListedTraffic : public TrafficPopulationService
{
public:
    uint32_t GetAgentCount() const override { return uint32_t(m_agents.size()); }
    TargetableObject* GetAgent(uint32_t n) override { return m_agents[n]; }
    uint32_t GetOccupantCount() const override { return uint32_t(m_occupants.size()); }
    TargetableObject* GetOccupant(uint32_t n) override { return m_occupants[n]; }

    std::vector<TargetableObject*> m_agents;
    std::vector<TargetableObject*> m_occupants;
};

class ListedPedestrians : public PedestrianManager
{
public:
    // Copies the whole vector without a limit, so a test must not list more pedestrians than the
    // caller's array can take. The tests here list one at most.
    uint32_t CopyPedestrians(TargetableObject** out32) const override
    {
        for (size_t i = 0; i < m_pedestrians.size(); ++i)
            out32[i] = m_pedestrians[i];
        return uint32_t(m_pedestrians.size());
    }
    std::vector<TargetableObject*> m_pedestrians;
};

class ListedPolice : public PoliceResponse
{
public:
    // Officers exist in group 0 alone; other groups report none. GetOfficer ignores the group, so
    // the count is what keeps them apart.
    uint32_t GetOfficerCount(int32_t group) const override { return group == 0 ? uint32_t(m_officers.size()) : 0; }
    TargetableObject* GetOfficer(int32_t, uint32_t n) override { return m_officers[n]; }
    std::vector<TargetableObject*> m_officers;
};

/// The list as the service at its number, with listed traffic, pedestrians and police round it.
class ProximityListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list has to exist before its slot is filled. The three stubs are members, so their
        // addresses hold for the whole test and their slots are cleared in TearDown before the
        // fixture goes.
        m_list = std::make_unique<ProximityList>();
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(m_list.get());
        ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&m_traffic);
        ServiceTable[EWorldService_PedestrianManager] = static_cast<PedestrianManager*>(&m_pedestrians);
        ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
    }
    void TearDown() override
    {
        ServiceTable[EWorldService_ProximityList] = nullptr;
        ServiceTable[EWorldService_TrafficPopulation] = nullptr;
        ServiceTable[EWorldService_PedestrianManager] = nullptr;
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        // Runs after the slot is cleared, so the table never points at a destroyed list here.
        // Destroying it also releases the reference pool, which lets the next test start with the
        // full capacity.
        m_list.reset();
    }

    std::unique_ptr<ProximityList> m_list;
    ListedTraffic m_traffic;
    ListedPedestrians m_pedestrians;
    ListedPolice m_police;
};

/// Stands in for a vehicle whose address is all the list compares.
VehicleBody* VehicleAt(int& storage)
{
    // An int lies behind this pointer, so it may be compared or tested for null but never
    // dereferenced.
    return reinterpret_cast<VehicleBody*>(&storage);
}
} // namespace

TEST_F(ProximityListTest, AThingExactlyAtTheRadiusIsGatheredAndOneJustBeyondIsNot)
{
    // Distance is measured over four components from (10, 0, 0, 1) with a radius of 5, and the
    // boundary is included. In the last case x, y and z match, but w differs by 6.5 - 1 = 5.5,
    // which is enough to leave the thing out.
    struct Case
    {
        Vector4 m_position;
        uint32_t m_expected;
    };
    const Case cases[] = {
        {{13.0f, 4.0f, 0.0f, 1.0f}, 1},   // 3-4-5 about (10, 0, 0): exactly 5
        {{10.0f, 0.0f, -5.0f, 1.0f}, 1},  // straight along z
        {{10.0f, 5.001f, 0.0f, 1.0f}, 0}, // just beyond
        {{10.0f, 0.0f, 0.0f, 6.5f}, 0},   // the fourth component counts too
    };
    for (const Case& c : cases)
    {
        PlacedThing agent(c.m_position);
        // Replaces the pointer from the previous pass, whose agent has already been destroyed.
        m_traffic.m_agents = {&agent};
        EXPECT_EQ(m_list->GatherNear({10.0f, 0.0f, 0.0f, 1.0f}, 5.0f), c.m_expected) << c.m_position.y;
        if (c.m_expected == 1)
        {
            // Entry 0 belongs to the latest gather: a new GatherNear starts its records over
            // rather than adding to the old ones.
            EXPECT_EQ(m_list->Entry(0)->GetKind(), ETargetKind_TrafficAgent);
            EXPECT_EQ(m_list->Entry(0)->GetObject(), &agent);
        }
    }
}

TEST_F(ProximityListTest, FortyAgentsFillAllThirtyTwoRecordsAndLeaveNoRoomForPedestriansOrPolice)
{
    std::vector<PlacedThing> agents;
    for (int32_t i = 0; i < 40; ++i)
        agents.emplace_back(Vector4{float(i) * 0.1f, 0.0f, 0.0f, 1.0f});
    // Addresses are taken in a second loop, once the vector has stopped growing; taken during the
    // first, they could be left dangling by a reallocation.
    for (PlacedThing& agent : agents)
        m_traffic.m_agents.push_back(&agent);
    PlacedThing pedestrian;
    m_pedestrians.m_pedestrians = {&pedestrian};
    StandingCharacter officerOnFoot;
    PlacedThing officer;
    // Kind 0 and a character on foot make this officer eligible, so lack of room is the one thing
    // that keeps it out of the first gather. The second gather proves it by finding both.
    officer.m_controlKind = 0;
    officer.m_character = &officerOnFoot;
    m_police.m_officers = {&officer};

    // Traffic agents are read first and all 40 lie within 3.9 of the centre, so they use up the 32
    // records before the other sources get a turn.
    EXPECT_EQ(m_list->GatherNear({0.0f, 0.0f, 0.0f, 1.0f}, 100.0f), 32u);
    for (uint32_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ(m_list->Entry(i)->GetKind(), ETargetKind_TrafficAgent) << i;
        EXPECT_EQ(m_list->Entry(i)->GetObject(), &agents[i]) << i;
    }
    // An index past the last record gives null.
    EXPECT_EQ(m_list->Entry(32), nullptr);

    // With the agents gone the others come in the order of their sources.
    m_traffic.m_agents.clear();
    ASSERT_EQ(m_list->GatherNear({0.0f, 0.0f, 0.0f, 1.0f}, 100.0f), 2u);
    EXPECT_EQ(m_list->Entry(0)->GetKind(), ETargetKind_Pedestrian);
    EXPECT_EQ(m_list->Entry(1)->GetKind(), ETargetKind_PoliceOfficer);
    // GetRecord copies a record out, and the copy equals its source because kind and object are
    // the same.
    TargetRef copy;
    m_list->GetRecord(copy, 1);
    EXPECT_TRUE(copy.Equals(*m_list->Entry(1)));
}

TEST_F(ProximityListTest, OnlyOfficersWithACharacterOutOfAnyVehicleAreGathered)
{
    int car = 0;
    StandingCharacter onFoot;
    StandingCharacter seated;
    seated.m_vehicle = VehicleAt(car);
    PlacedThing walking;
    walking.m_character = &onFoot;
    PlacedThing driving;
    driving.m_character = &seated;
    // Has no character at all, which rules an officer out just as sitting in a vehicle does.
    PlacedThing bodiless;
    for (PlacedThing* officer : {&walking, &driving, &bodiless})
        officer->m_controlKind = 0;
    // The eligible officer comes last, so a gather that stopped at the first rejected one would
    // fail here.
    m_police.m_officers = {&bodiless, &driving, &walking};
    ASSERT_EQ(m_list->GatherNear({0.0f, 0.0f, 0.0f, 1.0f}, 10.0f), 1u);
    EXPECT_EQ(m_list->Entry(0)->GetKind(), ETargetKind_PoliceOfficer);
    EXPECT_EQ(m_list->Entry(0)->GetObject(), &walking);
}

TEST_F(ProximityListTest, ASeatedOccupantIsNotGatheredOnFootButOneOutOfItsVehicleIs)
{
    int vehicleStorage = 0;
    StandingCharacter seated;
    seated.m_vehicle = VehicleAt(vehicleStorage);
    StandingCharacter outside;
    // The record itself stays at the origin. The x of 1 expected below therefore shows that an
    // occupant's position is taken from its character.
    outside.m_position = {1.0f, 0.0f, 0.0f, 1.0f};
    PlacedThing seatedRecord;
    seatedRecord.m_character = &seated;
    PlacedThing outsideRecord;
    outsideRecord.m_character = &outside;
    PlacedThing emptyRecord;
    m_traffic.m_occupants = {&seatedRecord, &emptyRecord, &outsideRecord};

    ASSERT_EQ(m_list->GatherNear({0.0f, 0.0f, 0.0f, 1.0f}, 10.0f), 1u);
    EXPECT_EQ(m_list->Entry(0)->GetKind(), ETargetKind_TrafficOccupant);
    EXPECT_EQ(m_list->Entry(0)->GetObject(), &outsideRecord);
    EXPECT_EQ(m_list->Entry(0)->GetCharacter(), &outside);
    EXPECT_FLOAT_EQ(m_list->Entry(0)->GetPosition().x, 1.0f);
}

TEST_F(ProximityListTest, RemovingATrafficAgentClearsOnlyTheKindTwoReferencesToIt)
{
    // Optional lets the test choose the moment the agent's destructor runs.
    std::optional<TrafficAgent> agent;
    agent.emplace(7u, 0u);
    TrafficAgent other(8u, 0u);
    // Used as the object of three references. After the reset it no longer points to a live agent,
    // so the checks below look at kinds only.
    TargetableObject* const named = &*agent;
    TargetRef* first = m_list->NewTargetRef();
    TargetRef* second = m_list->NewTargetRef();
    TargetRef* sameAddressOtherKind = m_list->NewTargetRef();
    TargetRef* otherAgent = m_list->NewTargetRef();
    ASSERT_NE(otherAgent, nullptr);
    first->SetTrafficAgent(named);
    second->SetTrafficAgent(named);
    // Same address under another kind. It has to survive, since a match needs the kind as well as
    // the object.
    sameAddressOtherKind->SetPedestrian(named);
    otherAgent->SetTrafficAgent(&other);

    // Nothing is called on the list here, so the clearing has to come from the agent's own
    // destruction.
    agent.reset();

    EXPECT_FALSE(first->IsSet());
    EXPECT_FALSE(second->IsSet());
    EXPECT_EQ(sameAddressOtherKind->GetKind(), ETargetKind_Pedestrian);
    EXPECT_EQ(otherAgent->GetKind(), ETargetKind_TrafficAgent);
    // A cleared reference remains registered; it leaves the chain only when deleted, so the count
    // is still 4.
    EXPECT_EQ(m_list->GetRegisteredCount(), 4);
    for (TargetRef* reference : {first, second, sameAddressOtherKind, otherAgent})
        m_list->DeleteTargetRef(reference);
}

TEST_F(ProximityListTest, OfTwoReferencesToTheLeftVehicleOnlyTheOneNearerTheHeadIsRepointed)
{
    int vehicleStorage = 0;
    StandingCharacter driver;
    PlacedThing agent;
    agent.m_vehicle = VehicleAt(vehicleStorage);
    agent.m_character = &driver;
    PlacedThing occupantRecord;
    occupantRecord.m_character = &driver;
    m_traffic.m_occupants = {&occupantRecord};

    TargetRef* older = m_list->NewTargetRef();
    TargetRef* newer = m_list->NewTargetRef();
    older->SetTrafficAgent(&agent);
    newer->SetTrafficAgent(&agent);
    // New references go in at the head, so a walk along the chain meets the newest first.
    ASSERT_EQ(m_list->GetChainHead(), newer);

    // Another character leaving the vehicle changes nothing.
    StandingCharacter passenger;
    // The agent's vehicle matches but its character is the driver, and both have to fit before a
    // reference is changed.
    m_list->RetargetOnVehicleExit(&passenger, agent.m_vehicle);
    EXPECT_EQ(newer->GetKind(), ETargetKind_TrafficAgent);

    // One call changes one reference: the walk stops at the first match from the head and gives it
    // the occupant record holding the same character. The older reference still names the agent.
    m_list->RetargetOnVehicleExit(&driver, agent.m_vehicle);
    EXPECT_EQ(newer->GetKind(), ETargetKind_TrafficOccupant);
    EXPECT_EQ(newer->GetObject(), &occupantRecord);
    EXPECT_EQ(older->GetKind(), ETargetKind_TrafficAgent);
    EXPECT_EQ(older->GetObject(), &agent);

    // Without an occupant record the police officer of group 0 takes its place.
    m_traffic.m_occupants.clear();
    PlacedThing officer;
    officer.m_character = &driver;
    m_police.m_officers = {&officer};
    // The newer reference no longer names the agent, so this time the walk gets as far as the
    // older one. With no occupant listed, the search moves on to the police.
    m_list->RetargetOnVehicleExit(&driver, agent.m_vehicle);
    EXPECT_EQ(older->GetKind(), ETargetKind_PoliceOfficer);
    m_list->DeleteTargetRef(older);
    m_list->DeleteTargetRef(newer);
    // DeleteTargetRef takes the caller's pointer by reference and sets it to null. In the loops
    // elsewhere that affects the loop variable alone, and the original variables keep their old
    // addresses.
    EXPECT_EQ(older, nullptr) << "the holder is cleared";
}

TEST_F(ProximityListTest, TheHundredAndThirtyFirstReferenceIsNoneAndADeletedOneMakesRoom)
{
    std::vector<TargetRef*> references;
    // Fills the pool to its 130 references, so that the next request has to return null without
    // raising the registered count.
    for (int32_t i = 0; i < ProximityList::kReferenceCapacity; ++i)
    {
        references.push_back(m_list->NewTargetRef());
        ASSERT_NE(references.back(), nullptr) << i;
    }
    EXPECT_EQ(m_list->NewTargetRef(), nullptr);
    EXPECT_EQ(m_list->GetRegisteredCount(), ProximityList::kReferenceCapacity);

    // Unlinked from the middle of the chain, the rest stays linked both ways.
    TargetRef* middle = references[60];
    m_list->DeleteTargetRef(middle);
    int32_t linked = 0;
    for (TargetRef* reference = m_list->GetChainHead(); reference != nullptr; reference = reference->m_next)
    {
        if (reference->m_next != nullptr)
        {
            ASSERT_EQ(reference->m_next->m_previous, reference);
        }
        ++linked;
    }
    EXPECT_EQ(linked, ProximityList::kReferenceCapacity - 1);
    // The slot given back can be used again. References still held at the end are deleted with the
    // list.
    EXPECT_NE(m_list->NewTargetRef(), nullptr);
}

TEST_F(ProximityListTest, DestroyingTheListDeletesTheReferencesStillRegisteredAndFreesTheirPool)
{
    for (int32_t i = 0; i < 3; ++i)
        m_list->NewTargetRef();
    // The pool belongs to the list, so exactly the three made here are in use.
    EXPECT_EQ(ObjectPool::Table().Descriptor(EObjectPool_TargetRefs).m_inUse, 3u);
    m_list.reset();
    // Zero capacity shows that the whole pool is gone, not just that its three entries were
    // returned.
    EXPECT_EQ(ObjectPool::Table().Descriptor(EObjectPool_TargetRefs).m_capacity, 0u) << "released";
    // A list made afterwards has all 130 again.
    m_list = std::make_unique<ProximityList>();
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_TargetRefs), ProximityList::kReferenceCapacity);
}

TEST(TargetRefTest, SmoothingStartsExactClosesATenthAndNeverSmoothsATargetAtTheOrigin)
{
    StandingCharacter character;
    character.m_position = {10.0f, 0.0f, 0.0f, 1.0f};
    TargetRef reference;
    reference.SetObject(&character);
    // The first read after SetObject returns the exact position. Later reads move a tenth of the
    // remaining way: 10 + (20 - 10) * 0.1 = 11.
    EXPECT_FLOAT_EQ(reference.GetSmoothedPosition().x, 10.0f);
    character.m_position = {20.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(reference.GetSmoothedPosition().x, 11.0f);

    character.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    // Setting the object again restarts the smoothing; continuing from 11 would have given 9.9
    // instead of 0.
    reference.SetObject(&character);
    EXPECT_EQ(reference.GetSmoothedPosition().x, 0.0f);
    character.m_position = {5.0f, 0.0f, 0.0f, 1.0f};
    // A smoothed position at the origin counts as not started, so the next read jumps to 5 rather
    // than creeping to 0.5.
    EXPECT_FLOAT_EQ(reference.GetSmoothedPosition().x, 5.0f) << "taken afresh from the origin";

    PlacedThing large;
    reference.SetPoliceLargeUnit(&large);
    EXPECT_FLOAT_EQ(reference.GetSize(), 12.0f);
    // Size, unlike position, is smoothed from zero even on the first read: 12 * 0.1 = 1.2, then
    // 1.2 + (12 - 1.2) * 0.1 = 2.28.
    EXPECT_FLOAT_EQ(reference.GetSmoothedSize(), 1.2f);
    EXPECT_FLOAT_EQ(reference.GetSmoothedSize(), 2.28f);
    reference.Clear();
    EXPECT_FLOAT_EQ(reference.m_size, 2.28f) << "clearing keeps the smoothed size";
    // A cleared reference still gives a position with w = 1, so it can be used as a point.
    EXPECT_EQ(reference.GetPosition().w, 1.0f);
}

TEST(TargetRefTest, ClearIfRefersToNeedsBothKindAndObjectAndPointsAreNeverEqual)
{
    PlacedThing thing;
    StandingCharacter character;
    TargetRef pedestrian;
    pedestrian.SetPedestrian(&thing);
    // Right object but wrong kind; the next call has the right kind but another object. Both must
    // leave the reference set.
    pedestrian.ClearIfRefersTo(&thing, ETargetKind_TrafficAgent);
    EXPECT_TRUE(pedestrian.IsSet());
    pedestrian.ClearIfRefersTo(&character, ETargetKind_Pedestrian);
    EXPECT_TRUE(pedestrian.IsSet());
    pedestrian.ClearIfRefersTo(static_cast<TargetableObject*>(&thing), ETargetKind_Pedestrian);
    EXPECT_FALSE(pedestrian.IsSet());

    TargetRef point;
    point.SetPoint({1.0f, 2.0f, 3.0f, 1.0f});
    // A point is left alone even when its own kind is asked for, so it goes away only by other
    // means, such as Clear.
    point.ClearIfRefersTo(nullptr, ETargetKind_Point);
    EXPECT_TRUE(point.IsSet()) << "only kinds 1-13 are cleared";
    // A point is unequal even to itself, so Equals cannot tell whether a point target has stayed
    // the same.
    EXPECT_FALSE(point.Equals(point));
    TargetRef a;
    TargetRef b;
    a.SetObject(&character);
    b.SetObject(&character);
    EXPECT_TRUE(a.Equals(b));
}

namespace
{
/// Real characters and vehicles with the proximity list and listed traffic at their numbers.
class CharacterTargetTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        // The list is published before the base SetUp, so it is in place when the character
        // manager starts and when characters register their aim references.
        m_list = std::make_unique<ProximityList>();
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(m_list.get());
        ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&m_traffic);
        CharacterWorldTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, so the manager and its characters are destroyed while the list can
        // still take their references back.
        CharacterWorldTest::TearDown();
        ServiceTable[EWorldService_TrafficPopulation] = nullptr;
        ServiceTable[EWorldService_ProximityList] = nullptr;
        m_list.reset();
    }

    std::unique_ptr<ProximityList> m_list;
    ListedTraffic m_traffic;
};
} // namespace

TEST_F(CharacterTargetTest, ADriverGettingOutIsAimedAtOnFootAndARemovedCharacterAtNoMore)
{
    VehicleBody* const car = Spawn(Vector4{10.0f, 0.0f, 20.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const driver = AtWheel(car, 3);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->GetCurrentVehicle(), car);
    // Read before the test adds its own references, so it counts what spawning the driver
    // registered.
    const int32_t ownReferences = m_list->GetRegisteredCount();
    EXPECT_GE(ownReferences, 1) << "the driver's aim reference";

    PlacedThing agent;
    agent.m_vehicle = car;
    agent.m_character = driver;
    PlacedThing occupantRecord;
    occupantRecord.m_character = driver;
    m_traffic.m_occupants = {&occupantRecord};
    TargetRef* older = m_list->NewTargetRef();
    TargetRef* newer = m_list->NewTargetRef();
    TargetRef* byName = m_list->NewTargetRef();
    older->SetTrafficAgent(&agent);
    newer->SetTrafficAgent(&agent);
    // Names the character itself, not an agent or occupant. It sits at the head of the chain, yet
    // the exit passes over it because it is not a traffic agent reference.
    byName->SetObject(driver);

    CharacterFootSpawn spawn;
    spawn.m_position = Vector4{12.0f, 0.0f, 20.0f, 1.0f};
    spawn.m_characterType = kPlayerType;
    spawn.m_list = 3;
    spawn.m_health = 1.0f;
    // Respawning a seated character on foot takes it out of the car. The test never calls
    // RetargetOnVehicleExit, so the re-pointing checked below has to be triggered by the character
    // code.
    driver->SpawnAt(spawn);
    ASSERT_EQ(driver->GetCurrentVehicle(), nullptr);
    EXPECT_EQ(newer->GetKind(), ETargetKind_TrafficOccupant) << "re-pointed as the driver left";
    EXPECT_EQ(older->GetKind(), ETargetKind_TrafficAgent);

    // Takes the occupant record out of the traffic before the driver it names is removed.
    m_traffic.m_occupants.clear();
    m_manager->RemoveCharacter(driver);
    // From here the driver pointer must not be used. The reference naming it was cleared by the
    // removal, but stays registered until it is deleted below.
    EXPECT_FALSE(byName->IsSet());
    // The three made by this test are left, the cleared one included, so the references counted
    // before them are gone.
    EXPECT_EQ(m_list->GetRegisteredCount(), 3) << "its own aim reference went with it";
    for (TargetRef* reference : {older, newer, byName})
        m_list->DeleteTargetRef(reference);
}
