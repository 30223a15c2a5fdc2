/*
 * Checks how a domain of actions turns stored bindings and polled keys into action states, and how
 * handles read them. A key goes through Press or Release, then Poll, then the domain's Update
 * before a handle sees the change, though Reset takes in a held key by itself. The bindings live
 * in a global table, which the fixture saves, rebinds for the horn and restores. Tests damage that
 * table directly to show that malformed records read as unbound.
 */
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/input/InputActionHandle.h"
#include "core/input/InputActions.h"
#include "tests/core/input/InputServiceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The scan code bound to the horn, used both in the binding and as the key pressed.
constexpr uint8_t kDomainTestKey = 35;   // H

class ActionDomainFixture : public InputServiceFixture
{
protected:
    // Copies the whole table before touching it, then binds the horn alone in an otherwise unbound
    // domain. The second slot's 0x8001 counts as down at all times, so the key alone decides.
    ActionDomainFixture()
    {
        std::memcpy(&m_savedTable, &GetGlobalBindingTable(), sizeof m_savedTable);
        GetGlobalActionMap().ResetDomain(EInputDomain_Simulation);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "Vehicle_Horn", kDomainTestKey, 0x8001);
    }
    // Puts the saved bytes back, even after a failed assertion, so later tests find the bindings
    // they expect.
    ~ActionDomainFixture() override { std::memcpy(&GetGlobalBindingTable(), &m_savedTable, sizeof m_savedTable); }

    InputBindingTable m_savedTable{};
};

TEST(ActionDomainEnableTest, DisablingAnIdOutsideTheRealActionsChangesNothing)
{
    VisualsActionFlags visuals;
    visuals.Reset();
    // The end marker follows the real actions and has an id of its own; disabling it must have no
    // effect.
    visuals.DisableAction(EInputAction_Visuals_End);
    EXPECT_TRUE(visuals.IsEnabled(EInputAction_Visuals_End));
    visuals.DisableAction(EInputAction_Camera_Change);
    EXPECT_FALSE(visuals.IsEnabled(EInputAction_Camera_Change));
    // Neighbouring ids must stay enabled, which shows that one flag was changed and not a group.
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
    // No Update has run since Reset, so the pressed state can only come from Reset.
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
    // From here the held key is ignored until the domain has seen it released; the next press
    // counts again.
    horn.Reset();
    simulation.Update();
    EXPECT_FALSE(horn.IsPressed());
    Release(kDomainTestKey);
    Poll();
    simulation.Update();
    // This update sees the release. Without it the press below would look like the same hold.
    EXPECT_FALSE(horn.IsPressed());
    Press(kDomainTestKey);
    Poll();
    simulation.Update();
    EXPECT_TRUE(horn.IsPressed());
}

TEST_F(ActionDomainFixture, StoredRecordWithBadCodesReadsUnbound)
{
    // Records are indexed from the domain's first action id, so that id is subtracted.
    InputBindingRecord& horn =
        GetGlobalBindingTable().m_simulation.m_records[EInputAction_Vehicle_Horn - kInputDomainRanges[1].m_firstId];
    // A slot count of 200 in a two-slot record and a record count with all bits set must not be
    // used as lengths; the action reads 0.
    horn.m_slotCount = 200;
    GetGlobalBindingTable().m_simulation.m_count = 0xFFFFFFFF;
    SimulationActionFlags simulation;
    simulation.Reset();
    simulation.Update();
    EXPECT_EQ(simulation.GetActionState(EInputAction_Vehicle_Horn)->m_value, 0.0f);
    // A menu action belongs to another domain, so there is no state to return.
    EXPECT_EQ(simulation.GetActionState(EInputAction_Menu_Up), nullptr);
}
}  // namespace

namespace
{
/// A stored Vehicle_Horn record damaged one way; its key (H) is held when the domain reads it.
struct DamagedDomainRecordCase
{
    const char* m_name;
    InputBindingRecord m_record;
};

// Fills the header and both slots of a record as given, without checks, so that a case can hold
// values the binding writers would not be asked for.
InputBindingRecord MakeDomainHornRecord(uint8_t kind, uint8_t slotCount, InputBinding first, InputBinding second)
{
    InputBindingRecord record;
    record.m_kind = kind;
    record.m_slotCount = slotCount;
    record.m_slots[0] = first;
    record.m_slots[1] = second;
    return record;
}

// In each case one field is out of range and the rest are valid. In the first, 0x0123 has the low
// byte 0x23, which is 35, the held key, so cutting the code down to a byte would wrongly read as
// pressed.
const DamagedDomainRecordCase kDamagedDomainRecordCases[] = {
    {"ScanCodeAbove255", MakeDomainHornRecord(0, 2, {0x0123, 1, 0}, {0x8001, 1, 0})},
    {"PadCode40FF", MakeDomainHornRecord(0, 2, {0x40FF, 1, 0}, {0x8001, 1, 0})},
    {"JoystickCodePastItsInputs", MakeDomainHornRecord(0, 2, {0x1030, 1, 0}, {0x8001, 1, 0})},
    {"AxisFifteen", MakeDomainHornRecord(1, 2, {kDomainTestKey, 1, 0}, {15, 0, 1})},
    {"AxisFarPastTheTable", MakeDomainHornRecord(1, 2, {kDomainTestKey, 1, 0}, {0xFFFF, 0, 1})},
    {"KindTwo", MakeDomainHornRecord(2, 2, {kDomainTestKey, 1, 0}, {0x8001, 1, 0})},
    {"ThreeSlots", MakeDomainHornRecord(0, 3, {kDomainTestKey, 1, 0}, {0x8001, 1, 0})},
    {"FlagTwo", MakeDomainHornRecord(0, 2, {kDomainTestKey, 1, 2}, {0x8001, 1, 0})},
    {"IsButtonByteSeven", MakeDomainHornRecord(0, 2, {kDomainTestKey, 7, 0}, {0x8001, 1, 0})},
};

// Takes its parameter through WithParamInterface because the fixture already derives from
// testing::Test.
class DamagedDomainRecordTest : public ActionDomainFixture,
                                public testing::WithParamInterface<DamagedDomainRecordCase>
{
};

INSTANTIATE_TEST_SUITE_P(StoredRecords, DamagedDomainRecordTest, testing::ValuesIn(kDamagedDomainRecordCases),
                         [](const testing::TestParamInfo<DamagedDomainRecordCase>& damagedInfo) {
                             return std::string(damagedInfo.param.m_name);
                         });

TEST_P(DamagedDomainRecordTest, ReadsAsUnboundWhileItsKeyIsHeld)
{
    Start();
    Press(kDomainTestKey);
    SimulationActionFlags simulation;
    simulation.Reset();
    simulation.Update();
    // The record as written reads the held key.
    ASSERT_TRUE(simulation.GetActionState(EInputAction_Vehicle_Horn)->IsActive());

    // Writes straight into the table, past the map's own functions, as a damaged stored file
    // would.
    GetGlobalBindingTable().m_simulation.m_records[EInputAction_Vehicle_Horn - kInputDomainRanges[1].m_firstId] =
        GetParam().m_record;
    // Reset and Update run again so the state comes from the damaged record; the key is still
    // held, so only the record can make it inactive.
    simulation.Reset();
    simulation.Update();
    EXPECT_FALSE(simulation.GetActionState(EInputAction_Vehicle_Horn)->IsActive());
    EXPECT_EQ(simulation.GetActionState(EInputAction_Vehicle_Horn)->m_value, 0.0f);
}
} // namespace
