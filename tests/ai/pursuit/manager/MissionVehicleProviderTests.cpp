// The missions' vehicle provider: entries in the order they came, a vehicle as often as it was
// added, and at most 32.
#include "ai/pursuit/manager/MissionVehicleProviderService.h"
#include "tests/support/vehicles/LeastVehicleBody.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
TEST(MissionVehicleProvider, EntriesKeepTheirOrderAndRemovalTakesEveryEntryOfTheVehicle)
{
    MissionVehicleProviderService provider;
    LeastVehicleBody first;
    LeastVehicleBody second;
    // Both owners hold the same value, so the check further down can only tell them apart by
    // address.
    const int ownerA = 0;
    const int ownerB = 0;
    ASSERT_TRUE(provider.Add(&first, &ownerA));
    ASSERT_TRUE(provider.Add(&second, &ownerB));
    ASSERT_TRUE(provider.Add(&first, &ownerB));
    EXPECT_EQ(provider.GetCount(), 3u);
    EXPECT_EQ(provider.GetVehicle(0), &first);
    EXPECT_EQ(provider.FindOwner(&first), &ownerA) << "the oldest entry's owner";
    // Both entries of the vehicle go in one call, taking the count from three to one, and the
    // remaining entry moves up to index 0.
    EXPECT_TRUE(provider.Remove(&first));
    EXPECT_EQ(provider.GetCount(), 1u);
    EXPECT_EQ(provider.GetVehicle(0), &second);
    // An index past the end gives null.
    EXPECT_EQ(provider.GetVehicle(1), nullptr);
    EXPECT_EQ(provider.FindOwner(&first), nullptr);
    EXPECT_FALSE(provider.Remove(&first));
}

TEST(MissionVehicleProvider, AThirtyThirdEntryIsIgnoredUntilOneGoes)
{
    MissionVehicleProviderService provider;
    std::array<LeastVehicleBody, 33> vehicles;
    // A null owner is accepted, and still each vehicle takes one of the 32 places.
    for (uint32_t i = 0; i < 32; ++i)
        ASSERT_TRUE(provider.Add(&vehicles[i], nullptr));
    EXPECT_FALSE(provider.Add(&vehicles[32], nullptr));
    EXPECT_EQ(provider.GetCount(), 32u);
    EXPECT_EQ(provider.GetVehicle(31), &vehicles[31]);
    // Removal closes the gap: the second vehicle moves to index 0, and the place freed at the end
    // takes the one refused before.
    provider.Remove(&vehicles[0]);
    EXPECT_TRUE(provider.Add(&vehicles[32], nullptr));
    EXPECT_EQ(provider.GetVehicle(0), &vehicles[1]);
    provider.Clear();
    EXPECT_EQ(provider.GetCount(), 0u);
}
} // namespace
