// The mission actor look-ups: slot by slot and in list order the first match wins; inactive
// missions and null entries are skipped; a vehicle instance without its vehicle is never found.
#include "game/session/MissionActorLookups.h"
#include "missions/files/MissionInstance.h"
#include "world/EntityInstance.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Makes a distinct fake address from a small number: Vehicle(3) is address 48, Vehicle(0) would be
// null. No object stands behind it, so it may be compared but not read through.
VehicleBody* Vehicle(uintptr_t n)
{
    return reinterpret_cast<VehicleBody*>(n * 16);
}

// Plays both the instance and the query about its vehicle's entity. Leaving out the vehicle gives
// an instance whose vehicle has not been made.
class FakeInstance final : public EntityInstance, public MissionVehicleEntityQuery
{
public:
    FakeInstance(uint32_t type, uint32_t first, uint32_t second, VehicleBody* vehicle = nullptr,
                 const void* entity = nullptr)
        : m_type(type), m_first(first), m_second(second), m_vehicle(vehicle), m_entity(entity)
    {
    }
    uint32_t GetTypeId() const override { return m_type; }
    void GetUserWords(uint32_t& first, uint32_t& second) const override
    {
        first = m_first;
        second = m_second;
    }
    // A kind other than the world object gives null, and so does the world object of an instance
    // without a vehicle. The pointer leaves as void* made from a VehicleBody*, so the caller has
    // to cast back to exactly that type.
    void* QueryInterface(int32_t kind) override { return kind == EInterfaceKind_WorldObject ? m_vehicle : nullptr; }
    // A plain address comparison: an instance built without an entity says yes to null, so a null
    // question is not refused here.
    bool VehicleStandsFor(const void* entity) const override { return entity == m_entity; }

private:
    uint32_t m_type, m_first, m_second;
    VehicleBody* m_vehicle;
    const void* m_entity;
};

/// The mission system's slots: each a mission whose actor list holds the entries, active or not.
class FakeMissions final : public MissionSystem
{
public:
    int32_t GetMissionCount() const override { return int32_t(m_missions.size()); }
    // An inactive slot reads as null though its mission exists. The slot is not range-checked, so
    // it must be below the size of both vectors.
    MissionInstance* GetActiveMission(int32_t slot) const override
    {
        return m_active[size_t(slot)] ? m_missions[size_t(slot)].get() : nullptr;
    }
    // Appends one mission per inner list and leaves m_active alone. A test must then set as many
    // flags as there are slots, because the look-ups index the flags unchecked. Null entries are
    // handed on as they are, to put gaps into the actor list.
    void SetSlots(const std::vector<std::vector<EntityInstance*>>& slots)
    {
        for (const std::vector<EntityInstance*>& entries : slots)
        {
            m_missions.push_back(std::make_unique<MissionInstance>());
            for (EntityInstance* entry : entries)
                m_missions.back()->Actors().AddInstance(entry);
        }
    }
    // Owns the missions but not the instances in them. The tests declare their instances before
    // this object, so the instances are destroyed after the missions that point to them.
    std::vector<std::unique_ptr<MissionInstance>> m_missions;
    std::vector<bool> m_active;
};

constexpr uint32_t kVehicleType = EEntityTypeId_Vehicle;
constexpr uint32_t kCharacterType = 114;
// Just the addresses matter: two separate objects differ in address although both hold 0.
const int kEntityA = 0;
const int kEntityB = 0;
} // namespace

