/*
 * Covers the upgrade factors, their use on a vehicle's handling, and the queries over loaded
 * models. Text read into an UpgradeHandlingTable changes its factors by part and key;
 * VehicleTuning then multiplies chosen handling words by the factors of the fitted parts, always
 * starting from the source block. The queries read the model cache and table and act through an
 * installed host. The config file slots, the upgrade table and the query host are shared across
 * tests, so each is put back or set afresh where it is used.
 */
#include "tests/vehicles/VehicleDataTestScope.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/VehicleTuning.h"

#include "core/files/MemoryConfigFiles.h"

#include <gtest/gtest.h>

namespace
{
/// Reads an upgrade file from memory into a fresh built-in table.
UpgradeHandlingTable ReadUpgradeText(const std::string& text)
{
    MemoryConfigFiles files;
    files.Add("Vehicles\\vvars.txt", text);
    // files is local to this function, so the previous slots must be installed again before it
    // returns; otherwise a pointer to a dead object would remain.
    ConfigFileSlots* const previous = InstallConfigFileSlots(&files);
    UpgradeHandlingTable table = UpgradeHandlingTable::BuiltIn();
    table.ReadFile("Vehicles\\vvars.txt");
    InstallConfigFileSlots(previous);
    return table;
}

TEST(UpgradeHandlingTableTest, AKeyCountsOnlyAfterAPartName)
{
    const UpgradeHandlingTable before = ReadUpgradeText("Softness 0.5\n");
    EXPECT_FLOAT_EQ(before.m_factors[4][8], 0.8f);
    // The first line comes before a part name and is ignored. After Bull_bar, row 4, the key
    // counts even in lower case, and its 0.5 is stored as 1 + 0.5 = 1.5 in column 8.
    const UpgradeHandlingTable after = ReadUpgradeText("Softness 0.5\nBull_bar\n softness 0.5\n");
    EXPECT_FLOAT_EQ(after.m_factors[4][8], 1.5f);
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_FLOAT_EQ(after.m_factors[row][8], 1.0f) << row;
}

TEST(UpgradeHandlingTableTest, KeysSetTheirColumnsAndUnknownWordsAreSkipped)
{
    const UpgradeHandlingTable table =
        ReadUpgradeText("# comment\nENGINE_STAGE_2 Wheels 3 FThrust 0.25 TopSpeed -0.5 RTraction x\n");
    // Values are offsets from 1: 0.25 gives 1.25 and -0.5 gives 0.5. The unknown word Wheels and
    // its number do not disturb the keys after them, and RTraction without a number leaves 1.0.
    EXPECT_FLOAT_EQ(table.m_factors[2][0], 1.25f);
    EXPECT_FLOAT_EQ(table.m_factors[2][3], 0.5f);
    EXPECT_FLOAT_EQ(table.m_factors[2][7], 1.0f);
    EXPECT_FLOAT_EQ(table.m_factors[2][4], 1.4285715f); // no key: the built-in factor
    EXPECT_FLOAT_EQ(table.m_factors[5][4], 1.4f);
}

/// A source block with distinct values at the sixteen targets.
HandlingBlock TuningSource()
{
    HandlingBlock source = VehicleDefaultHandling();
    // Each value names its own word, so 9.5 found in another word would show a mix-up. The test
    // below repeats these indices and must be kept in step.
    for (const int32_t target : {1, 2, 25, 221, 9, 27, 18, 19, 30, 160, 60, 61, 139, 166})
        source.SetFloat(target, float(target) + 0.5f);
    return source;
}

TEST(VehicleTuningTest, NoBitsLeaveTheTargetsAtTheSource)
{
    VehicleSetup setup;
    const HandlingBlock source = TuningSource();
    HandlingBlock destination = VehicleDefaultHandling();
    VehicleTuning::ApplyToHandling(setup, destination, source, false);
    for (int32_t i = 0; i < HandlingBlock::kCount; ++i)
    {
        const bool target = i == 1 || i == 2 || i == 25 || i == 221 || i == 9 || i == 27 || i == 18 || i == 19 ||
                            i == 30 || i == 160 || i == 60 || i == 61 || i == 139 || i == 166;
        // Whole words are compared rather than floats, so the match is bit for bit. Words outside
        // the list must keep what the destination held, not take the source's value.
        EXPECT_EQ(destination.GetWord(i), target ? source.GetWord(i) : VehicleDefaultHandling().GetWord(i)) << i;
    }
}

TEST(VehicleTuningTest, SkirtsMultiplyTractionAndTuningFactorFourAgain)
{
    // The table is shared by the whole process, so the test first puts the built-in factors back.
    GetUpgradeHandlingTable() = UpgradeHandlingTable::BuiltIn();
    VehicleSetup setup;
    setup.FitPart(271, 4096);
    const HandlingBlock source = TuningSource();
    HandlingBlock destination = source;
    VehicleTuning::ApplyToHandling(setup, destination, source, false);
    EXPECT_FLOAT_EQ(destination.GetFloat(9), 9.5f * 1.1f);
    EXPECT_FLOAT_EQ(destination.GetFloat(27), 27.5f * 1.1f);
    EXPECT_FLOAT_EQ(destination.GetFloat(18), 18.5f);

    setup.FitPart(271, 8192); // enables tuning factor 4 (value 9)
    setup.SetTuningFactor(4, 1.2f);
    // The same destination is used again, yet word 9 becomes 9.5 * 1.1 * 1.2 = 12.54 and not a
    // multiple of the earlier 10.45, because the work starts from the source. Word 27 does not
    // take the tuning factor and stays at 30.25.
    VehicleTuning::ApplyToHandling(setup, destination, source, false);
    EXPECT_FLOAT_EQ(destination.GetFloat(9), 9.5f * 1.1f * 1.2f);
    EXPECT_FLOAT_EQ(destination.GetFloat(27), 27.5f * 1.1f);
}

TEST(VehicleTuningTest, AnEngineStageTheModelCarriesIsNotAppliedAgain)
{
    GetUpgradeHandlingTable() = UpgradeHandlingTable::BuiltIn();
    HandlingBlock source = TuningSource();
    // Word 271 holds the model's own options; 16 is the value that fits bit 1. The model's figures
    // already include that stage, so no factor is applied.
    source.SetWord(271, 16);
    VehicleSetup setup;
    HandlingBlock destination = source;
    VehicleTuning::ApplyToHandling(setup, destination, source, false);
    EXPECT_TRUE(setup.HasFittedBit(1)); // fitted from the model's own options
    EXPECT_FLOAT_EQ(destination.GetFloat(18), 18.5f);
    EXPECT_FLOAT_EQ(destination.GetFloat(60), 60.5f);

    // The setup keeps bit 1 from the previous call, but the model no longer carries the stage, so
    // the factors now count: 18.5 becomes 20.35 and 60.5 becomes 84.7.
    source.SetWord(271, 0);
    VehicleTuning::ApplyToHandling(setup, destination, source, false);
    EXPECT_FLOAT_EQ(destination.GetFloat(18), 18.5f * 1.1f);
    EXPECT_FLOAT_EQ(destination.GetFloat(60), 60.5f * 1.4f);
}

TEST(VehicleTuningTest, ChoiceOptionsFitOnlyWhenIncluded)
{
    HandlingBlock source = TuningSource();
    source.SetWord(242, 0x8000);
    VehicleSetup without;
    HandlingBlock destination = source;
    VehicleTuning::ApplyToHandling(without, destination, source, false);
    EXPECT_FALSE(without.HasFittedBit(0));
    // A second setup is needed, because ApplyToHandling leaves the bits it fits in the setup it is
    // given.
    VehicleSetup with;
    VehicleTuning::ApplyToHandling(with, destination, source, true);
    EXPECT_TRUE(with.HasFittedBit(0));
}

/// A host that counts rumbles and answers a fixed random value.
class QueryTestHost final : public VehicleQueryHost
{
public:
    bool IsModelReserved(uint32_t modelId) const override { return modelId == m_reserved; }
    float NextRandom() override { return m_random; }
    void PlayRumbleImpulse(int32_t, float) override { ++m_rumbles; }
    void FireShell(const Vector4&, const Vector4& velocity) override { m_shellVelocity = velocity; }
    void PlaySoundAt(const Vector4&, int32_t id) override { m_sound = id; }

