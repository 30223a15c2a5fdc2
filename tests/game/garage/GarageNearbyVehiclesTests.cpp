// The vehicles around a garage while it shows: those within 30 m of the garage are hidden on
// entry and exactly those are shown again on leaving; the ones farther away, and one that came
// later, are never touched. Vehicles standing at the exit as the car drives out are cleared away,
// a traffic car with its agent.
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "tests/vehicles/system/VehicleSystemFixture.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <vector>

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

/// The traffic as the exit's clearing meets it: it drives one vehicle, whose agent releases the
/// vehicle it owns when it is removed.
class ExitTraffic final : public TrafficPopulationService
{
public:
    void RemoveAgentOfVehicle(VehicleBody* vehicle) override
    {
        m_asked.push_back(vehicle);
        if (vehicle == m_driven && m_driven != nullptr)
            VehicleSystem::Get()->Release(m_driven);
    }
    VehicleBody* m_driven = nullptr;
    std::vector<VehicleBody*> m_asked;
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

TEST_F(GarageNearbyVehiclesTest, AVehicleAtTheExitIsClearedAndATrafficCarGoesWithItsAgent)
{
    ExitTraffic traffic;
    ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&traffic);
    const Vector4 exit = GarageData::GetVehicleExitPosition(0);
    SystemTestBody* const trafficCar = Spawn(exit);
    SystemTestBody* const parked = Spawn(Vector4{exit.x + 2.0f, exit.y, exit.z, 1.0f});
    SystemTestBody* const leaving = SpawnEastOfGarage(0.0f);
    ASSERT_NE(leaving, nullptr);
    ASSERT_NE(parked, nullptr);
    traffic.m_driven = trafficCar;
    (void)m_nearbyEditor.PrepareVisit(GarageData::GetGaragePosition(0));
    m_nearbyEditor.SetPreviewVehicle(leaving);

    Vector4 position;
    float heading = 0.0f;
    EXPECT_EQ(m_nearbyEditor.DriveOut(0, position, heading), leaving);
    EXPECT_NE(std::find(traffic.m_asked.begin(), traffic.m_asked.end(), trafficCar), traffic.m_asked.end())
        << "the traffic car's agent is taken off the road with it";
    EXPECT_EQ(traffic.m_driven, nullptr) << "its agent released it";
    VehicleBody* left[VehicleSystem::kMaxNear] = {};
    const int32_t count = m_system->GetAllVehicles(left);
    EXPECT_EQ(count, 1) << "only the car that leaves stays";
    EXPECT_EQ(left[0], leaving);
    ServiceTable[EWorldService_TrafficPopulation] = nullptr;
}