TEST(MissionActorLookupTest, WithNoMissionAllThreeAnswerNull)
{
    EXPECT_EQ(FindInstanceByUserWords(nullptr, 1, 2).m_found, nullptr);
    EXPECT_EQ(FindVehicleInstanceByVehicle(nullptr, Vehicle(1)).m_found, nullptr);
    EXPECT_EQ(FindVehicleInstanceByEntity(nullptr, &kEntityA).m_found, nullptr);

    // This car would match all three questions, so the inactive slot is the one reason left for a
    // null answer.
    FakeInstance car(kVehicleType, 1, 2, Vehicle(1), &kEntityA);
    FakeMissions missions;
    missions.SetSlots({{&car}});
    missions.m_active = {false};
    EXPECT_EQ(FindInstanceByUserWords(&missions, 1, 2).m_found, nullptr) << "an inactive mission is skipped";
    EXPECT_EQ(FindVehicleInstanceByVehicle(&missions, Vehicle(1)).m_found, nullptr);
    EXPECT_EQ(FindVehicleInstanceByEntity(&missions, &kEntityA).m_found, nullptr);
}

TEST(MissionActorLookupTest, TheLowerSlotAndThenTheEarlierEntryWinOnDuplicates)
{
    // Three instances alike in type, words, vehicle and entity, so nothing but their place in the
    // lists can decide which one is found.
    FakeInstance slot1First(kVehicleType, 7, 8, Vehicle(3), &kEntityA);
    FakeInstance slot1Second(kVehicleType, 7, 8, Vehicle(3), &kEntityA);
    FakeInstance slot2(kVehicleType, 7, 8, Vehicle(3), &kEntityA);
    FakeInstance other(kCharacterType, 7, 9);
    FakeMissions missions;
    // Slot 1 starts with a null entry, so reaching slot1First takes a step past a non-matching
    // instance in slot 0 and then past a null.
    missions.SetSlots({{&other}, {nullptr, &slot1First, &slot1Second}, {&slot2}});
    missions.m_active = {true, true, true};

    EXPECT_EQ(FindInstanceByUserWords(&missions, 7, 8).m_found, &slot1First);
    EXPECT_EQ(FindInstanceByUserWords(&missions, 7, 9).m_found, &other);
    EXPECT_EQ(FindInstanceByUserWords(&missions, 8, 7).m_found, nullptr) << "the pair in order";
    EXPECT_EQ(FindVehicleInstanceByVehicle(&missions, Vehicle(3)).m_found, &slot1First);
    // This look-up hands back the vehicle itself, where the other two hand back the instance.
    EXPECT_EQ(FindVehicleInstanceByEntity(&missions, &kEntityA).m_found, Vehicle(3));
    EXPECT_EQ(FindVehicleInstanceByEntity(&missions, &kEntityB).m_found, nullptr);
    EXPECT_EQ(FindVehicleInstanceByEntity(&missions, nullptr).m_found, nullptr);

    // Switching slot 1 off hides both of its duplicates, and the search has to go on to slot 2
    // instead of stopping at the gap.
    missions.m_active[1] = false;
    EXPECT_EQ(FindInstanceByUserWords(&missions, 7, 8).m_found, &slot2);
}

TEST(MissionActorLookupTest, AVehicleInstanceWithoutItsVehicleIsNeverFound)
{
    // Its vehicle is null, so a look-up for a null vehicle that merely compared pointers would
    // wrongly match it.
    FakeInstance unmade(kVehicleType, 1, 1, nullptr, &kEntityA);
    // Has a vehicle and the right entity but the type of a character, which shows that the type is
    // tested as well as the pointers.
    FakeInstance notAVehicle(kCharacterType, 2, 2, Vehicle(5), &kEntityA);
    FakeMissions missions;
    missions.SetSlots({{&unmade, &notAVehicle}});
    missions.m_active = {true};

    EXPECT_EQ(FindVehicleInstanceByVehicle(&missions, nullptr).m_found, nullptr);
    EXPECT_EQ(FindVehicleInstanceByVehicle(&missions, Vehicle(5)).m_found, nullptr) << "only vehicle instances";
    EXPECT_EQ(FindVehicleInstanceByEntity(&missions, &kEntityA).m_found, nullptr);
    EXPECT_EQ(FindInstanceByUserWords(&missions, 1, 1).m_found, &unmade) << "though its words still find it";
}