    uint32_t m_reserved = 0;
    float m_random = 0.0f;
    int m_rumbles = 0;
    Vector4 m_shellVelocity{0, 0, 0, 0};
    int32_t m_sound = 0;
};

class VehicleQueryTest : public testing::Test
{
protected:
    VehicleQueryTest() { m_previous = SetVehicleQueryHost(&m_host); }
    // The previous host returns before m_host is destroyed, since a destructor's body runs ahead
    // of its members' destructors.
    ~VehicleQueryTest() override { SetVehicleQueryHost(m_previous); }

    // Puts a model of the given length in the cache. The shape stores half dimensions, so the
    // length is halved, and the bytes are kept in the scope's resources for the cache to refer to.
    void Hold(uint32_t id, float length)
    {
        VehicleModelSpec spec = DemoVehicleData::CarModel(uint16_t(id));
        spec.m_modelId = id;
        spec.m_shapeSets[0].m_shapes[0].m_dimensions.z = length / 2.0f;
        m_scope.m_resources.push_back(WriteVehicleModel(spec));
        m_scope.m_cache.AddModel(m_scope.m_resources.back().data(), m_scope.m_resources.back().size());
    }

    VehicleDataTestScope m_scope;
    QueryTestHost m_host;
    VehicleQueryHost* m_previous = nullptr;
};

TEST_F(VehicleQueryTest, ModelNamesAreCutToTheBufferAndAlwaysTerminated)
{
    m_scope.SetRows({DemoVehicleData::VehicleRow{1, "TwelveLetter", 1, 0}});
    char buffer[16];
    // With no zero byte in the buffer, a missing terminator would show up as extra x characters. A
    // size of 8 leaves room for seven letters and the terminator.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetVehicleModelName(1, buffer, 8), 7);
    EXPECT_STREQ(buffer, "TwelveL");
    EXPECT_EQ(GetVehicleModelName(2, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "unknown");
    buffer[0] = 'x';
    EXPECT_EQ(GetVehicleModelName(1, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
}

TEST_F(VehicleQueryTest, TheClosestModelKeepsToItsGroupAndSize)
{
    m_scope.SetRows(
        {DemoVehicleData::VehicleRow{1, "Car", 1, 0x02}, DemoVehicleData::VehicleRow{2, "NearBike", 3, 0x02},
         DemoVehicleData::VehicleRow{3, "NearSix", 6, 0x02}, DemoVehicleData::VehicleRow{4, "FarCar", 1, 0x02},
         DemoVehicleData::VehicleRow{5, "Bike", 3, 0x02}, DemoVehicleData::VehicleRow{6, "NoSwap", 1, 0}});
    Hold(1, 4.0f);
    Hold(2, 4.0f);
    Hold(3, 4.0f);
    Hold(4, 6.0f);
    Hold(5, 2.0f);
    Hold(6, 4.0f);
    // Models 2 and 3 match model 1's length but not its group, and model 6 matches both but lacks
    // the 0x02 flag. That leaves model 4, although it is 2.0 longer.
    EXPECT_EQ(FindClosestLoadedVehicleModel(1), 4u);
    EXPECT_EQ(FindClosestLoadedVehicleModel(5), 2u);
    // Nothing else is in group 6, so the answer is the fallback id 201. The same id comes back
    // once model 4 is reserved, and for model 99, which is not held.
    EXPECT_EQ(FindClosestLoadedVehicleModel(3), 201u);
    m_host.m_reserved = 4;
    EXPECT_EQ(FindClosestLoadedVehicleModel(1), 201u);
    EXPECT_EQ(FindClosestLoadedVehicleModel(99), 201u);
}

TEST_F(VehicleQueryTest, PaintColourIsNearestOrZero)
{
    Hold(1, 4.0f);
    Hold(2, 4.0f);
    VehicleDefinition* a = m_scope.m_cache.GetDefinition(1);
    VehicleDefinition* b = m_scope.m_cache.GetDefinition(2);
    a->GetHandlingForInitialisation().SetWord(143, 0xFF000000u);
    // Seven colour words start at 142. Word 146 is the only one near 0xFF000000, and the answer 4
    // is its offset from 142.
    for (int32_t i = 0; i < 7; ++i)
        b->GetHandlingForInitialisation().SetWord(142 + i, 0x00FF0000u);
    b->GetHandlingForInitialisation().SetWord(146, 0xF0000000u);
    EXPECT_EQ(FindClosestPaintColour(1, 9, 2), 4);
    // Model 3 is not held, so there are no colours to compare and the answer is 0.
    EXPECT_EQ(FindClosestPaintColour(1, 1, 3), 0);
}

TEST_F(VehicleQueryTest, DrivingRumbleNeedsMoreThanAHundredth)
{
    m_host.m_random = 0.0f;
    PlayDrivingRumble(0.01f);
    EXPECT_EQ(m_host.m_rumbles, 0);
    PlayDrivingRumble(0.02f);
    EXPECT_EQ(m_host.m_rumbles, 1);
    // Being above a hundredth is not enough: the random value also decides, and a draw of 0.5
    // against a strength of 0.4 plays nothing.
    m_host.m_random = 0.5f;
    PlayDrivingRumble(0.4f);
    EXPECT_EQ(m_host.m_rumbles, 1);
}

TEST_F(VehicleQueryTest, PartCommandsAndColourSets)
{
    VehiclePartCommand command;
    command.m_flags = 0xF0u | 0x10u;
    command.SetPartMotion(3, 0.5f, 2, 1.0f, 2.0f, true, false, true, false);
    EXPECT_EQ(command.m_kind, 6);
    // From 0xF0 the call clears 0x10 and keeps 0xE0, then adds 0x05 for the first and third
    // switches, which are the true ones.
    EXPECT_EQ(command.m_flags, 0xE5u);
    VehicleColourSet colours{};
    colours.m_flags[2] = 0x80;
    EXPECT_TRUE(colours.HasCustomColour(2));
    EXPECT_FALSE(colours.HasCustomColour(1));
    EXPECT_FALSE(colours.HasCustomColour(-1));
    FireTankShell({0, 0, 0, 1}, {0, 0, 1, 0}, nullptr);
    // The direction has length 1 along z, so the z speed is the shell's whole speed, 20.
    EXPECT_FLOAT_EQ(m_host.m_shellVelocity.z, 20.0f);
    EXPECT_EQ(m_host.m_sound, 13);
}
} // namespace
