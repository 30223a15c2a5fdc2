// A mission car and its driver over real characters and the vehicle system of the vehicle tests:
// whichever of the two leaves the world first, the driver is at the wheel again when both come back.
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "tests/support/world/LeastSpooler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The parameter is the order of leaving: true when the car goes first, false when the driver does.
class MissionDriverSeatTest : public CharacterWorldTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        m_missions = std::make_unique<MissionSystemService>();
    }
    void TearDown() override
    {
        m_missions.reset();
        ServiceTable[EService_SpoolableResourceManager] = nullptr;
        CharacterWorldTest::TearDown();
    }
    /// A car with its driver at the wheel ("Initial Vehicle Seat" 1), both made and linked.
    bool MakeCarAndDriver()
    {
        MissionSpec spec;
        spec.m_id = 22;
        spec.m_actors = {VehicleRecord(ESystemTestModel_Car),
                         CharacterRecord(uint32_t(kPersonType), {ActorProperty("Initial Vehicle", 0),
                                                                 Property("Initial Vehicle Seat", EPropertyType_Enum,
                                                                          ValueBytes<int32_t>(1))})};
        MissionInstance* const mission = ActivateMission(*m_missions, spec, m_data);
        if (mission == nullptr)
            return false;
        auto* const car = static_cast<VehicleInstance*>(mission->Actors().GetInstance(0));
        auto* const driver = static_cast<CharacterInstance*>(mission->Actors().GetInstance(1));
        // The car's object is made first because the driver gets none until the car he sits in has
        // one.
        m_car = static_cast<MissionVehicle*>(car->CreateWorldObject());
        m_driver = static_cast<CharacterActor*>(driver->CreateWorldObject());
        // The chain keeps the order and stops at the first failure: the car is linked before the
        // driver, so there is a body for him to sit in.
        return m_car != nullptr && m_driver != nullptr && m_car->Link() && m_driver->Link();
    }
    bool DriverAtTheWheel() const
    {
        // Both must be in the world. Without the null checks, a driver on foot and a car without a
        // body would compare equal and pass as seated. Seat 0 is what request 1 decodes to.
        const Character* const character = m_driver->GetLinkedCharacter();
        return character != nullptr && m_car->GetBody() != nullptr &&
               character->GetCurrentVehicle() == m_car->GetBody() && character->GetSeatType() == 0;
    }

    LeastSpooler m_spooler;
    std::unique_ptr<MissionSystemService> m_missions;
    std::vector<std::vector<uint8_t>> m_data;
    // Neither pointer is owned here; the objects belong to the mission and are not to be used once
    // the missions are reset.
    MissionVehicle* m_car = nullptr;
    CharacterActor* m_driver = nullptr;
};
} // namespace

TEST_P(MissionDriverSeatTest, TheDriverIsAtTheWheelAgainWhicheverLeftTheWorldFirst)
{
    const bool carFirst = GetParam();
    ASSERT_TRUE(MakeCarAndDriver());
    ASSERT_TRUE(DriverAtTheWheel());
    if (carFirst)
    {
        // The driver still has a character when the car's body goes. Being put out this way must
        // not count as leaving the car, or the actor would forget it and come back on foot.
        m_car->Unlink();
        EXPECT_EQ(m_driver->GetVehicleObject(), m_car) << "put out as its car went, the seat is kept";
        m_driver->Unlink();
    }
    else
    {
        m_driver->Unlink();
        m_car->Unlink();
    }
    EXPECT_EQ(m_driver->GetVehicleObject(), m_car);
    // The test does not link the car again itself: linking the driver has to bring the car back
    // first, since the check below needs its body.
    ASSERT_TRUE(m_driver->Link()) << "the car comes first, then its driver";
    EXPECT_TRUE(DriverAtTheWheel());
    m_driver->Unlink();
    m_car->Unlink();
}

INSTANTIATE_TEST_SUITE_P(Seat, MissionDriverSeatTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Names the two runs by their order, so a failure tells which of them
                             // broke.
                             return std::string(param.param ? "CarFirst" : "DriverFirst");
                         });
