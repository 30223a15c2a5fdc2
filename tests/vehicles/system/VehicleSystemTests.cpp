/*
 * Drives the vehicle system over the fixture's test vehicles: making and removing them, telling
 * listeners, stepping, drawing, finding near ones and lending pooled resources between them. A
 * typical test spawns bodies, sets fields on them that steer their answers, calls the system and
 * then reads its counts or the shared SystemTestLog. Test bodies and listeners write to that one
 * log, so the order of its entries proves the order of the calls. Tests of refused creation
 * compare the free elements of the pools before and after, which shows up anything left behind by
 * a half-made vehicle.
 */
#include "tests/vehicles/system/VehicleSystemFixture.h"
#include "render/core/RenderView.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
/// Counts the vehicles the traffic is asked to take off the road.
class RetiringTraffic : public TrafficPopulationService
{
public:
    // Only notes the pointer and leaves the vehicle alive, so a test can count what was handed
    // over without the system's own records changing.
    void RemoveAgentOfVehicle(VehicleBody* vehicle) override { m_removed.push_back(vehicle); }
    std::vector<VehicleBody*> m_removed;
};

/// Logs its key when the vehicle goes.
class KeyLoggingListener : public VehicleRemovalListener
{
public:
    void OnVehicleRemoved(uint32_t key) override { SystemTestLog::Get().m_events.push_back("listener " + std::to_string(key)); }
};

Vector4 SystemPlace(float x, float z)
{
    return Vector4{x, 0.0f, z, 1.0f};
}
} // namespace

// ---- Making vehicles ----

struct UnmadeClassCase
{
    const char* m_name;
    uint32_t m_model;
};

class VehicleSystemUnmadeClassTest : public VehicleSystemFixture, public ::testing::WithParamInterface<UnmadeClassCase>
{
};

// The fixture gives each of these classes a data row and a loaded model, so the refusal comes from
// the class and not from missing data. The pool counts must match exactly, because a body or
// dynamics taken before the refusal would otherwise be lost.
TEST_P(VehicleSystemUnmadeClassTest, SpawnAnswersNoneAndLeavesEveryPoolUntouched)
{
    const std::vector<uint32_t> before = FreeElements();
    uint32_t model = GetParam().m_model;
    EXPECT_EQ(m_system->SpawnVehicle(model, SystemPlace(0, 0), 0.0f, false, false, false), nullptr);
    EXPECT_EQ(FreeElements(), before);
    EXPECT_EQ(m_system->GetVehicleCount(), 0);
}

const UnmadeClassCase kUnmadeClassCases[] = {
    {"Class4", ESystemTestModel_Class4},
    {"Class7", ESystemTestModel_Class7},
    {"Class8", ESystemTestModel_Class8},
    {"Class11", ESystemTestModel_Class11},
};

INSTANTIATE_TEST_SUITE_P(Classes, VehicleSystemUnmadeClassTest, ::testing::ValuesIn(kUnmadeClassCases),
                         [](const ::testing::TestParamInfo<UnmadeClassCase>& entry) { return entry.param.m_name; });

TEST_F(VehicleSystemFixture, WithAllBodiesInUseEverySpawnFailsSpecialModelsToo)
{
    void* const special = VehicleSystem::CreateObjectOfType(EVehicleObjectType_SpecialBody326);
    ASSERT_NE(special, nullptr) << "a special body is made while standard bodies are free";
    // This object has no record in the system, and Release ignores vehicles without one, so it
    // goes back through the pool set. It must go before the loop below, which needs every body
    // slot.
    VehiclePoolSet::DeleteObject(static_cast<VehicleBody*>(special));
    for (int32_t i = 0; i < VehicleSystem::kMaxVehicles; ++i)
        ASSERT_NE(Spawn(SystemPlace(float(i), 0)), nullptr) << i;
    EXPECT_EQ(VehicleSystem::FreeBodySlots(), 0);
    EXPECT_EQ(VehicleSystem::CreateObjectOfType(EVehicleObjectType_SpecialBody326), nullptr);
    // Taken with the bodies already used up: a spawn that took some other element first and then
    // found no body would show as a difference here.
    const std::vector<uint32_t> before = FreeElements();
    for (const uint32_t model : {ESystemTestModel_Car, ESystemTestModel_Class5, ESystemTestModel_Class6,
                                 ESystemTestModel_Class12, ESystemTestModel_Class13})
        EXPECT_EQ(Spawn(SystemPlace(0, 0), model), nullptr) << model;
    EXPECT_EQ(FreeElements(), before);
    EXPECT_EQ(m_system->GetVehicleCount(), VehicleSystem::kMaxVehicles);
}

