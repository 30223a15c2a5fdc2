// A mission's actor records made into entity instances by their classes' type ids as the mission
// activates, and deleted with everything they registered as it deactivates.
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/entities/MissionEntity.h"
#include "missions/system/EntityUpdateLists.h"
#include "missions/system/MissionSystemService.h"
#include "tests/missions/entities/EntityFixtures.h"

#include <gtest/gtest.h>

namespace
{
/// Stands for a class another part of the missions brings (characters, vehicles, pickups,
/// look-at points), so that the table's choice of class shows for every type byte.
template <uint32_t TypeId>
class StandInEntity final : public MissionEntity<EntityInstance, TypeId>
{
public:
    EntityInstance* Create(const PropertyReader& /*block*/, uint32_t /*actorWord*/, uint32_t userWordA,
                           uint32_t userWordB, MissionInstance* /*mission*/) override
    {
        this->KeepUserWords(userWordA, userWordB);
        return this;
    }
};

struct ActorTypeCase
{
    uint8_t m_byte;
    int32_t m_typeId; ///< -1: a null entry
};

const ActorTypeCase kActorTypes[] = {
    {2, 114},   {3, 112},   {4, 116},   {9, 125},   {10, 113}, {103, 121},
    {105, 120}, {106, 118}, {113, 130}, {117, 126}, {120, -1}, {7, -1},
};

/// The stand-ins take the four classes' places in the object-type registry for the test only: the
/// registry the rest of the program shares is put back as it was.
class EntityActorTableTest : public EntityMissionTest
{
protected:
    void SetUp() override
    {
        m_savedTypes = ObjectTypeRegistry::Instance();
        RegisterEntityClass<StandInEntity<EEntityTypeId_Vehicle>, EEntityPool_Large>();
        RegisterEntityClass<StandInEntity<EEntityTypeId_Character>, 32>();
        RegisterEntityClass<StandInEntity<EEntityTypeId_LookAtPoint>, EEntityPool_Small>();
        RegisterEntityClass<StandInEntity<EEntityTypeId_Pickup>, EEntityPool_Small>();
        EntityMissionTest::SetUp();
    }
    void TearDown() override
    {
        EntityMissionTest::TearDown();
        ObjectTypeRegistry::Instance() = m_savedTypes;
    }

    ObjectTypeRegistry::Table m_savedTypes;
};
} // namespace

/// Outside the actor-table tests the registry makes the real classes of the four types.
TEST(EntityClassRegistry, TheFourTypesTheTableTestsStandInForAreTheRealClasses)
{
    const MissionSystemService system;
    for (const uint32_t type : {uint32_t(EEntityTypeId_Vehicle), uint32_t(EEntityTypeId_Character),
                                uint32_t(EEntityTypeId_LookAtPoint), uint32_t(EEntityTypeId_Pickup)})
    {
        EntityInstance* const instance = CreateObjectOfType<EntityInstance>(int32_t(type));
        ASSERT_NE(instance, nullptr) << type;
        EXPECT_EQ(instance->GetTypeId(), type);
        EXPECT_EQ(dynamic_cast<StandInEntity<EEntityTypeId_Vehicle>*>(instance), nullptr) << type;
        EXPECT_EQ(dynamic_cast<StandInEntity<EEntityTypeId_Character>*>(instance), nullptr) << type;
        EXPECT_EQ(dynamic_cast<StandInEntity<EEntityTypeId_LookAtPoint>*>(instance), nullptr) << type;
        EXPECT_EQ(dynamic_cast<StandInEntity<EEntityTypeId_Pickup>*>(instance), nullptr) << type;
        DeleteObject(instance);
    }
}

TEST_F(EntityActorTableTest, TypeBytesGiveTheirClassesAndBytesWithoutOneGiveNullEntries)
{
    MissionSpec spec;
    spec.m_id = 21;
    for (const ActorTypeCase& c : kActorTypes)
        spec.m_actors.push_back(MissionRecordSpec{c.m_byte, 0, 5, 6, {}});
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    const MissionActorTable& actors = mission->Actors();
    ASSERT_EQ(actors.InstanceCount(), std::size(kActorTypes));
    for (uint32_t i = 0; i < std::size(kActorTypes); ++i)
    {
        EntityInstance* const instance = actors.GetInstance(int32_t(i));
        SCOPED_TRACE(int(kActorTypes[i].m_byte));
        if (kActorTypes[i].m_typeId < 0)
        {
            EXPECT_EQ(instance, nullptr);
            continue;
        }
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(int32_t(instance->GetTypeId()), kActorTypes[i].m_typeId);
        uint32_t first = 0;
        uint32_t second = 0;
        instance->GetUserWords(first, second);
        EXPECT_EQ(first, 5u);
        EXPECT_EQ(second, 6u);
    }
    EXPECT_EQ(actors.GetInstance(-1), nullptr);
    EXPECT_EQ(actors.GetInstance(int32_t(actors.InstanceCount())), nullptr) << "a reference at the count";
}

TEST_F(EntityActorTableTest, AnExhaustedPoolGivesANullEntryAndLaterRecordsKeepTheirIndices)
{
    // One more point than the small instances' pool holds, then a path from another pool.
    MissionSpec spec;
    spec.m_id = 22;
    const int32_t capacity = int32_t(ObjectPool::Table().Descriptor(EEntityPool_Small).m_capacity);
    ASSERT_GT(capacity, 0);
    for (int32_t i = 0; i <= capacity; ++i)
        spec.m_actors.push_back(MissionRecordSpec{105, 0, 0, uint32_t(i), {MatrixProperty(float(i), 0.0f, 0.0f)}});
    spec.m_actors.push_back(MissionRecordSpec{10, 0, 0, 0, {}});
    testing::internal::CaptureStderr();
    MissionInstance* const mission = Activate(spec);
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_NE(mission, nullptr);
    const MissionActorTable& actors = mission->Actors();
    ASSERT_EQ(actors.InstanceCount(), uint32_t(capacity + 2));
    EXPECT_NE(actors.GetInstance(capacity - 1), nullptr);
    EXPECT_EQ(actors.GetInstance(capacity), nullptr) << "no element left";
    ASSERT_NE(actors.GetInstance(capacity + 1), nullptr);
    EXPECT_EQ(actors.GetInstance(capacity + 1)->GetTypeId(), uint32_t(EEntityTypeId_Path));
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

TEST_F(EntityActorTableTest, DeactivatingTheMissionLeavesNothingInTheUpdateLists)
{
    MissionSpec spec;
    spec.m_id = 23;
    // An emitter that activates on creation, a trigger (listed as it is created), a zone.
    spec.m_actors = {
        MissionRecordSpec{117, 0, 0, 0, {Property("Flags", EPropertyType_Flags, ValueBytes<uint32_t>(1))}},
        MissionRecordSpec{113, 0, 0, 1, {MatrixProperty(1.0f, 0.0f, 0.0f)}},
        MissionRecordSpec{121, 0, 0, 2, {ShapeProperty(1, 4, 0, 4)}},
    };
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const lists = GetService<EntityUpdateLists>(EWorldService_EntityUpdateLists);
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->UpdateCount(), 2);
    ASSERT_TRUE(mission->Actors().GetInstance(2)->Activate());
    EXPECT_EQ(lists->UpdateCount(), 3);
    m_system->DeactivateMission(23, false);
    EXPECT_EQ(lists->UpdateCount(), 0);
    EXPECT_EQ(lists->DrawCount(), 0);
    EXPECT_EQ(mission->Actors().InstanceCount(), 0u);
}
