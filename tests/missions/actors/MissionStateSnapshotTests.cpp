// The mission state snapshot over real characters, the player made by the player's character actor
// and the vehicle system of the vehicle tests: what the player's actor saves as a mission starts
// and what a retry puts back, on foot, at the wheel of a mission vehicle and of a plain one.
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "control/player/PlayerSeams.h"
#include "control/player/WeaponInventory.h"
#include "core/app/flow/RespawnPoint.h"
#include "effects/world/MoodTimeOfDay.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/actors/MissionStateSnapshot.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicles/VehicleDefinition.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Nothing in these tests depends on the value itself, only on its being different from the car
// mission's id, since both missions can be active in one test.
constexpr int32_t kPlayerMission = 20;
// The id by which the test of the vanished car ends this mission alone, leaving the player's
// mission running.
constexpr int32_t kCarMission = 21;
/// The identity pair of the mission car's instance.
constexpr uint32_t kCarWordA = 21;
// CarMission writes the pair into the vehicle's record and the snapshot has to answer the same two
// words. They differ from each other, so a snapshot that swapped them would fail the comparison.
constexpr uint32_t kCarWordB = 7;
// No code here puts the player at this place, so it has to agree with the place in the record that
// CharacterRecord builds. The on-foot test compares the saved start matrix with it to within 1e-4.
const Vector4 kStart{12.0f, 0.5f, -432.0f, 1.0f};

/// Offers the vehicles it is given, with their owners, as the missions' vehicles.
class OfferedVehicles final : public MissionVehicleProvider
{
public:
    bool Add(VehicleBody* vehicle, const void* owner) override
    {
        // There is no check for a vehicle that is already listed: a second offer would make a
        // second entry, which the test that expects exactly one entry would notice.
        m_entries.push_back({vehicle, owner});
        return true;
    }
    bool Remove(VehicleBody* vehicle) override
    {
        // Erases every entry of the vehicle, whoever owns it. The answer is false when the vehicle
        // was not listed.
        return std::erase_if(m_entries, [&](const auto& entry) { return entry.first == vehicle; }) > 0;
    }
    const void* FindOwner(const VehicleBody* vehicle) const override
    {
        // Null has two meanings here: the vehicle is not listed, or it is listed without an owner.
        // A test that has to tell the two apart must read m_entries instead.
        for (const auto& [listed, owner] : m_entries)
            if (listed == vehicle)
                return owner;
        return nullptr;
    }
    // As a source of the summed provider: what it is told is taken and given back.
    void TakeVehicle(VehicleBody* vehicle) override { m_taken.push_back(vehicle); }
    // The pointer arrives by reference, but only its value is recorded and the caller's pointer is
    // left as it was.
    void ReleaseVehicle(VehicleBody*& vehicle) override { m_released.push_back(vehicle); }
    std::vector<std::pair<VehicleBody*, const void*>> m_entries;
    std::vector<VehicleBody*> m_taken;
    std::vector<VehicleBody*> m_released;
};

/// A profile whose numbered option 10 is set or not.
class KeepWeaponsProfile final : public PlayerProfileAccess
{
public:
    explicit KeepWeaponsProfile(bool keep) : m_keep(keep) {}
    // Option 10 alone can be set. A question about another number answers false whatever m_keep
    // holds.
    bool IsOptionSet(int32_t option) const override { return option == 10 && m_keep; }
    bool m_keep;
};

