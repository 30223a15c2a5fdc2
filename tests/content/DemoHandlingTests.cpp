// The demo player cars' handling as the game reads it: the class preset with the car's own values
// applied over it. Each car reverses at a speed a car reverses at, well below its top speed.
#include "tools/content/DemoVehicleData.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleHandlingFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int32_t kTopSpeed = 160;
constexpr int32_t kReverseTopSpeed = 187;

TEST(DemoHandlingTest, EachPlayerCarReversesAtMostAtAQuarterOfItsTopSpeed)
{
    for (const uint16_t id : {DemoVehicleData::kBlobHandlingCar, DemoVehicleData::kFileHandlingCar})
    {
        const DemoVehicleData::VehicleRow* const row = DemoVehicleData::FindRow(id);
        ASSERT_NE(row, nullptr) << id;
        HandlingBlock block = VehicleDefinition::GetClassPreset(row->m_class);
        const std::vector<uint8_t> image = DemoVehicleData::BuildHandlingImage(DemoVehicleData::CarHandling(id));
        ASSERT_TRUE(VehicleHandlingFile::ReadImage(block, image.data(), image.size())) << id;
        const float forward = block.GetFloat(kTopSpeed);
        const float reverse = block.GetFloat(kReverseTopSpeed);
        EXPECT_GT(reverse, 0.0f) << "car " << id << " reverses";
        EXPECT_LE(reverse, 0.25f * forward) << "car " << id << " reverses at " << reverse << " of " << forward;
    }
}
} // namespace
