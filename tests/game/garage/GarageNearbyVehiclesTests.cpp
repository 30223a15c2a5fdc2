// The vehicles around a garage while it shows: those within 30 m of the garage are hidden on
// entry and exactly those are shown again on leaving; the ones farther away, and one that came
// later, are never touched.
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "tests/vehicles/system/VehicleSystemFixture.h"

#include <gtest/gtest.h>

namespace
{
class GarageNearbyVehiclesTest : public VehicleSystemFixture
{
protected:
    /// A car this far east of garage 0.
    SystemTestBody* SpawnEastOfGarage(float metres)
    {
        const Vector4 garage = GarageData::GetGaragePosition(0);
        return Spawn(Vector4{garage.x + metres, garage.y, garage.z, 1.0f});
    }
    GarageEditor m_nearbyEditor;
};
} // namespace

TEST_F(GarageNearbyVehiclesTest, TheCarsWithinThirtyMetresAreHiddenInsideAndOnlyThoseShownAfter)
{
    SystemTestBody* const close = SpawnEastOfGarage(10.0f);
    SystemTestBody* const edge = SpawnEastOfGarage(29.0f);
    SystemTestBody* const far = SpawnEastOfGarage(31.0f);
    ASSERT_NE(far, nullptr);
    (void)m_nearbyEditor.PrepareVisit(GarageData::GetGaragePosition(0));
    ASSERT_EQ(m_nearbyEditor.GetGarage(), 0);

    m_nearbyEditor.SetNearbyVehiclesShown(false);
    EXPECT_TRUE(m_system->IsHidden(close));
    EXPECT_TRUE(m_system->IsHidden(edge));
    EXPECT_FALSE(m_system->IsHidden(far));
    EXPECT_EQ(m_nearbyEditor.GetHiddenNearbyCount(), 2);

    // Hidden by someone else meanwhile: not the garage's to show.
    SystemTestBody* const later = SpawnEastOfGarage(5.0f);
    ASSERT_TRUE(m_system->SetHidden(later, true));
    m_nearbyEditor.SetNearbyVehiclesShown(true);
    EXPECT_FALSE(m_system->IsHidden(close));
    EXPECT_FALSE(m_system->IsHidden(edge));
    EXPECT_TRUE(m_system->IsHidden(later));
    EXPECT_EQ(m_nearbyEditor.GetHiddenNearbyCount(), 0);
}