// Puts the services that the missions and the player's actor look up into ServiceTable, backed by
// members of the fixture, and offers helpers that build missions, link their actors and move the
// player in and out of vehicles. A test calls one of the Linked helpers first, since the others
// work on the actor it returns.
class MissionStateSnapshotTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        // The snapshot is reached through free functions and belongs to no fixture, so one saved
        // by an earlier test would still be there. The test without a player counts on finding
        // none.
        ClearMissionStateSnapshot();
        Weapon::SetRewards(nullptr);
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        ServiceTable[EWorldService_GameWorld] = &m_world;
        // The table takes pointers of unrelated types, so the type is lost once a pointer is
        // stored. The cast picks the base class that readers of this entry expect, because the
        // address of a base can differ from that of the whole object.
        ServiceTable[EWorldService_TimeOfDay] = static_cast<TimeOfDay*>(&m_time);
        ServiceTable[EWorldService_MissionVehicleProvider] = static_cast<MissionVehicleProvider*>(&m_offered);
        // Made once the other services are in the table and destroyed before they leave it, so
        // that missions coming up or going away still find the services they call.
        m_missions = std::make_unique<MissionSystemService>();
        ServiceTable[EWorldService_MissionSystem] = static_cast<MissionSystem*>(m_missions.get());
    }
    void TearDown() override
    {
        // The profile a test installs is a local of its body and no longer exists by now. Dropping
        // the pointer first keeps the rest of the tear-down from asking a dead object.
        PlayerProfileAccess::Install(nullptr);
        // The tracker is global and outlives the fixture. After a restore it may still hold the
        // car made for the player, which has to go while the vehicle services are in place.
        MissionEntityTrackerService::Global().ReleaseHeldVehicle();
        m_missions.reset();
        ServiceTable[EWorldService_MissionSystem] = nullptr;
        ServiceTable[EWorldService_MissionVehicleProvider] = nullptr;
        ServiceTable[EWorldService_TimeOfDay] = nullptr;
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EService_SpoolableResourceManager] = nullptr;
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        // This comes after the held vehicle's release: a remade car drives on the handling block
        // stored inside the snapshot, so the block must last as long as the car.
        ClearMissionStateSnapshot();
        CharacterWorldTest::TearDown();
    }

    /// The missions, delivered and then activated together; the player's first.
    std::vector<MissionInstance*> ActivateAll(const std::vector<MissionSpec>& specs)
    {
        std::vector<MissionInstance*> missions;
        for (const MissionSpec& spec : specs)
        {
            std::vector<uint8_t> bytes;
            std::string error;
            EXPECT_TRUE(MissionFileWriter::Write(spec, bytes, error)) << error;
            // The mission is attached to these bytes by pointer and size, so the fixture keeps
            // them for the whole test. When m_data grows, the inner vectors are moved and their
            // buffers stay at the same address, so earlier missions are not disturbed.
            m_data.push_back(std::move(bytes));
            auto* const mission = static_cast<MissionInstance*>(m_missions->CreateChunkResource());
            // A failure is told through the return value, because gtest's fatal assertions need a
            // function that returns void. The callers turn the empty list into a null actor or
            // false, and their tests assert on that.
            if (mission == nullptr)
                return {};
            EXPECT_EQ(mission->Attach(m_data.back().data(), m_data.back().size()), EMissionFileFault_None);
            missions.push_back(mission);
        }
        m_missions->ActivateAll();
        return missions;
    }
    static MissionSpec PlayerMission()
    {
        MissionSpec spec;
        spec.m_id = kPlayerMission;
        // The player flag is what LinkedPlayer relies on when it expects the game world to name
        // this character's instance as the player's.
        spec.m_actors = {CharacterRecord(uint32_t(kPlayerType), {FlagsProperty(CharacterInstance::EFlag_Player)})};
        return spec;
    }
    /// A car (identity pair kCarWordA, kCarWordB) offered for entry as it links.
    static MissionSpec CarMission()
    {
        MissionSpec spec;
        spec.m_id = kCarMission;
        // The record is spelled out field by field so that it can carry the identity pair. The
        // vehicle stands at (4, 0.5, -416), and flags 1 has it enabled.
        spec.m_actors = {MissionRecordSpec{3, 0, kCarWordA, kCarWordB,
                                           {ModelProperty("Vehicle Type", ESystemTestModel_Car),
                                            MatrixProperty(4.0f, 0.5f, -416.0f), FlagsProperty(1)}}};
        return spec;
    }
    /// The player's character instance's actor, linked with the player.
    CharacterActor* LinkedPlayer(MissionInstance* mission)
    {
        if (mission == nullptr)
            return nullptr;
        auto* const instance = static_cast<CharacterInstance*>(mission->Actors().GetInstance(0));
        auto* const actor = static_cast<CharacterActor*>(instance->CreateWorldObject());
        // The order of the three tests matters: Link is called only on an actor that exists, and
        // the world is asked for its player only after the link has succeeded. An actor that links
        // without being the world's player counts as a failure too.
        if (actor == nullptr || !actor->Link() || m_world.GetPlayerInstance() != instance)
            return nullptr;
        return actor;
    }
    CharacterActor* LinkedPlayer()
    {
        const std::vector<MissionInstance*> missions = ActivateAll({PlayerMission()});
        return LinkedPlayer(missions.empty() ? nullptr : missions[0]);
    }
    static MissionVehicle* LinkedCar(MissionInstance* mission)
    {
        if (mission == nullptr)
            return nullptr;
        auto* const instance = static_cast<VehicleInstance*>(mission->Actors().GetInstance(0));
        auto* const vehicle = static_cast<MissionVehicle*>(instance->CreateWorldObject());
        return vehicle != nullptr && vehicle->Link() ? vehicle : nullptr;
    }

    /// The player's mission and a car mission made, both linked.
    bool LinkPlayerAndCar(CharacterActor*& actor, MissionVehicle*& car)
    {
        const std::vector<MissionInstance*> missions = ActivateAll({PlayerMission(), CarMission()});
        // ActivateAll answers either a mission for each spec, in the order of the specs, or an
        // empty list. With the size known to be 2, index 0 is the player's mission and index 1 the
        // car's.
        actor = missions.size() == 2u ? LinkedPlayer(missions[0]) : nullptr;
        car = missions.size() == 2u ? LinkedCar(missions[1]) : nullptr;
        return actor != nullptr && car != nullptr;
    }
    static Character& CharacterOf(CharacterActor& actor) { return *actor.GetLinkedCharacter(); }
    static WeaponInventory& InventoryOf(CharacterActor& actor)
    {
        return actor.GetHumanPlayer()->GetController()->GetInventory();
    }
    /// Seats the actor's character at the wheel of the vehicle, as a spawn into the seat does.
    void SeatAt(CharacterActor& actor, VehicleBody& vehicle)
    {
        // The tests run no update between this call and their checks, so they count on the vehicle
        // being the character's current one as soon as PlaceInVehicle returns.
        CharacterSeatSpawn spawn;
        spawn.m_vehicle = &vehicle;
        spawn.m_characterType = kPlayerType;
        spawn.m_list = CharacterActor::kPlayerList;
        spawn.m_seatState = 4;
        spawn.m_seatPose = 1;
        CharacterOf(actor).PlaceInVehicle(spawn);
    }
    /// The player on foot far from the start, out of any vehicle.
    static void WalkOff(CharacterActor& actor)
    {
        CharacterFootSpawn spawn;
        // About 71 units from kStart (48 along x, 52 along z) and about 67 from the mission car,
        // so a restore that left the player here could not pass for one that moved the player
        // back.
        spawn.m_position = Vector4{60.0f, 0.5f, -380.0f, 1.0f};
        spawn.m_characterType = kPlayerType;
        spawn.m_list = CharacterActor::kPlayerList;
        CharacterOf(actor).PlaceAt(spawn);
    }
    static Vector4 PositionOf(const PositionedObject& object)
    {
        Vector4 out;
        object.GetPosition(out);
        return out;
    }

    WeaponDefinitions m_definitions;
    LeastSpooler m_spooler;
    GameWorld m_world;
    MoodTimeOfDay m_time;
    OfferedVehicles m_offered;
    std::unique_ptr<MissionSystemService> m_missions;
    // TearDown resets m_missions while these bytes still exist. Member order alone would free the
    // bytes first, as they are declared after m_missions.
    std::vector<std::vector<uint8_t>> m_data;
};
} // namespace

