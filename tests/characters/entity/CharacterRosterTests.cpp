// The roster's table, type choice, loads and releases, and the manager's lists, pool, occupant map
// and drawing fraction.
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/support/world/LeastSpooler.h"

#include <gtest/gtest.h>

// These tests feed a bare roster by hand: OnLoaded and OnReleased stand for a finished load or
// release, Update makes the periodic decisions, and the type records show the result in their
// flags and counts. The cases that call Update need a spooler in the global ServiceTable and take
// it out again before they end. The manager cases run on the shared world fixture, where a spawn
// needs both room in its list and a character left in the common pool. The table case separates an
// empty row, which still has a record, from an id outside the table, which gives null.
TEST(CharacterRoster, EachRowHoldsItsOwnIdAndTheTellingRowsTheirValues)
{
    const CharacterModelRoster roster;
    for (int32_t id = 0; id < CharacterTypeTable::kFirstEmptyRow; ++id)
        EXPECT_EQ(roster.GetTypeRecord(id)->m_id, id);
    EXPECT_EQ(roster.GetTypeRecord(29)->m_id, 29);
    const CharacterTypeRecord& row63 = *roster.GetTypeRecord(63);
    EXPECT_EQ(row63.m_modelClass, 1);
    EXPECT_EQ(row63.m_variantCount, 2);
    EXPECT_EQ(row63.m_ownClipGroup, 40);
    EXPECT_EQ(row63.m_baseClipGroup, 7);
    EXPECT_EQ(row63.m_roleMask, 0x1EF9u);
    EXPECT_EQ(roster.GetTypeRecord(82)->m_roleMask, 0x1001u);
    EXPECT_EQ(roster.GetTypeRecord(190)->m_ownClipGroup, -1) << "the last rows are empty";
    EXPECT_EQ(roster.GetTypeRecord(206), nullptr);
    EXPECT_EQ(roster.GetTypeRecord(-1), nullptr);
    EXPECT_EQ(roster.GetRoleMask(88) & 0x805u, 0x805u);
    EXPECT_EQ(roster.GetOwnClipGroup(56), 8);
}

// The record flags are a bit set: 0x01 is the wanted mark, and mode 1 adds 0x02, the lock. A
// locked type counts as resident but not as unlocked.
TEST(CharacterRoster, ALoadMakesTheTypeResidentAndWantedAndAReleaseKeepsOnlyThePackageMark)
{
    CharacterModelRoster roster;
    // Assigned, not or-ed in, so the package mark is the one flag before the load and the release
    // can be compared exactly.
    roster.GetTypeRecord(40)->m_flags = CharacterModelRoster::EFlag_InPackage;
    roster.OnLoaded(40, 2);
    EXPECT_EQ(roster.GetTypeRecord(40)->m_flags & 0x21, 0x21);
    EXPECT_EQ(roster.GetUnlockedResidentCount(), 1);
    roster.OnLoaded(41, 1);
    EXPECT_EQ(roster.GetTypeRecord(41)->m_flags & 0x23, 0x23) << "mode 1 locks it";
    EXPECT_EQ(roster.GetUnlockedResidentCount(), 1);
    EXPECT_EQ(roster.GetResidentCount(), 2);
    roster.OnReleased(40);
    EXPECT_EQ(roster.GetTypeRecord(40)->m_flags, CharacterModelRoster::EFlag_InPackage);
    // Type 41 is still resident, but it is locked, so the unlocked count falls to 0 and not to 1.
    EXPECT_EQ(roster.GetUnlockedResidentCount(), 0);
}