TEST_F(VehicleSystemFixture, SpawnOfAModelNotHeldGivesAnotherHeldModelAndSaysWhich)
{
    // No row of the fixture has model 99. The spawn takes the model by reference and overwrites it
    // with the one really used, so a caller that needs the requested id has to keep its own copy.
    uint32_t model = 99;
    const auto* body = static_cast<SystemTestBody*>(m_system->SpawnVehicle(model, SystemPlace(0, 0), 0.0f, false, false, true));
    ASSERT_NE(body, nullptr);
    EXPECT_NE(model, 99u);
    EXPECT_EQ(body->m_definition->GetModelId(), model);
    EXPECT_EQ(body->m_userData, nullptr);
    EXPECT_EQ(static_cast<SystemTestDynamics*>(body->m_dynamics)->m_body, body);
}

TEST_F(VehicleSystemFixture, RefusedBodyInitialisationDestroysBothAndAnswersNone)
{
    // A 40-byte record with its dynamics at 12 and its body state at 28. The dynamics section is
    // therefore 28 - 12 = 16 bytes and the body state 40 - 28 = 12 bytes, the two sizes checked at
    // the end of the test.
    std::vector<uint8_t> snapshot(40, 0);
    snapshot[0] = 4;
    snapshot[1] = 12;
    snapshot[2] = 0x20; // motion word
    snapshot[4] = 12;   // dynamics record at 12
    snapshot[6] = 28;   // body state at 28
    const std::vector<uint32_t> before = FreeElements();
    SystemTestLog::Get().m_bodyInitialises = false;
    uint32_t model = ESystemTestModel_Car;
    EXPECT_EQ(m_system->CreateVehicle(snapshot, model), nullptr);
    EXPECT_EQ(FreeElements(), before);
    EXPECT_EQ(m_system->GetVehicleCount(), 0);

    SystemTestLog::Get().m_bodyInitialises = true;
    // The same bytes succeed once the body accepts them, which proves that the null above came
    // from the body's refusal and not from a malformed record.
    const auto* body = static_cast<SystemTestBody*>(m_system->CreateVehicle(snapshot, model));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_state.size(), 12u);
    EXPECT_EQ(static_cast<SystemTestDynamics*>(body->m_dynamics)->m_record.size(), 16u);
    EXPECT_EQ(m_system->GetVehicleCount(), 1);
}

TEST_F(VehicleSystemFixture, RefusedDynamicsPlacementLeavesNothingBehind)
{
    const std::vector<uint32_t> before = FreeElements();
    // Here the dynamics refuse instead of the body; the body taken for the vehicle has to go back
    // to its pool as well.
    SystemTestLog::Get().m_dynamicsInitialises = false;
    EXPECT_EQ(Spawn(SystemPlace(0, 0)), nullptr);
    EXPECT_EQ(FreeElements(), before);
}

// ---- Removal and listeners ----

TEST_F(VehicleSystemFixture, ListenersHearInReverseWithTheirKeysBeforeTheBodyGoes)
{
    SystemTestBody* const body = Spawn(SystemPlace(0, 0));
    SystemTestBody* const other = Spawn(SystemPlace(5, 0));
    KeyLoggingListener first, second, third, elsewhere;
    ASSERT_TRUE(m_system->AddVehicleListener(&first, body, 1));
    ASSERT_TRUE(m_system->AddVehicleListener(&elsewhere, other, 9));
    ASSERT_TRUE(m_system->AddVehicleListener(&second, body, 2));
    ASSERT_TRUE(m_system->AddVehicleListener(&third, body, 3));
    // The name is read now because the body no longer exists once Release returns.
    const std::string destroyed = "destroy " + std::to_string(body->m_name);

    VehicleBody* reference = body;
    m_system->Release(reference);
    EXPECT_EQ(reference, nullptr);
    // Listeners come first, the last added leading, so that they can still look at a whole
    // vehicle; only then is it detached and destroyed. The listener with key 9 belongs to the
    // other vehicle and must stay silent.
    EXPECT_EQ(SystemTestLog::Get().m_events,
              (std::vector<std::string>{"listener 3", "listener 2", "listener 1", "detach", destroyed}));
    EXPECT_EQ(m_system->GetListenerCount(), 1);
    EXPECT_EQ(m_system->GetVehicleCount(), 1);
    // This listener is a local that is still registered. The system tells remaining listeners when
    // it is destroyed, which the fixture does after this function has ended, so the entry must be
    // gone by then.
    m_system->RemoveListenerEverywhere(&elsewhere);
}

TEST_F(VehicleSystemFixture, SixtyFifthListenerIsRefusedAndLeavesTheVehicleUnflagged)
{
    SystemTestBody* const body = Spawn(SystemPlace(0, 0));
    SystemTestBody* const other = Spawn(SystemPlace(5, 0));
    KeyLoggingListener listener;
    for (uint32_t i = 0; i < uint32_t(VehicleSystem::kMaxListeners); ++i)
        ASSERT_TRUE(m_system->AddVehicleListener(&listener, body, i)) << i;
    EXPECT_FALSE(m_system->AddVehicleListener(&listener, other, 64));
    // Record 1 is the second vehicle spawned. Its flag may be set only once the table has accepted
    // the entry, so a refused call leaves it clear.
    EXPECT_FALSE(m_system->GetRecord(1).m_hasListeners);
    EXPECT_TRUE(m_system->GetRecord(0).m_hasListeners);

    // Duplicates count, and removal takes every equal one.
    m_system->RemoveVehicleListener(&listener, body, 5);
    EXPECT_EQ(m_system->GetListenerCount(), VehicleSystem::kMaxListeners - 1);
    m_system->RemoveListenerEverywhere(&listener);
    EXPECT_EQ(m_system->GetListenerCount(), 0);
    // The flag stays set after the last registration is gone. It tells that a listener was once
    // added, not that one is there now, so it cannot stand in for the listener count.
    EXPECT_TRUE(m_system->GetRecord(0).m_hasListeners);
}