TEST_F(MissionStateSnapshotTest, WithoutAPlayerNothingIsSavedAndARestoreHasNothingToPutBack)
{
    // No mission was activated, so the world has no player to save. The restore then answers true,
    // because false is the answer that makes the caller load the level again and there is no
    // reason for that here.
    EXPECT_FALSE(SaveMissionStateSnapshot());
    EXPECT_FALSE(GetMissionStateSnapshot().m_saved);
    EXPECT_TRUE(RestoreMissionStateSnapshot()) << "nothing saved: nothing to put back";
}

namespace
{
/// Where a player on foot comes back: the place it stood at, or the start marker's when the mission
/// gives one.
struct OnFootCase
{
    // Becomes the last part of the test's name through CaseName, so it must be unique within its
    // table and made of letters, digits or underscores.
    const char* m_name;
    bool m_markerGiven;
    Vector4 m_expected;
};
// Differs from kStart by 18 along x and 8 along z, far beyond the 1e-3 tolerance, so the two cases
// cannot pass for each other.
const Vector4 kMarker{30.0f, 0.5f, -440.0f, 1.0f};
const OnFootCase kOnFootCases[] = {{"StartPlace", false, kStart}, {"StartMarker", true, kMarker}};

class SnapshotOnFootTest : public MissionStateSnapshotTest, public ::testing::WithParamInterface<OnFootCase>
{
};

/// The profile's option 10 clear (the weapons are given back) or set (they are left as they are).
struct WeaponsCase
{
    const char* m_name;
    bool m_keep;
};
const WeaponsCase kWeaponsCases[] = {{"GivenBack", false}, {"KeptByOption10", true}};

class SnapshotWeaponsTest : public MissionStateSnapshotTest, public ::testing::WithParamInterface<WeaponsCase>
{
};

/// The saved mission car's mission still running, or gone.
struct MissionCarCase
{
    const char* m_name;
    bool m_gone;
};
const MissionCarCase kMissionCarCases[] = {{"StillThere", false}, {"Gone", true}};

class SnapshotMissionCarTest : public MissionStateSnapshotTest, public ::testing::WithParamInterface<MissionCarCase>
{
};

// One generator serves the three case tables, since each case type has an m_name. gtest builds
// names such as StartMarker from it and refuses empty or repeated ones.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.m_name;
}
} // namespace