// The arguments are the seed, the wanted roles, the excluded roles and the strict switch, then one
// more switch left off here. A full match holds every wanted role bit.
TEST(CharacterRoster, PickTypeTakesFullMatchesByWeightElseTheLargestOverlapElseAResidentFallback)
{
    CharacterModelRoster roster;
    // Residents: 10 (roles 0x30), 11 (0x10), 12 (0x801, a fallback).
    roster.GetTypeRecord(10)->m_roleMask = 0x30;
    roster.GetTypeRecord(11)->m_roleMask = 0x10;
    roster.GetTypeRecord(12)->m_roleMask = 0x801;
    // The load order matters: it makes 10 candidate 0 and 11 candidate 1, which the seed
    // arithmetic below counts on.
    for (const int32_t type : {10, 11, 12})
        roster.OnLoaded(type, 2);
    // None of the three holds all of 0x70. Type 10 shares 0x30 with it, type 11 only 0x10 and type
    // 12 nothing, so 10 wins.
    EXPECT_EQ(roster.PickType(1, 0x70, 0, false, false), 10) << "the largest partial overlap";
    EXPECT_EQ(roster.PickType(1, 0x400, 0, true, false), 12) << "strict without overlap: the fallback";
    // Seed 3 over two weight-2 candidates: start at 3 mod 2 = 1 with 3 mod 4 = 3; 3 - 2 = 1; then
    // index 0: 1 - 2 <= 0.
    EXPECT_EQ(roster.PickType(3, 0x10, 0x800, false, false), 10);
    // Seed 2 starts at 2 mod 2 = 0 with 2 mod 4 = 2; 2 - 2 = 0 already ends the walk at index 0,
    // type 10.
    EXPECT_EQ(roster.PickType(2, 0x10, 0x800, false, false), 10);
    // Seed 1 starts at 1 mod 2 = 1 with 1 mod 4 = 1; 1 - 2 = -1 ends it at index 1, type 11.
    EXPECT_EQ(roster.PickType(1, 0x10, 0x800, false, false), 11);
    EXPECT_EQ(roster.PickType(1, 0x10, 0x20, false, false), 11) << "excluded roles are skipped";
}

TEST(CharacterRoster, TheLastEraSpecialEntryIsPreferredWhenItIsEligible)
{
    LeastSpooler spooler;
    ServiceTable[EService_SpoolableResourceManager] = &spooler;
    CharacterModelRoster roster;
    roster.SetEra(1);
    for (const int32_t type : {30, 31, 32})
        roster.OnLoaded(type, 2);
    roster.SetSpecialArea(true);
    roster.Update();
    // Cleared before the first ASSERT, which returns from the test on failure: the table would
    // otherwise keep a pointer to a spooler that has gone out of scope.
    ServiceTable[EService_SpoolableResourceManager] = nullptr;
    ASSERT_EQ(spooler.GetRequests().size(), 1u);
    EXPECT_EQ(spooler.GetRequests()[0].m_id, 128) << "the Now list's last entry";
    EXPECT_EQ(spooler.GetRequests()[0].m_kind, 2);
    EXPECT_EQ(spooler.GetRequests()[0].m_mode, 2);
    // The request stays pending after Update and is settled only when OnLoaded reports the type.
    EXPECT_TRUE(roster.IsRequestPending());
    roster.OnLoaded(128, 2);
    EXPECT_FALSE(roster.IsRequestPending());
    EXPECT_EQ(roster.GetEraSpecialResidentCount(), 1);
}

TEST(CharacterRoster, AfterTwelveHundredStepsAnUnusedUnlockedModelIsLetGo)
{
    LeastSpooler spooler;
    ServiceTable[EService_SpoolableResourceManager] = &spooler;
    CharacterModelRoster roster;
    roster.SetEra(0);
    for (const int32_t type : {30, 31, 32})
        roster.OnLoaded(type, 2);
    roster.AddUse(30);
    // The loop includes its bound, so it makes kReleaseSteps + 1 updates, and the release comes
    // with the one after them.
    for (int32_t step = 0; step <= CharacterModelRoster::kReleaseSteps; ++step)
        roster.Update();
    EXPECT_EQ(roster.GetTypeRecord(31)->m_flags & CharacterModelRoster::EFlag_Wanted, 1) << "not yet";
    roster.Update();
    ServiceTable[EService_SpoolableResourceManager] = nullptr;
    EXPECT_EQ(roster.GetTypeRecord(30)->m_flags & CharacterModelRoster::EFlag_Wanted, 1) << "in use: kept";
    EXPECT_EQ(roster.GetTypeRecord(31)->m_flags & CharacterModelRoster::EFlag_Wanted, 0) << "the first unused";
    // Type 32 is as unused as 31 but keeps its mark: one period lets go of one model.
    EXPECT_EQ(roster.GetTypeRecord(32)->m_flags & CharacterModelRoster::EFlag_Wanted, 1);
    // The counter started afresh in the releasing update, so the next release is a whole period
    // away.
    EXPECT_EQ(roster.GetStepCounter(), 1);
}

