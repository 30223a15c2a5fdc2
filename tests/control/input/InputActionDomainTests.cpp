#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/input/InputActionHandle.h"
#include "core/input/InputActions.h"
#include "tests/core/input/InputServiceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr uint8_t kDomainTestKey = 35;   // H

class ActionDomainFixture : public InputServiceFixture
{
protected:
    ActionDomainFixture()
    {
        std::memcpy(&m_savedTable, &GetGlobalBindingTable(), sizeof m_savedTable);
        GetGlobalActionMap().ResetDomain(EInputDomain_Simulation);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "Vehicle_Horn", kDomainTestKey, 0x8001);
    }
    ~ActionDomainFixture() override { std::memcpy(&GetGlobalBindingTable(), &m_savedTable, sizeof m_savedTable); }

    InputBindingTable m_savedTable{};
};

TEST(ActionDomainEnableTest, DisablingAnIdOutsideTheRealActionsChangesNothing)
{
    VisualsActionFlags visuals;
    visuals.Reset();
    visuals.DisableAction(EInputAction_Visuals_End);
    EXPECT_TRUE(visuals.IsEnabled(EInputAction_Visuals_End));
    visuals.DisableAction(EInputAction_Camera_Change);
    EXPECT_FALSE(visuals.IsEnabled(EInputAction_Camera_Change));
    for (int action = EInputAction_Camera_Thrill_Pressure; action <= EInputAction_Camera_LookBack; ++action)
        EXPECT_TRUE(visuals.IsEnabled(action));
}

TEST_F(ActionDomainFixture, HeldKeyReadsActiveRightAfterReset)
{
    Start();
    Press(kDomainTestKey);
    Poll();
    SimulationActionFlags simulation;
    simulation.Reset();
    InputActionHandle horn(EInputAction_Vehicle_Horn, &simulation);
    EXPECT_TRUE(horn.IsPressed());
}

TEST_F(ActionDomainFixture, HandleResetWhileHeldWaitsForARelease)
{
    Start();
    SimulationActionFlags simulation;
    simulation.Reset();
    InputActionHandle horn(EInputAction_Vehicle_Horn, &simulation);
    Press(kDomainTestKey);
    Poll();
    simulation.Update();
    ASSERT_TRUE(horn.IsPressed());
    horn.Reset();
    simulation.Update();
    EXPECT_FALSE(horn.IsPressed());
    Release(kDomainTestKey);
    Poll();
    simulation.Update();
    EXPECT_FALSE(horn.IsPressed());
    Press(kDomainTestKey);
    Poll();
    simulation.Update();
    EXPECT_TRUE(horn.IsPressed());
}

TEST_F(ActionDomainFixture, StoredRecordWithBadCodesReadsUnbound)
{
    InputBindingRecord& horn =
        GetGlobalBindingTable().m_simulation.m_records[EInputAction_Vehicle_Horn - kInputDomainRanges[1].m_firstId];
    horn.m_slotCount = 200;
    GetGlobalBindingTable().m_simulation.m_count = 0xFFFFFFFF;
    SimulationActionFlags simulation;
    simulation.Reset();
    simulation.Update();
    EXPECT_EQ(simulation.GetActionState(EInputAction_Vehicle_Horn)->m_value, 0.0f);
    EXPECT_EQ(simulation.GetActionState(EInputAction_Menu_Up), nullptr);
}
}  // namespace