TEST_F(VehicleSystemFixture, TheSameRegistrationAddedAgainKeepsOneEntryEvenInAFullTable)
{
    SystemTestBody* const body = Spawn(SystemPlace(0, 0));
    KeyLoggingListener listener, other;
    ASSERT_TRUE(m_system->AddVehicleListener(&listener, body, 0));
    ASSERT_TRUE(m_system->AddVehicleListener(&listener, body, 0));
    EXPECT_EQ(m_system->GetListenerCount(), 1);
    EXPECT_EQ(m_system->CountRegistrations(&listener, body), 1);
    ASSERT_TRUE(m_system->AddVehicleListener(&listener, body, 1)) << "another key is another registration";
    EXPECT_EQ(m_system->CountRegistrations(&listener, body), 2);

    // Keys 0 and 1 are already held, so keys 2 to 63 fill the table to exactly 64 entries.
    for (uint32_t i = 2; i < uint32_t(VehicleSystem::kMaxListeners); ++i)
        ASSERT_TRUE(m_system->AddVehicleListener(&other, body, i)) << i;
    ASSERT_EQ(m_system->GetListenerCount(), VehicleSystem::kMaxListeners);
    // The search for an equal entry has to come before the check for a free place; the other way
    // round, this repeated call would be refused merely because the table is full.
    EXPECT_TRUE(m_system->AddVehicleListener(&listener, body, 1)) << "already held: not refused";
    EXPECT_FALSE(m_system->AddVehicleListener(&listener, body, 70)) << "a new one is";
    EXPECT_EQ(m_system->GetListenerCount(), VehicleSystem::kMaxListeners);
    m_system->RemoveListenerEverywhere(&listener);
    m_system->RemoveListenerEverywhere(&other);
}

TEST_F(VehicleSystemFixture, ListenerForAVehicleNotLiveIsRefused)
{
    KeyLoggingListener listener;
    // This body was made outside the system and has no record, so there would be no removal to
    // report to a listener.
    SystemTestBody stranger;
    EXPECT_FALSE(m_system->AddVehicleListener(&listener, &stranger, 1));
}

TEST_F(VehicleSystemFixture, ReleaseOfAForeignVehicleKeepsTheReference)
{
    Spawn(SystemPlace(0, 0));
    SystemTestBody stranger;
    VehicleBody* reference = &stranger;
    m_system->Release(reference);
    // A reference that is not cleared tells the caller that nothing was released and that the
    // vehicle is still theirs.
    EXPECT_EQ(reference, &stranger);
    EXPECT_EQ(m_system->GetVehicleCount(), 1);
}

TEST_F(VehicleSystemFixture, RemovalAsksForNoMorePassengersThanTheListHolds)
{
    VehicleBody* body = Spawn(SystemPlace(0, 0));
    m_system->Release(body);
    // The body reports the limit it was asked for and the room of the list it was handed. The two
    // have to agree, since a limit above the room would let a body write past the end of the list.
    EXPECT_EQ(SystemTestLog::Get().m_passengerMax, VehicleSystem::kMaxPassengers);
    EXPECT_EQ(SystemTestLog::Get().m_passengerRoom, size_t(VehicleSystem::kMaxPassengers));
}

TEST_F(VehicleSystemFixture, RemovalKeepsTheOtherRecordsInOrder)
{
    SystemTestBody* const a = Spawn(SystemPlace(0, 0));
    VehicleBody* b = Spawn(SystemPlace(1, 0));
    SystemTestBody* const c = Spawn(SystemPlace(2, 0));
    m_system->Release(b);
    ASSERT_EQ(m_system->GetVehicleCount(), 2);
    // Taking out the middle vehicle closes the gap: a stays at 0 and c moves from 2 to 1. An index
    // into the records is therefore not valid across a removal.
    EXPECT_EQ(m_system->GetRecord(0).m_body, a);
    EXPECT_EQ(m_system->GetRecord(1).m_body, c);
}

TEST_F(VehicleSystemFixture, DestroyingTheSystemTellsListenersAndEmptiesThePools)
{
    SystemTestBody* const body = Spawn(SystemPlace(0, 0));
    KeyLoggingListener listener;
    m_system->AddVehicleListener(&listener, body, 7);
    // Destroyed here by hand so that the effects can be checked. The fixture's destructor later
    // resets a pointer that is already empty, which does nothing, and the service slot is cleared
    // at once because it holds only a plain address.
    m_system.reset();
    ServiceTable[EService_VehicleSystem] = nullptr;
    EXPECT_EQ(SystemTestLog::Get().m_events.front(), "listener 7");
    EXPECT_EQ(VehicleSystem::FreeBodySlots(), VehicleSystem::kMaxVehicles);
}

