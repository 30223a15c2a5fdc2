// Thrown shells and rockets handed to the world-instance lists: the shells' list keeps ten, the
// oldest released first; a slow throw flies at the slowest speed, raised as it goes.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/ChunkBytes.h"
#include "vehicle_use/weapons/fire/WeaponFireService.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
#include "world/static/WorldInstanceLists.h"

#include <gtest/gtest.h>

namespace
{
// The shift binds before the or, giving 58368 + 4 = 58372. That still fits 16 bits, so the
// narrowing in SetUp loses nothing.
constexpr uint32_t kLaunchShellModel = 57 << 10 | 4;
constexpr uint32_t kLaunchGrenadeModel = 57 << 10 | 3;

class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lists.SetPhysicsWorld(m_world.Get());
        // The lists get their physics world before they are put into the table, so nothing finds
        // them there without one.
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        ChunkBytes bytes;
        // Two pairs of 16-bit values start at offset 8: id 75 with the shell's model and id 21
        // with the grenade's.
        bytes.U32(0, 2).U16(8, 75).U16(10, uint16_t(kLaunchShellModel)).U16(12, 21).U16(14, uint16_t(kLaunchGrenadeModel));
        m_image.Add(LevelChunkKinds::kGlut, 2, bytes.m_bytes);
        ASSERT_TRUE(m_image.Attach());
        // The look-up table is filled from the image's archive, so the image has to be attached
        // before this call.
        m_lookUp.AttachChunk(m_image.Archive(), 0);
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_lookUp);
    }
    void TearDown() override
    {
        // The lists are emptied while the look-up table, the lists' own entry and the physics
        // world are all still there.
        m_lists.ClearAll();
        ServiceTable[EService_IdLookupTable] = nullptr;
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
    }

    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        // Sixteen leaves room for the ten shells that the longest test keeps at once.
        capacities.m_bodies = 16;
        return capacities;
    }

    // Declared before the lists that hold a pointer to it, so it is destroyed after them.
    ScopedPhysicsWorld m_world{Capacities(), {0.0f, 0.0f, 0.0f, 0.0f}};
    WorldInstanceLists m_lists;
    IdLookupTable m_lookUp;
    ChunkImage m_image;
    WeaponFireService m_fire;
};
} // namespace

TEST_F(LaunchTest, TheEleventhThrownShellReleasesTheOldest)
{
    // The x of each throw is its number and serves as its name: 0 is the oldest shell and 10 the
    // newest.
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_TRUE(m_fire.ThrowGrenade({float(i), 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 30.0f, 0.0f}, nullptr, nullptr)) << i;
    // Thrown shells are counted under EList_Rockets, and the launched rockets of the last test
    // under EList_Grenades; the names do not tell which goes where.
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Rockets), 10u);
    bool oldestLeft = false;
    bool newestThere = false;
    for (const RocketRecord& shell : m_lists.GetRockets())
    {
        // No step moves the shells and small whole numbers are exact in a float, so comparing for
        // equality is sound.
        oldestLeft = oldestLeft || shell.GetPosition().x == 0.0f;
        newestThere = newestThere || shell.GetPosition().x == 10.0f;
    }
    EXPECT_FALSE(oldestLeft);
    EXPECT_TRUE(newestThere);
}

// A throw at 10 gets a target speed of 25 and an acceleration of 5 to reach it. One at 30 is
// already faster, keeps 30 and gets no acceleration.
TEST_F(LaunchTest, ASlowThrowIsRaisedToTheSlowestSpeedAsItFlies)
{
    ASSERT_TRUE(m_fire.ThrowGrenade({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 0.0f}, nullptr, nullptr));
    ASSERT_TRUE(m_fire.ThrowGrenade({5.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 30.0f, 0.0f}, nullptr, nullptr));
    for (const RocketRecord& shell : m_lists.GetRockets())
    {
        // The two shells are told apart by where they were thrown from, x 0 or x 5, and not by
        // their order in the list.
        const bool slow = shell.GetPosition().x == 0.0f;
        EXPECT_FLOAT_EQ(shell.m_targetSpeed, slow ? 25.0f : 30.0f);
        EXPECT_FLOAT_EQ(shell.m_acceleration, slow ? 5.0f : 0.0f);
        EXPECT_FLOAT_EQ(shell.m_range, 200.0f) << "the launch's count";
    }
}

TEST_F(LaunchTest, ARocketGoesToTheShortListOfFive)
{
    // Six launches are all accepted; the list is then back at five, so a full list makes room and
    // does not refuse.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(m_fire.LaunchRocket({float(i), 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 15.0f, 0.0f})) << i;
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Grenades), 5u);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Rockets), 0u);
}