TEST_P(SnapshotOnFootTest, APlayerOnFootAtTheStartComesBackOnFootAtTheStartMatrix)
{
    const OnFootCase& test = GetParam();
    CharacterActor* const actor = LinkedPlayer();
    ASSERT_NE(actor, nullptr);
    actor->SetHealth(0.6f);
    actor->SetFelony(0.25f, 0);
    actor->SetUnitValue(0.5f);
    // 18000 seconds, against the 32400 of the failed run. Health (0.6, then 0.1), felony (0.25,
    // then 0.9) and unit value (0.5, then 1.0) also differ between the two, so a value that was
    // not put back shows at once.
    m_time.SetTimeSeconds(5.0 * 3600.0);
    ASSERT_TRUE(SaveMissionStateSnapshot());
    const MissionStateSnapshot& saved = GetMissionStateSnapshot();
    EXPECT_TRUE(saved.m_saved);
    EXPECT_FALSE(saved.m_inVehicle);
    EXPECT_FALSE(saved.m_missionVehicle);
    // Row 3 of the matrix holds the place. On foot the save takes it from where the player stands.
    EXPECT_NEAR(saved.m_startMatrix.m_rows[3].x, kStart.x, 1e-4f);
    EXPECT_NEAR(saved.m_startMatrix.m_rows[3].z, kStart.z, 1e-4f);
    if (test.m_markerGiven)
    {
        // Given after the save, because the save has just written the player's own place into the
        // start matrix and would overwrite a marker set earlier.
        Matrix44 matrix = Matrix44::TurnAboutY(1.0f);
        matrix.m_rows[3] = kMarker;
        SetMissionStateSnapshotStartMatrix(matrix);
    }

    // The failed run: hurt, wanted, and driven off in a car far from the start.
    actor->SetHealth(0.1f);
    actor->SetFelony(0.9f, 0);
    actor->SetUnitValue(1.0f);
    m_time.SetTimeSeconds(9.0 * 3600.0);
    // Sitting in a car at the time of the restore makes the case harder: the player has to be
    // taken out of it as well as moved, since the snapshot was saved on foot.
    SystemTestBody* const car = Spawn(Vector4{200.0f, 0.0f, -300.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    SeatAt(*actor, *car);
    ASSERT_EQ(CharacterOf(*actor).GetCurrentVehicle(), car);

    ASSERT_TRUE(RestoreMissionStateSnapshot());
    Character& character = CharacterOf(*actor);
    EXPECT_EQ(character.GetCurrentVehicle(), nullptr) << "on foot";
    EXPECT_EQ(character.GetState(), ECharacterState_OnFoot);
    const Vector4 at = PositionOf(character);
    EXPECT_NEAR(at.x, test.m_expected.x, 1e-3f);
    EXPECT_NEAR(at.y, test.m_expected.y, 1e-3f);
    EXPECT_NEAR(at.z, test.m_expected.z, 1e-3f);
    EXPECT_FLOAT_EQ(character.GetHealth(), 0.6f);
    EXPECT_FLOAT_EQ(actor->GetFelony(0), 0.25f);
    EXPECT_FLOAT_EQ(actor->GetUnitValue(), 0.5f);
    EXPECT_DOUBLE_EQ(m_time.GetTimeSeconds(), 5.0 * 3600.0) << "the hour of the start";
}

INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotOnFootTest, ::testing::ValuesIn(kOnFootCases), CaseName<OnFootCase>);

TEST_P(SnapshotWeaponsTest, TheWeaponsComeBackUnlessTheProfileKeepsThem)
{
    const WeaponsCase& test = GetParam();
    KeepWeaponsProfile profile(test.m_keep);
    PlayerProfileAccess::Install(&profile);
    CharacterActor* const actor = LinkedPlayer();
    ASSERT_NE(actor, nullptr);
    WeaponInventory& inventory = InventoryOf(*actor);
    // Empties whatever the player was linked with, so that the saved count of 2 comes from the
    // weapons below alone.
    inventory.Clear();
    const std::pair<int32_t, uint32_t> held[] = {{2, 25u}, {4, 4u}};
    for (const auto& [type, rounds] : held)
    {
        inventory.AddWeapon(type, 0, false);
        Weapon* const weapon = inventory.FindWeapon(type);
        ASSERT_NE(weapon, nullptr) << type;
        // The rounds are split between clip and reserve: 1 + 24 for type 2 and 1 + 3 for type 4.
        // After the restore only the sum is compared, so the split may change as long as no round
        // is lost or gained.
        weapon->SetRoundsInClip(1);
        weapon->SetAmmunition(rounds - 1);
    }
    ASSERT_TRUE(inventory.Select(4));
    ASSERT_EQ(inventory.GetSelectedType(), 4);
    ASSERT_TRUE(SaveMissionStateSnapshot());
    // Expected in both cases: option 10 does not keep the weapons out of the snapshot, and its
    // effect shows only in what the restore does with them.
    EXPECT_EQ(GetMissionStateSnapshot().m_weaponCount, 2);
    EXPECT_EQ(GetMissionStateSnapshot().m_currentWeapon, 4);

    // The failed run lost both weapons and picked up another.
    inventory.Clear();
    // A type that was not saved, so the restore has to remove it as well as add the lost ones. The
    // exact comparison with {2, 4} fails if 9 is still there.
    inventory.AddWeapon(9, 1, false);
    ASSERT_TRUE(RestoreMissionStateSnapshot());

    std::vector<int32_t> types;
    for (int32_t n = 0; n < inventory.GetCount(); ++n)
        types.push_back(inventory.GetAt(n)->GetWeaponType());
    if (test.m_keep)
    {
        // The restore has still answered true: leaving the weapons alone is not a failure. The
        // checks on rounds and selection below concern the saved weapons, so this case ends here.
        EXPECT_EQ(types, std::vector<int32_t>{9}) << "left as the failed run left them";
        return;
    }
    EXPECT_EQ(types, (std::vector<int32_t>{2, 4}));
    for (const auto& [type, rounds] : held)
    {
        const Weapon* const weapon = inventory.FindWeapon(type);
        ASSERT_NE(weapon, nullptr) << type;
        EXPECT_EQ(weapon->GetRoundsInClip() + weapon->GetAmmunition(), rounds) << type;
    }
    EXPECT_EQ(inventory.GetSelectedType(), 4) << "the saved weapon is in hand again";
}

INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotWeaponsTest, ::testing::ValuesIn(kWeaponsCases), CaseName<WeaponsCase>);