/// Notes, as each vehicle it listens to goes, whether the car model's definition is still held.
class DefinitionCheckingListener : public VehicleRemovalListener
{
public:
    explicit DefinitionCheckingListener(const VehicleDefinitionCache& cache) : m_cache(cache) {}
    void OnVehicleRemoved(uint32_t key) override
    {
        // A lookup for a model that is no longer held can answer with the definition of another
        // model, as the end of the test below shows. A non-null result alone proves nothing, so
        // the model id is compared too.
        const VehicleDefinition* const definition = m_cache.GetDefinition(ESystemTestModel_Car);
        SystemTestLog::Get().m_events.push_back(
            "listener " + std::to_string(key) +
            (definition != nullptr && definition->GetModelId() == ESystemTestModel_Car ? " held" : " gone"));
    }

private:
    const VehicleDefinitionCache& m_cache;
};

TEST_F(VehicleSystemFixture, AModelsVehiclesGoBeforeItsDefinitionDoesAndOthersStay)
{
    SystemTestBody* const first = Spawn(SystemPlace(0, 0));
    SystemTestBody* const other = Spawn(SystemPlace(5, 0), ESystemTestModel_OtherCar);
    SystemTestBody* const second = Spawn(SystemPlace(10, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(second, nullptr);
    DefinitionCheckingListener listener(m_data.m_cache);
    ASSERT_TRUE(m_system->AddVehicleListener(&listener, first, 1));
    ASSERT_TRUE(m_system->AddVehicleListener(&listener, second, 2));
    const std::string firstGone = "destroy " + std::to_string(first->m_name);
    const std::string secondGone = "destroy " + std::to_string(second->m_name);
    SystemTestLog::Get().m_events.clear();

    // The car's resource detaches, as when the spooler unloads the model.
    const std::vector<uint8_t>& carResource = m_data.m_resources.front();
    // Nothing here calls the system directly: dropping the model from the cache must itself make
    // the system remove that model's vehicles, while their definition can still be read.
    m_data.m_cache.RemoveModel(carResource.data(), carResource.size());

    // Both cars went, the last made first, each while the definition was still there.
    EXPECT_EQ(SystemTestLog::Get().m_events,
              (std::vector<std::string>{"listener 2 held", "detach", secondGone, "listener 1 held", "detach", firstGone}));
    EXPECT_EQ(m_data.m_cache.GetDefinition(ESystemTestModel_Car)->GetModelId(), uint32_t(ESystemTestModel_OtherCar))
        << "the car's definition is gone after them";
    ASSERT_EQ(m_system->GetVehicleCount(), 1);
    EXPECT_EQ(m_system->GetRecord(0).m_body, other);
}

TEST_F(VehicleSystemFixture, RemovingAllVehiclesLeavesTheSystemReadyForMore)
{
    SystemTestBody* const body = Spawn(SystemPlace(0, 0));
    Spawn(SystemPlace(5, 0), ESystemTestModel_OtherCar);
    KeyLoggingListener listener;
    m_system->AddVehicleListener(&listener, body, 4);
    m_system->RemoveAllVehicles();
    EXPECT_EQ(m_system->GetVehicleCount(), 0);
    EXPECT_EQ(m_system->GetListenerCount(), 0);
    // Exactly one call: a listener told once for the vehicle and again when the table is emptied
    // would show as 2.
    EXPECT_EQ(std::count(SystemTestLog::Get().m_events.begin(), SystemTestLog::Get().m_events.end(), "listener 4"), 1);
    EXPECT_EQ(VehicleSystem::FreeBodySlots(), VehicleSystem::kMaxVehicles);
    EXPECT_NE(Spawn(SystemPlace(0, 0)), nullptr);
}

// ---- Steps, drawing and queries ----

TEST_F(VehicleSystemFixture, StepUpdatesEveryBodyAndAnswersTheStepsBefore)
{
    SystemTestBody* const a = Spawn(SystemPlace(0, 0));
    SystemTestBody* const b = Spawn(SystemPlace(1, 0));
    EXPECT_FLOAT_EQ(m_system->Step(), 0.0f);
    for (int32_t i = 1; i < 120; ++i)
        m_system->Step();
    // Step answers the time gathered before it, at 1/120 for each step. The first call gave 0;
    // this is the 121st, with 120 steps behind it, and so gives 1.0. The bodies have been updated
    // 121 times by then, as this call counts too.
    EXPECT_FLOAT_EQ(m_system->Step(), 1.0f);
    m_system->RefreshAll();
    EXPECT_EQ(a->m_updates, 121);
    EXPECT_EQ(b->m_updates, 121);
    EXPECT_EQ(b->m_refreshes, 1);
}

TEST_F(VehicleSystemFixture, DrawSlotsAreThirtyPerFrame)
{
    for (int32_t i = 0; i < VehicleSystem::kDrawSlots; ++i)
        ASSERT_TRUE(m_system->TakeDrawSlot()) << i;
    EXPECT_FALSE(m_system->TakeDrawSlot());
    // Asked twice, so that a refusal which still used up a slot or wrapped the counter would be
    // noticed.
    EXPECT_FALSE(m_system->TakeDrawSlot());
    RenderView systemView(0);
    // Drawing a frame is what makes the slots available again; no vehicle is needed for it.
    m_system->Draw(systemView);
    EXPECT_TRUE(m_system->TakeDrawSlot());
}

TEST_F(VehicleSystemFixture, DrawsStatedVehiclesFirstThenVisibleOnesNearestFirst)
{
    // The camera stands at the origin looking down -z.
    SystemTestBody* const stated = Spawn(SystemPlace(0, 50));
    stated->m_drawState = 2;
    SystemTestBody* const far = Spawn(SystemPlace(0, -30));
    SystemTestBody* const near = Spawn(SystemPlace(0, -10));
    SystemTestBody* const behind = Spawn(SystemPlace(0, 10));
    SystemTestBody* const tieFirst = Spawn(SystemPlace(3, -20));
    SystemTestBody* const tieSecond = Spawn(SystemPlace(-3, -20));
    SystemTestBody* const around = Spawn(SystemPlace(0, 1));
    around->m_radius = 2.0f;
    (void)behind;
    RenderView systemView(0);
    m_system->Draw(systemView);
    // The stated vehicle leads although it is 50 m behind the camera, as its draw state exempts it
    // from the visibility test. The one 1 m behind counts as visible because its radius of 2
    // reaches past the camera, while the one 10 m behind is left out. The rest follow by distance:
    // 10, then two at about 20.2, then 30. Of the equal two, the one spawned later is drawn first.
    EXPECT_EQ(SystemTestLog::Get().m_drawn,
              (std::vector<const VehicleBody*>{stated, around, near, tieSecond, tieFirst, far}));
}

TEST_F(VehicleSystemFixture, AHiddenVehicleIsNotDrawnUntilShownAgain)
{
    SystemTestBody* const stated = Spawn(SystemPlace(0, 50));
    stated->m_drawState = 2;
    SystemTestBody* const ahead = Spawn(SystemPlace(0, -10));
    SystemTestBody* const farther = Spawn(SystemPlace(0, -20));
    EXPECT_TRUE(m_system->SetHidden(stated, true));
    EXPECT_TRUE(m_system->SetHidden(ahead, true));
    // Merely an address that matches no record, which must be answered with false.
    const VehicleBody* const stranger = reinterpret_cast<const VehicleBody*>(&m_system);
    EXPECT_FALSE(m_system->SetHidden(stranger, true)) << "not the system's";
    RenderView systemView(0);
    m_system->Draw(systemView);
    EXPECT_EQ(SystemTestLog::Get().m_drawn, std::vector<const VehicleBody*>{farther});
    EXPECT_TRUE(m_system->IsHidden(ahead));

    // The log gathers drawn vehicles over several Draw calls, so the first frame's entry has to go
    // before the second is compared.
    SystemTestLog::Get().m_drawn.clear();
    EXPECT_TRUE(m_system->SetHidden(stated, false));
    EXPECT_TRUE(m_system->SetHidden(ahead, false));
    m_system->Draw(systemView);
    EXPECT_EQ(SystemTestLog::Get().m_drawn, (std::vector<const VehicleBody*>{stated, ahead, farther}));
}

struct NearCase
{
    const char* m_name;
    int32_t m_max;
    float m_radius;
    std::vector<int32_t> m_expected; ///< indices of the spawned vehicles
};

class VehicleSystemNearTest : public VehicleSystemFixture, public ::testing::WithParamInterface<NearCase>
{
};

TEST_P(VehicleSystemNearTest, FindsNearestFirstInTheGroundPlane)
{
    // Distances from (0, 0): 5, 3, 3 (a tie, the later one high above), 10, 4.
    const Vector4 places[] = {SystemPlace(5, 0), SystemPlace(0, 3), Vector4{3, 40, 0, 1}, SystemPlace(0, -10),
                              SystemPlace(-4, 0)};
    std::vector<VehicleBody*> bodies;
    for (const Vector4& place : places)
        bodies.push_back(Spawn(place));
    // Eight places more than the system's own limit, so that the case asking for 40 also has an
    // array of the size it claims.
    VehicleBody* found[VehicleSystem::kMaxNear + 8] = {};
    const int32_t count = m_system->FindVehiclesNear(SystemPlace(0, 0), found, GetParam().m_max, GetParam().m_radius);
    std::vector<int32_t> indices;
    // Pointers are turned back into spawn order, which lets the table state its expectations as
    // plain indices. A count of zero or less leaves the list empty.
    for (int32_t i = 0; i < count; ++i)
        indices.push_back(int32_t(std::find(bodies.begin(), bodies.end(), found[i]) - bodies.begin()));
    EXPECT_EQ(indices, GetParam().m_expected);
}

// Sorted by ground distance the vehicles are 1 and 2 (both 3), 4 (4), 0 (5) and 3 (10). Vehicle 2
// is 40 up, yet counts as 3 because height is ignored, and the earlier of a tie comes first. A
// radius of 0 sets no limit. Any other radius excludes its own edge: with 5, vehicle 0 at exactly
// 5 is left out.
const NearCase kNearCases[] = {
    {"RadiusZeroAnswersEveryVehicle", 32, 0.0f, {1, 2, 4, 0, 3}},
    {"MaxKeepsTheNearest", 3, 0.0f, {1, 2, 4}},
    {"MaxOneKeepsTheFirstOfATie", 1, 0.0f, {1}},
    {"RadiusExcludesTheFarOnes", 32, 5.0f, {1, 2, 4}},
    {"MaxAboveThirtyTwoIsClamped", 40, 0.0f, {1, 2, 4, 0, 3}},
    {"NegativeMaxFindsNothing", -1, 0.0f, {}},
};

INSTANTIATE_TEST_SUITE_P(Queries, VehicleSystemNearTest, ::testing::ValuesIn(kNearCases),
                         [](const ::testing::TestParamInfo<NearCase>& entry) { return entry.param.m_name; });

// ---- Lending ----

TEST_F(VehicleSystemFixture, ForeignReturnKeepsTheReference)
{
    alignas(16) uint8_t notPooled[64] = {};
    VehiclePartSet* parts = reinterpret_cast<VehiclePartSet*>(notPooled);
    // Storage that never came from the pool. The system must leave the pointer as it is, since a
    // cleared one would tell the holder that the parts were accepted.
    m_system->ReturnParts(parts);
    EXPECT_EQ(parts, reinterpret_cast<VehiclePartSet*>(notPooled));

    // An object of another pool stays with its holder.
    NodePoseTable* poses = m_system->TakeNodePoses(nullptr);
    ASSERT_NE(poses, nullptr);
    DoorSwingList* posesAsSwings = reinterpret_cast<DoorSwingList*>(poses);
    // The pointer does come from the system, but from the pose pool. The swing pool must not
    // accept it, or the same element would end up in the wrong pool; the proper return below still
    // has to work.
    m_system->ReturnDoorSwings(posesAsSwings);
    EXPECT_NE(posesAsSwings, nullptr);
    m_system->ReturnNodePoses(poses);
    EXPECT_EQ(poses, nullptr);

    WheelPairBlock* block = m_system->TakeDynamicsBlock();
    ASSERT_NE(block, nullptr);
    WheelPairBlock stranger;
    WheelPairBlock* strangerReference = &stranger;
    m_system->ReturnDynamicsBlock(strangerReference);
    EXPECT_EQ(strangerReference, &stranger);
    m_system->ReturnDynamicsBlock(block);
    EXPECT_EQ(block, nullptr);
}

TEST_F(VehicleSystemFixture, NodePosesComeBackFromTheFirstLessImportantVehicleInRecordOrder)
{
    std::vector<SystemTestBody*> holders;
    for (uint32_t i = 0; i < VehicleSystem::kLendingCounts[VehicleSystem::ELendingPool_NodePoses]; ++i)
    {
        holders.push_back(Spawn(SystemPlace(float(i), 0)));
        // The test stores the table on the body itself, because the system finds out who could
        // give one up by asking the bodies.
        holders.back()->m_nodePoses = m_system->TakeNodePoses(holders.back());
        ASSERT_NE(holders.back()->m_nodePoses, nullptr);
    }
    holders[0]->m_physicsLevel = 2; // as important as the requester
    holders[1]->m_physicsLevel = 3;
    holders[1]->m_givesUp = false;
    holders[2]->m_physicsLevel = 3;
    holders[3]->m_physicsLevel = 4;
    SystemTestBody* const requester = Spawn(SystemPlace(0, 0));
    requester->m_physicsLevel = 2;
    // The pool is empty, so a holder has to give its table up. A higher level means less
    // important. Holder 0 is equal at 2, holder 1 refuses, and holder 2 at level 3 gives. Holder 3
    // is less important still, but the search ends at the first that gives and does not look for
    // the best one.
    EXPECT_NE(m_system->TakeNodePoses(requester), nullptr);
    EXPECT_NE(holders[0]->m_nodePoses, nullptr);
    EXPECT_NE(holders[1]->m_nodePoses, nullptr);
    EXPECT_EQ(holders[2]->m_nodePoses, nullptr);
    EXPECT_NE(holders[3]->m_nodePoses, nullptr);
}

TEST_F(VehicleSystemFixture, DynamicsBlocksAreEightyFreshOnesNeverTakenBack)
{
    std::vector<WheelPairBlock*> blocks;
    for (uint32_t i = 0; i < VehicleSystem::kLendingCounts[VehicleSystem::ELendingPool_DynamicsBlocks]; ++i)
    {
        blocks.push_back(m_system->TakeDynamicsBlock());
        ASSERT_NE(blocks.back(), nullptr) << i;
        // Marks the block as used, so that a block handed out again without being cleared can be
        // told from a fresh one.
        blocks.back()->m_wheels[0].m_flags = EWheelFlag_Present;
    }
    // Unlike the pose tables, blocks are asked for without naming a vehicle, and an empty pool
    // simply answers null.
    EXPECT_EQ(m_system->TakeDynamicsBlock(), nullptr);
    m_system->ReturnDynamicsBlock(blocks.front());
    // Only one block is free at this point, so this must be the one just returned, whose flag was
    // set above.
    WheelPairBlock* const again = m_system->TakeDynamicsBlock();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_wheels[0].m_flags, 0u) << "handed out fresh";
}

TEST_F(VehicleSystemFixture, DetachedPiecesHaveABudgetOfTen)
{
    for (int32_t i = 0; i < VehicleSystem::kDetachedPieces; ++i)
        ASSERT_TRUE(m_system->TakeDetachedPiece());
    EXPECT_FALSE(m_system->TakeDetachedPiece());
    // Pieces are merely counted, with no object handed over, so each successful take needs one
    // matching return.
    m_system->ReturnDetachedPiece();
    EXPECT_TRUE(m_system->TakeDetachedPiece());
}

TEST_F(VehicleSystemFixture, RetiresThirtyOneVehiclesPerStepAndListsNoMoreThanThirtyTwo)
{
    // Vehicle i stands 200 - i ahead of the camera: the earliest are the farthest and give their part
    // set up first, to a requester at the camera that passes each set on to the next vehicle.
    RetiringTraffic traffic;
    // The slot holds the address of a local, so it is cleared at the end of the test, before the
    // fixture destroys the system.
    ServiceTable[EWorldService_TrafficPopulation] = &traffic;
    std::vector<SystemTestBody*> vehicles;
    for (int32_t i = 0; i < VehicleSystem::kMaxVehicles; ++i)
        vehicles.push_back(Spawn(SystemPlace(0, -200.0f + float(i))));
    const int32_t sets = int32_t(VehicleSystem::kLendingCounts[VehicleSystem::ELendingPool_PartSets]);
    // The first vehicles, which are the farthest away, take up every set, so the requester can get
    // one only from a vehicle.
    for (int32_t i = 0; i < sets; ++i)
        vehicles[i]->m_partSet = m_system->TakeParts(vehicles[i]);
    SystemTestBody requester;
    std::vector<VehiclePartSet*> kept;
    for (int32_t round = 0; round < VehicleSystem::kMaxVehicles; ++round)
    {
        // In round 0 vehicle 0, 200 m off, gives up its set and is listed for retirement. The set
        // then goes to the next vehicle without one, and round 1 takes from vehicle 1, now the
        // farthest holder. Each round thus adds exactly one vehicle to the list.
        VehiclePartSet* set = m_system->TakeParts(&requester);
        ASSERT_NE(set, nullptr) << round;
        EXPECT_EQ(vehicles[round]->m_partSet, nullptr) << round;
        EXPECT_EQ(m_system->GetRetiredCount(), round + 1);
        // Once no vehicle is left to supply, the set is kept. Returning it would leave a free one
        // in the pool, and the next round would take that without asking a vehicle to give
        // anything up.
        if (round + sets < VehicleSystem::kMaxVehicles)
        {
            m_system->ReturnParts(set);
            vehicles[round + sets]->m_partSet = m_system->TakeParts(vehicles[round + sets]);
        }
        else
        {
            kept.push_back(set);
        }
    }
    // Once more: the set is taken back, but the full list takes no 33rd vehicle.
    m_system->ReturnParts(kept.back());
    vehicles[0]->m_partSet = m_system->TakeParts(vehicles[0]);
    ASSERT_NE(vehicles[0]->m_partSet, nullptr);
    EXPECT_NE(m_system->TakeParts(&requester), nullptr);
    EXPECT_EQ(vehicles[0]->m_partSet, nullptr);
    EXPECT_EQ(m_system->GetRetiredCount(), VehicleSystem::kMaxRetired);

    // One step hands over 31 vehicles at most, so of the 32 listed one waits for the step after.
    m_system->Step();
    EXPECT_EQ(traffic.m_removed.size(), size_t(VehicleSystem::kRetiredPerStep));
    EXPECT_EQ(m_system->GetRetiredCount(), 1);
    m_system->Step();
    EXPECT_EQ(traffic.m_removed.size(), size_t(VehicleSystem::kMaxRetired));
    EXPECT_EQ(m_system->GetRetiredCount(), 0);
    ServiceTable[EWorldService_TrafficPopulation] = nullptr;
}

TEST_F(VehicleSystemFixture, PartSetStaysWhenEveryHolderIsNearerOrMoreImportant)
{
    std::vector<SystemTestBody*> holders;
    const int32_t sets = int32_t(VehicleSystem::kLendingCounts[VehicleSystem::ELendingPool_PartSets]);
    for (int32_t i = 0; i < sets; ++i)
    {
        holders.push_back(Spawn(SystemPlace(0, -5.0f - float(i))));
        holders.back()->m_partSet = m_system->TakeParts(holders.back());
    }
    holders.back()->m_physicsLevel = 1; // never gives its set up
    SystemTestBody* const requester = Spawn(SystemPlace(0, -50));
    // The requester is 50 m ahead and the holders begin at 5 m, so none is farther away than the
    // one asking.
    EXPECT_EQ(m_system->TakeParts(requester), nullptr);
    // Behind the camera and farther than 10 m, a holder counts 500 m farther.
    holders[3]->m_position = SystemPlace(0, 20);
    // At 20 m behind the camera this holder counts as 20 + 500 = 520 m away, which is more than
    // the requester's 50, so its set is taken although it really is nearer.
    EXPECT_NE(m_system->TakeParts(requester), nullptr);
    EXPECT_EQ(holders[3]->m_partSet, nullptr);
}

TEST_F(VehicleSystemFixture, ThirdArticulationOnlyWhenALessImportantVehicleGivesItsLoosePartsUp)
{
    PhysicsBody* bodies[3] = {};
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(m_physics->AddBody(nullptr, SystemPlace(float(i), 0), Quaternion::Identity(), bodies[i]), 2);
    SystemTestBody* const equal = Spawn(SystemPlace(0, 0));
    SystemTestBody* const lesser = Spawn(SystemPlace(1, 0));
    SystemTestBody* const requester = Spawn(SystemPlace(2, 0));
    equal->m_physicsLevel = 2;
    lesser->m_physicsLevel = 4;
    requester->m_physicsLevel = 2;
    // The fixture's physics world has room for 4 articulations, so the limit of two met below is
    // the system's own. The test sets the holding flags itself, as the system asks the bodies
    // which of them could give one up.
    ASSERT_TRUE(m_system->CreatePartArticulation(equal, bodies[0]));
    equal->m_holdsArticulation = true;
    ASSERT_TRUE(m_system->CreatePartArticulation(lesser, bodies[1]));
    lesser->m_holdsArticulation = true;

    lesser->m_givesUp = false;
    // Of the two holders one is as important as the requester and the other refuses, so the call
    // fails and both articulations stay.
    EXPECT_FALSE(m_system->CreatePartArticulation(requester, bodies[2]));
    EXPECT_EQ(m_system->GetArticulationCount(), 2);
    EXPECT_TRUE(equal->m_holdsArticulation);

    lesser->m_givesUp = true;
    m_system->SetCreationLocked(true);
    // The lock has to be checked before anyone is asked to give up; otherwise the lesser vehicle
    // would lose its parts for a call that fails anyway.
    EXPECT_FALSE(m_system->CreatePartArticulation(requester, bodies[2]));
    EXPECT_TRUE(lesser->m_holdsArticulation);
    m_system->SetCreationLocked(false);
    EXPECT_TRUE(m_system->CreatePartArticulation(requester, bodies[2]));
    EXPECT_FALSE(lesser->m_holdsArticulation);
    EXPECT_TRUE(equal->m_holdsArticulation);
    // One articulation was given up and one made, so the total stays at two.
    EXPECT_EQ(m_system->GetArticulationCount(), 2);
}

TEST_F(VehicleSystemFixture, TheVehicleDataAskTheSystemWhichModelsAreReservedAndForItsRandomValues)
{
    // The system is the vehicle data's query host while it lives.
    VehicleQueryHost* const host = SetVehicleQueryHost(nullptr);
    // Setting a host returns the one before it, which is how the test gets hold of it. It is put
    // back at once so that the vehicle data is not left without a host.
    SetVehicleQueryHost(host);
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->IsModelReserved(ESystemTestModel_Car));
    EXPECT_TRUE(host->IsModelReserved(99)) << "a model the cache does not hold";

    // Reset seeds the generator with 0: the same values after every reset, each in [0, 1).
    std::vector<float> first;
    for (int32_t i = 0; i < 4; ++i)
        first.push_back(host->NextRandom());
    // Comparing needs the same starting point: the first four values were drawn straight after the
    // fixture's own reset, with no spawn in between that might have used some.
    m_system->Reset();
    for (int32_t i = 0; i < 4; ++i)
    {
        const float value = m_system->NextRandom();
        EXPECT_EQ(value, first[i]) << i;
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
    }
    // A generator stuck on one value would pass every check above, so two values in a row have to
    // differ.
    EXPECT_NE(first[0], first[1]);
}

TEST_F(VehicleSystemFixture, TheBodiesBorrowFromTheRunningSystem)
{
    EXPECT_EQ(GetVehicleResourceLender(), m_system.get());
    m_system.reset();
    ServiceTable[EService_VehicleSystem] = nullptr;
    // The system withdraws itself as lender when it is destroyed, so that no body can go on
    // borrowing from an object that is gone.
    EXPECT_EQ(GetVehicleResourceLender(), nullptr);
}
