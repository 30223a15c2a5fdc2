/*
 * Exercises a fixed-size element pool on its own, then the set that hands out vehicle definitions
 * from such a pool. The pool tests follow element addresses through Allocate and Free. The set
 * test creates the shared set, uses up its definitions and gives them back before Destroy. The set
 * is reached through static calls, so one left alive would carry over into later tests of the same
 * process.
 */
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePool.h"
#include "vehicles/VehiclePoolSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
TEST(VehiclePoolTest, AllocatesFromTheHintFreesByAnyAddressInsideAndRefusesOthers)
{
    VehiclePool pool;
    pool.SetCount(3);
    ASSERT_TRUE(pool.Initialise(20));
    // The 20 bytes asked for are rounded up to a multiple of 16, here 32, so that consecutive
    // elements keep the 16-byte alignment checked below.
    EXPECT_EQ(pool.GetElementSize(), 32u);
    auto* const a = static_cast<uint8_t*>(pool.Allocate());
    auto* const b = static_cast<uint8_t*>(pool.Allocate());
    auto* const c = static_cast<uint8_t*>(pool.Allocate());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b - a, 32);
    EXPECT_TRUE(pool.IsFull());
    EXPECT_EQ(pool.Allocate(), nullptr);
    // An address inside an element frees that element; the hint goes back to it.
    EXPECT_TRUE(pool.Free(b + 5));
    EXPECT_FALSE(pool.IsFull());
    EXPECT_EQ(pool.Allocate(), b);
    int outside = 0;
    EXPECT_FALSE(pool.Free(&outside));
    // c is the third of three elements, so c + 32 is the first address past the storage.
    EXPECT_FALSE(pool.Free(c + 32));
    EXPECT_EQ(pool.CountFree(), 0u);
}

TEST(VehiclePoolTest, APoolOfNoElementsIsFullAndMakesNothing)
{
    VehiclePool pool;
    // SetCount was not called, so the count is zero; Initialise still succeeds.
    ASSERT_TRUE(pool.Initialise(64));
    EXPECT_TRUE(pool.IsFull());
    EXPECT_EQ(pool.Allocate(), nullptr);
}

TEST(VehiclePoolSetTest, MakesSeventeenDefinitionsAndTakesThemBack)
{
    ASSERT_TRUE(VehiclePoolSet::Create());
    VehiclePoolSet* const set = VehiclePoolSet::Get();
    ASSERT_TRUE(VehiclePoolSet::Create()); // a second creation does nothing
    EXPECT_EQ(VehiclePoolSet::Get(), set);
    std::vector<VehicleDefinition*> made;
    for (int i = 0; i < 18; ++i)
        made.push_back(
            static_cast<VehicleDefinition*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_VehicleDefinition)));
    EXPECT_NE(made[16], nullptr);
    EXPECT_EQ(made[17], nullptr);
    EXPECT_EQ(made[0]->GetModelId(), 201u);
    // Types whose objects are not made yet answer none (the standard and coupling bodies have their
    // own tests).
    for (const int32_t type : {320, 321, 329, 330, 331, 333})
        EXPECT_EQ(VehiclePoolSet::CreateObjectOfType(type), nullptr) << type;
    // The last entry is null, so DeleteObject also gets a null here, and the free count must still
    // come back to exactly 17.
    for (VehicleDefinition* definition : made)
        VehiclePoolSet::DeleteObject(definition);
    EXPECT_EQ(set->GetPool(VehiclePoolSet::EPool_Definitions).CountFree(), 17u);
    VehiclePoolSet::Destroy();
    EXPECT_EQ(VehiclePoolSet::Get(), nullptr);
    EXPECT_EQ(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_VehicleDefinition), nullptr);
}
} // namespace