TEST_P(SnapshotMissionCarTest, AMissionVehicleIsFoundByItsInstanceAndAMissingOneAnswersFalse)
{
    const MissionCarCase& test = GetParam();
    CharacterActor* actor = nullptr;
    MissionVehicle* car = nullptr;
    ASSERT_TRUE(LinkPlayerAndCar(actor, car));
    // Felony 0.5 and tint 3 are what the snapshot should keep. They become 1.0 and 5 after the
    // save, so the final checks can tell restored values from untouched ones.
    car->SetFelony(0.5f, 0);
    car->SetTint(3);
    SeatAt(*actor, *car->GetBody());
    // GetVehicleObject answers the mission's vehicle object, while the character's
    // GetCurrentVehicle answers the body. The snapshot calls a vehicle the mission's only when
    // there is such an object.
    ASSERT_EQ(actor->GetVehicleObject(), car) << "the car the player sits in is the mission's";
    ASSERT_TRUE(SaveMissionStateSnapshot());
    const MissionStateSnapshot& saved = GetMissionStateSnapshot();
    EXPECT_TRUE(saved.m_inVehicle);
    EXPECT_TRUE(saved.m_missionVehicle);
    EXPECT_EQ(saved.m_identity[0], kCarWordA);
    EXPECT_EQ(saved.m_identity[1], kCarWordB);
    EXPECT_FLOAT_EQ(saved.m_missionVehiclePart.m_felony, 0.5f);

    // The player got out and walked off; the car was wanted more.
    WalkOff(*actor);
    EXPECT_EQ(actor->GetVehicleObject(), nullptr);
    car->SetFelony(1.0f, 0);
    car->SetTint(5);
    if (test.m_gone)
    {
        // Ends the car's mission only. The player's mission and actor remain, so the false answer
        // comes from the car that can no longer be found, not from a missing player.
        m_missions->DeactivateMission(kCarMission, false);
        EXPECT_FALSE(RestoreMissionStateSnapshot()) << "the respawn loads the level again";
        return;
    }
    ASSERT_TRUE(RestoreMissionStateSnapshot());
    EXPECT_EQ(CharacterOf(*actor).GetCurrentVehicle(), car->GetBody()) << "at the wheel at once";
    EXPECT_EQ(actor->GetVehicleObject(), car);
    EXPECT_FLOAT_EQ(car->GetFelony(0), 0.5f);
    EXPECT_EQ(car->Settings().m_tint, 3);
}

INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotMissionCarTest, ::testing::ValuesIn(kMissionCarCases),
                         CaseName<MissionCarCase>);

TEST_F(MissionStateSnapshotTest, APlainVehicleIsMadeAgainWithItsDamageAndItsOwnHandlingCopied)
{
    CharacterActor* const actor = LinkedPlayer();
    ASSERT_NE(actor, nullptr);
    SystemTestBody* car = Spawn(Vector4{40.0f, 0.0f, -420.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    // Arbitrary bytes standing for the damage state of the test body. They are compared on the new
    // car after the restore.
    car->m_state = {4, 5, 6};
    // The car drives on a tuned block of its own, which goes with the car when it is destroyed.
    auto tuned = std::make_unique<HandlingBlock>(car->GetDefinition()->GetHandling());
    // One value is changed from the definition's handling, so that 123 on the new car can only
    // have come from the tuned block.
    tuned->SetFloat(0, 123.0f);
    // The car gets a bare pointer and the unique_ptr keeps the ownership, so the block has to
    // outlive the car. That is why tuned is reset after the car's release below.
    car->SetSetup(nullptr, tuned.get(), {});
    SeatAt(*actor, *car);
    ASSERT_EQ(CharacterOf(*actor).GetState(), ECharacterState_Seated);
    ASSERT_TRUE(SaveMissionStateSnapshot());
    const MissionStateSnapshot& saved = GetMissionStateSnapshot();
    EXPECT_TRUE(saved.m_inVehicle);
    EXPECT_FALSE(saved.m_missionVehicle);
    EXPECT_EQ(saved.m_vehicleModel, ESystemTestModel_Car);
    EXPECT_TRUE(saved.m_tunedHandling);

    // The car is wrecked and gone, its block with it.
    WalkOff(*actor);
    VehicleBody* gone = car;
    VehicleSystem::Get()->Release(gone);
    // From here on the snapshot is the only place that still holds the tuned values.
    tuned.reset();

    ASSERT_TRUE(RestoreMissionStateSnapshot());
    // The new car belongs to no mission, so the global tracker holds it, and TearDown releases it
    // from there.
    VehicleBody* const made = MissionEntityTrackerService::Global().GetHeldVehicle();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CharacterOf(*actor).GetCurrentVehicle(), made) << "at the wheel of the new car";
    const Vector4 at = PositionOf(*made);
    EXPECT_NEAR(at.x, 40.0f, 1e-3f);
    EXPECT_NEAR(at.z, -420.0f, 1e-3f);
    EXPECT_EQ(static_cast<SystemTestBody*>(made)->m_state, (std::vector<uint8_t>{4, 5, 6}));
    ASSERT_NE(made->GetHandling(), nullptr);
    // Comparing addresses shows more than comparing values would: the car uses the block inside
    // the snapshot itself. Clearing the snapshot while this car still drives would take its
    // handling away.
    EXPECT_EQ(made->GetHandling(), &saved.m_restoredHandling) << "the snapshot's copy, not the gone block";
    EXPECT_FLOAT_EQ(made->GetHandling()->GetFloat(0), 123.0f);
}

TEST_F(MissionStateSnapshotTest, APlainVehicleThatCannotBeMadeAnswersFalse)
{
    CharacterActor* const actor = LinkedPlayer();
    ASSERT_NE(actor, nullptr);
    SystemTestBody* const car = Spawn(Vector4{40.0f, 0.0f, -420.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    SeatAt(*actor, *car);
    ASSERT_TRUE(SaveMissionStateSnapshot());
    // The first car is left standing where it was. The restore fails all the same, so a plain car
    // is made anew and not looked for among those that exist.
    WalkOff(*actor);
    // The vehicle system can make no car now.
    SystemTestLog::Get().m_bodyInitialises = false;
    EXPECT_FALSE(RestoreMissionStateSnapshot()) << "no vehicle to seat the player in: the level is loaded again";
    // The log is shared by all the tests that use it, so the switch must go back or later tests
    // could make no car. The check above does not stop the test when it fails, which lets this
    // line run either way.
    SystemTestLog::Get().m_bodyInitialises = true;
    EXPECT_EQ(MissionEntityTrackerService::Global().GetHeldVehicle(), nullptr);
}

TEST_F(MissionStateSnapshotTest, AMissionStartedInAPlainCarRestartsInThatModelAtTheStartMarker)
{
    CharacterActor* const actor = LinkedPlayer();
    ASSERT_NE(actor, nullptr);
    SystemTestBody* const car = Spawn(Vector4{40.0f, 0.0f, -420.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    SeatAt(*actor, *car);
    ASSERT_EQ(CharacterOf(*actor).GetState(), ECharacterState_Seated);
    // The respawn point is global, so values left by an earlier test are cleared before the
    // mission start fills it.
    RespawnPoint::Get() = RespawnPoint{};

    // The mission's start marker, with its place, offered by the level's own mission.
    auto tree = std::make_unique<MissionProgressTreeService>();
    tree->Build();
    MissionStartPoint marker;
    marker.m_subMissionId = 11;
    marker.m_eventType = MissionProgressNode::EKind_Marker;
    marker.m_flags = 1;
    marker.m_position = kMarker;
    // The marker is registered before its matrix is set under the same id, 11, and both are in
    // place before the status changes, because the start reads them.
    tree->RegisterMarker(marker);
    Matrix44 markerMatrix = Matrix44::TurnAboutY(1.0f);
    markerMatrix.m_rows[3] = kMarker;
    tree->SetMarkerMatrix(11, markerMatrix);
    // The test calls no save itself. Putting the mission in progress is what should fill both the
    // respawn point and the start matrix checked below.
    ASSERT_TRUE(tree->SetStatus(11, MissionProgressTreeService::EStatus_InProgress, true));

    // Taken by value, so that the global point can be cleared and the tree destroyed before the
    // checks. A failing check then leaves neither behind.
    const RespawnPoint point = RespawnPoint::Get();
    RespawnPoint::Get() = RespawnPoint{};
    tree.reset();
    EXPECT_TRUE(point.m_available);
    EXPECT_TRUE(point.m_withVehicle) << "the player started at the wheel";
    EXPECT_FALSE(point.m_vehiclePresent) << "a plain car is made again: its model is streamed for the retry";
    EXPECT_EQ(point.m_vehicleModel, ESystemTestModel_Car);
    const Vector4 start = GetMissionStateSnapshot().m_startMatrix.m_rows[3];
    EXPECT_NEAR(start.x, kMarker.x, 1e-4f) << "a retry starts at the marker, not where the player sat";
    EXPECT_NEAR(start.z, kMarker.z, 1e-4f);
}

TEST_F(MissionStateSnapshotTest, APlainCarThePlayerTakesIsOfferedUntilThePlayerLeavesItAndTheTrackerKeepsItsModel)
{
    // The program's tracker, as in the game.
    struct ProgramTracker
    {
        // The member initialiser of m_before runs ahead of this body, so the tracker that was
        // installed earlier is remembered before it is replaced. The destructor puts it back even
        // when an assertion ends the test early.
        ProgramTracker() { MissionEntityTracker::Set(&MissionEntityTrackerService::Global()); }
        ~ProgramTracker()
        {
            // Nothing of this test's missions is left waiting at the program's tracker.
            MissionEntityTrackerService::Global().ReleaseAll();
            MissionEntityTracker::Set(m_before);
        }
        MissionEntityTracker* m_before = &MissionEntityTracker::Get();
    } tracker;
    CharacterActor* const actor = LinkedPlayer();
    ASSERT_NE(actor, nullptr);
    SystemTestBody* const car = Spawn(Vector4{40.0f, 0.0f, -420.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    // Drops a model that an earlier test may have left with the global tracker, so that finding
    // the car's model there later proves it came from this car.
    MissionEntityTrackerService::Global().ReleaseHeldVehicleModel();

    // Made before the player sits down, so that the taking of the car reaches m_offered as one of
    // the sources.
    CreateVehicleProvider();
    SeatAt(*actor, *car);
    ASSERT_EQ(CharacterOf(*actor).GetCurrentVehicle(), car);
    EXPECT_EQ(m_offered.m_taken, std::vector<VehicleBody*>{car}) << "every source hears it taken";
    ASSERT_EQ(m_offered.m_entries.size(), 1u) << "offered among the missions' vehicles";
    EXPECT_EQ(m_offered.m_entries[0].first, car);
    // Read from the list itself, as FindOwner would answer null for an unlisted vehicle as well.
    EXPECT_EQ(m_offered.m_entries[0].second, nullptr) << "owned by no mission";
    EXPECT_EQ(MissionEntityTrackerService::Global().GetHeldVehicleModel(), int32_t(ESystemTestModel_Car));
    EXPECT_EQ(actor->GetVehicleObject(), nullptr) << "no mission vehicle";

    WalkOff(*actor);
    EXPECT_TRUE(m_offered.m_entries.empty()) << "withdrawn as the player left it";
    EXPECT_EQ(m_offered.m_released, std::vector<VehicleBody*>{car}) << "every source hears it given back";
    ReleaseVehicleProvider();
    // The model stays held although the car has been given back. It is released by hand
    // afterwards, because the global tracker would carry it into the next test.
    EXPECT_EQ(MissionEntityTrackerService::Global().GetHeldVehicleModel(), int32_t(ESystemTestModel_Car));
    MissionEntityTrackerService::Global().ReleaseHeldVehicleModel();
}

TEST_F(MissionStateSnapshotTest, EnteringAMissionCarOpensItsParts57And58AndTheCarIsTheCharactersUntilItLeaves)
{
    CharacterActor* actor = nullptr;
    MissionVehicle* car = nullptr;
    ASSERT_TRUE(LinkPlayerAndCar(actor, car));
    auto* const body = static_cast<SystemTestBody*>(car->GetBody());
    // The body logs its messages in two parallel lists, the kind at index n belonging to the part
    // at index n. A part counts as swung once a message of kind 6 names it, however many others
    // were sent.
    const auto swung = [&](uint32_t part) {
        for (size_t n = 0; n < body->m_messageKinds.size(); ++n)
            if (body->m_messageKinds[n] == 6 && body->m_messageParts[n] == part)
                return true;
        return false;
    };
    // Checked before the player sits down, so that the true answer below can only come from the
    // entry.
    EXPECT_FALSE(swung(57));
    SeatAt(*actor, *body);
    EXPECT_TRUE(swung(57));
    EXPECT_TRUE(swung(58));
    EXPECT_EQ(actor->GetVehicleObject(), car);
    EXPECT_TRUE(m_offered.m_taken.empty()) << "a mission's car is not offered again as a plain one";
    WalkOff(*actor);
    EXPECT_EQ(actor->GetVehicleObject(), nullptr);
}