TEST_F(CharacterWorldTest, TheThirtyThirdSpawnInAListAndTheFortyNinthOverallFail)
{
    for (int32_t i = 0; i < CharacterManager::kListCapacity; ++i)
        ASSERT_NE(OnFoot(5, Vector4{float(i), 0.0f, 0.0f, 1.0f}), nullptr) << i;
    // The pool still has characters here, so this refusal comes from the list alone.
    EXPECT_EQ(OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f}), nullptr) << "the list is full";
    EXPECT_EQ(m_manager->GetPoolCount(), CharacterManager::kCharacterCount - CharacterManager::kListCapacity);
    for (int32_t i = 0; i < CharacterManager::kCharacterCount - CharacterManager::kListCapacity; ++i)
        ASSERT_NE(OnFoot(4, Vector4{float(i), 0.0f, 0.0f, 1.0f}), nullptr) << i;
    // List 1 has room, so this refusal comes from the pool alone.
    EXPECT_EQ(OnFoot(1, Vector4{0.0f, 0.0f, 0.0f, 1.0f}), nullptr) << "the pool is empty";
    // Each successful spawn holds one use of its type; the two refused ones must leave none
    // behind.
    EXPECT_EQ(m_roster->GetTypeRecord(kPersonType)->m_useCount, CharacterManager::kCharacterCount);
    m_manager->RemoveCharacter(m_manager->GetList(5).m_characters[3]);
    EXPECT_EQ(m_manager->GetList(5).m_count, CharacterManager::kListCapacity - 1);
    EXPECT_NE(OnFoot(1, Vector4{0.0f, 0.0f, 0.0f, 1.0f}), nullptr) << "the removed one is back in the pool";
}

TEST_F(CharacterWorldTest, TheOccupantMapRefusesANinthVehicleAndAFifthOccupant)
{
    Character* people[6] = {};
    for (Character*& person : people)
        person = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    VehicleBody* vehicles[9] = {};
    // Made-up addresses serve as keys. This works only as long as the occupant map compares
    // vehicle pointers and does not read through them.
    for (int32_t i = 0; i < 9; ++i)
        vehicles[i] = reinterpret_cast<VehicleBody*>(uintptr_t(0x1000 * (i + 1)));
    // One person may be registered in several vehicles at once; the map forbids a second entry
    // only within the same vehicle.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[i], people[0], 0), 1) << i;
    EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[8], people[0], 0), 0) << "a ninth vehicle";
    for (int32_t seat = 1; seat < 4; ++seat)
        EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[0], people[seat], seat), 1);
    // Seat 5 is free, so it is the limit of four occupants that refuses.
    EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[0], people[4], 5), 0) << "a fifth occupant";
    EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[1], people[4], 0), 0) << "a taken seat";
    EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[1], people[0], 1), 0) << "already registered there";
    EXPECT_EQ(m_manager->GetVehicleOccupant(vehicles[0], 2), people[2]);
    EXPECT_EQ(m_manager->FindSeatOfCharacter(vehicles[0], people[3]), 3);
    EXPECT_EQ(m_manager->FindSeatOfCharacter(vehicles[0], people[5]), -1);
    // A null vehicle answers -2, apart from the -1 of a vehicle that does not hold the character.
    EXPECT_EQ(m_manager->FindSeatOfCharacter(nullptr, people[5]), -2);

    EXPECT_EQ(m_manager->RemoveOccupant(vehicles[7], people[0]), 1);
    EXPECT_EQ(m_manager->CountOccupiedVehicles(), 7) << "the last occupant's removal drops the vehicle";
    EXPECT_EQ(m_manager->GetVehicleOccupant(vehicles[7], 0), nullptr);
    EXPECT_EQ(m_manager->SetVehicleOccupant(vehicles[8], people[5], 0), 1) << "room again";
}

// Three rows fit (3 - n + f) / 4 for fraction f and count n: (3 - 2 + 0.5) / 4 = 0.375, (3 + 0.5)
// / 4 = 0.875 and (3 + 1) / 4 = 1.
TEST(CharacterManagerFraction, TheDrawingFractionPlacesTheFrameBetweenTheLastTwoCharacterSteps)
{
    EXPECT_FLOAT_EQ(CharacterManager::DrawingFraction(0.5f, 2), 0.375f);
    // A frame fraction of 0 answers 0 outright, where that formula would give 0.5.
    EXPECT_FLOAT_EQ(CharacterManager::DrawingFraction(0.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ(CharacterManager::DrawingFraction(0.5f, 0), 0.875f);
    EXPECT_FLOAT_EQ(CharacterManager::DrawingFraction(1.0f, 0), 1.0f);
}
