// The garage as the missions and the game flow reach it through the installed garage: the editor is
// installed, stores land in the profile's slots (once, and never into a full garage), the feature
// mask and the two switches are the garage's own, the mission's editor mark is the garage's, and the
// vehicle step keeps the tracked vehicle's slot up to date.
#include "tests/game/garage/GarageFixture.h"

#include "world/seams/GarageAccess.h"
#include "vehicles/system/VehicleSystemNeighbours.h"

namespace
{
// Drives the garage through the interface that missions and game flow use and reads each effect
// back where it ends up. The tests go through the installed garage or the fixture's editor, then
// look at the profile's slot words, the feature mask, the static flags or the stored felony. The
// mask and the flags outlive a single test, so the fixture clears the two mission flags before a
// test and resets the mask and all three flags after it.
class GarageMissionAccessTest : public GarageFixture
{
protected:
    GarageMissionAccessTest()
    {
        GarageFlags::SetMissionSwitch(false);
        GarageFlags::SetMissionEditorActive(false);
    }
    ~GarageMissionAccessTest() override
    {
        GarageData::EnableAllFeatures();
        GarageFlags::SetTutorial(false);
        GarageFlags::SetMissionSwitch(false);
        GarageFlags::SetMissionEditorActive(false);
    }
    GarageAccess& Garage()
    {
        GarageAccess* const garage = GarageAccess::Get();
        EXPECT_EQ(garage, &GarageEditor::Get()) << "the installed garage is the editor";
        return *garage;
    }
};
} // namespace

TEST_F(GarageMissionAccessTest, StoresLandInTheProfileSlotsOnceAndNeverIntoAFullGarage)
{
    GarageAccess& garage = Garage();
    EXPECT_FALSE(garage.HoldsVehicle(40));
    EXPECT_TRUE(garage.StoreVehicle(40));
    EXPECT_EQ(SlotWord(1), 40u);
    EXPECT_TRUE(garage.HoldsVehicle(40));
    // The word is 0x2028: model 40 (0x28) in the low bits and variant 2 from bit 12 upwards. The
    // lookup has to compare the model alone, or a stored car could be stored again in another
    // body.
    EXPECT_TRUE(garage.HoldsVehicle((2u << 12) | 40u)) << "any body variant of the model";
    EXPECT_FALSE(garage.StoreVehicle(40)) << "held already";
    EXPECT_EQ(SlotWord(2), GarageLayout::kEmptyModelWord);

    // Each slot gets its own number as model word, which leaves none empty. Model 150 is then
    // refused for lack of room and not as a duplicate, as the last check confirms.
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
        PutSlot(slot, uint32_t(slot));
    EXPECT_FALSE(garage.StoreVehicle(150)) << "every slot in use";
    EXPECT_FALSE(garage.HoldsVehicle(150));
}

TEST_F(GarageMissionAccessTest, FeatureMaskAndSwitchesAreTheGaragesOwn)
{
    GarageAccess& garage = Garage();
    garage.SetFeatureMask(GarageAccess::kAllFeatures & ~(GarageData::kFeatureMaskId | GarageData::kFeatureTestRun));
    EXPECT_FALSE(GarageData::HasFeature(GarageData::kFeatureTestRun));
    EXPECT_FALSE(GarageData::HasFeature(GarageData::kFeatureMaskId));
    EXPECT_TRUE(GarageData::HasFeature(GarageData::kFeatureRepair));
    garage.SetFeatureMask(0xFFFFFFFFu);
    EXPECT_EQ(GarageData::GetFeatureMask(), GarageData::kAllFeatures) << "only the ten feature bits";
    EXPECT_EQ(garage.GetFeatureMask(), GarageData::kAllFeatures);

    struct SwitchCase
    {
        int32_t m_which;
        bool (*m_flag)();
    };
    for (const SwitchCase& row : {SwitchCase{GarageAccess::kSwitchTutorial, &GarageFlags::IsTutorial},
                                  SwitchCase{GarageAccess::kSwitchMission, &GarageFlags::IsMissionSwitch}})
    {
        garage.SetSwitch(row.m_which, true);
        EXPECT_TRUE(row.m_flag()) << "switch " << row.m_which;
        EXPECT_TRUE(garage.GetSwitch(row.m_which));
        garage.SetSwitch(row.m_which, false);
        EXPECT_FALSE(row.m_flag()) << "switch " << row.m_which;
    }
    // The loop leaves both switches off, so an unknown number that fell through to either of them
    // would show in the checks below.
    garage.SetSwitch(2, true);
    EXPECT_FALSE(garage.GetSwitch(2));
    EXPECT_FALSE(GarageFlags::IsTutorial() || GarageFlags::IsMissionSwitch()) << "no third switch";
}

TEST_F(GarageMissionAccessTest, TheEditorMarkIsClearedWhenTheMissionClosesTheEditor)
{
    GarageAccess& garage = Garage();
    garage.SetEditorActive(true);
    EXPECT_TRUE(GarageFlags::IsMissionEditorActive());
    garage.OnEditorClosed();
    EXPECT_FALSE(garage.IsEditorActive());
    EXPECT_FALSE(garage.WasLeftWithResultPending());
}

TEST_F(GarageMissionAccessTest, TheVehicleStepKeepsTheTrackedVehiclesFelonyInItsSlot)
{
    GarageTestVehicle& car = MakeVehicle(12);
    m_editor.TakePlayerVehicle(&car);
    ASSERT_EQ(m_editor.GetSlot(), 1);
    m_editor.SetTrackedSlot(&car);
    // The level is set only after the car was taken and tracked, so 0.75 can reach the slot only
    // through the vehicle step.
    m_felony.m_levels[&car] = 0.75f;

    // The vehicle system's own hook, as every vehicle step calls it.
    VehicleSystemNeighbours quiet;
    // The hook is handed neither editor nor car: it has to find the installed garage and its
    // tracked vehicle by itself.
    quiet.UpdateGarageVehicleRecord();
    EXPECT_FLOAT_EQ(m_editor.GetStoredFelony(), 0.75f);

    m_editor.SetTrackedSlot(nullptr);
    // A level other than the stored 0.75 is needed here, since a wrong write of the same value
    // would go unnoticed.
    m_felony.m_levels[&car] = 0.25f;
    quiet.UpdateGarageVehicleRecord();
    EXPECT_FLOAT_EQ(m_editor.GetStoredFelony(), 0.75f) << "nothing tracked, nothing stored";
}
