// Reading the vehicle list and looking names up in it.
#include "core/files/MemoryConfigFiles.h"
#include "tests/support/world/DataReportCapture.h"
#include "world/levels/VehicleNameTable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Reads vehicle names from text held in memory and looks them up by index and by name. Most tests
// use the fixture's own table: Read stores a text under the vehicle file path and m_table reads it
// from the installed memory files. One test uses the table shared by the run, which has to be
// allocated before it can be read or searched.
class VehicleListTest : public ::testing::Test
{
protected:
    VehicleListTest() { m_previous = InstallConfigFileSlots(&m_files); }
    ~VehicleListTest() override
    {
        InstallConfigFileSlots(m_previous);
        // Removes the shared table that one of the tests allocates, so a later test starts without
        // it.
        VehicleNameTable::Free();
    }

    bool Read(const std::string& text)
    {
        m_files.Add(VehicleNameTable::kVehicleFilePath, text);
        return m_table.Read();
    }
    // Dereferences without a check, so n has to be below the count; GetEntry answers null at the
    // count.
    std::string Name(int n) const { return m_table.GetEntry(n)->m_name; }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previous = nullptr;
    DataReportCapture m_reports;
    VehicleNameTable m_table;
};
} // namespace

TEST_F(VehicleListTest, NamesAfterEndVehiclesAreKeptAndTheQuotedMisspellingIsSkippedInAnyCase)
{
    // The bare ENDVEHICLES does not end the reading. The misspelt word in quotes is dropped in
    // three spellings, as are the loose word and number, and none of them uses up an index: Alpha,
    // Beta, Gamma and Delta are 0 to 3.
    ASSERT_TRUE(Read("# list\n\"Alpha\" \"Beta\"\nENDVEHICLES\n\"Gamma\" \"endvehciles\" \"EndVehCiles\" word 12\n"
                     "\"Delta\"\n\"ENDVEHCILES\""));
    ASSERT_EQ(m_table.GetCount(), 4);
    EXPECT_EQ(Name(0), "Alpha");
    EXPECT_EQ(Name(2), "Gamma");
    EXPECT_EQ(Name(3), "Delta");
    EXPECT_EQ(m_table.GetEntry(3)->m_index, 3);
    EXPECT_EQ(m_table.GetEntry(4), nullptr);
}

TEST_F(VehicleListTest, FindIndexIgnoresCaseAndAnUnknownNameGivesTheFirstIndex)
{
    ASSERT_TRUE(Read("\"Alpha\" \"Beta\" \"beta\""));
    EXPECT_EQ(m_table.FindIndexIn("BETA"), 1) << "the first match";
    // 0 is also the index of "Alpha", so the answer alone does not tell an unknown name from the
    // first vehicle.
    EXPECT_EQ(m_table.FindIndexIn("Omega"), 0);
    EXPECT_EQ(m_table.FindIndexIn(nullptr), 0);
}

TEST_F(VehicleListTest, AnEmptyListAnswersZeroAndIsReported)
{
    // The read succeeds with no names, so a lookup can answer 0 although entry 0 does not exist.
    ASSERT_TRUE(Read("ENDVEHICLES\n"));
    EXPECT_EQ(m_table.GetCount(), 0);
    EXPECT_EQ(m_table.FindIndexIn("Alpha"), 0);
    EXPECT_TRUE(DataReportCapture::Holds("holds no vehicle name"));
}

TEST_F(VehicleListTest, NamesAreCutTo127AndPast200AreRefused)
{
    std::string text = "\"" + std::string(130, 'x') + "\"";
    // Adds V1 to V204 behind the long name, 205 in all. Indices 0 to 199 are kept, so V199 is the
    // last and five names are refused.
    for (int i = 1; i < 205; ++i)
        text += " \"V" + std::to_string(i) + "\"";
    ASSERT_TRUE(Read(text));
    EXPECT_EQ(m_table.GetCount(), int32_t(VehicleNameTable::kMaxNames));
    EXPECT_EQ(Name(0), std::string(127, 'x'));
    EXPECT_EQ(Name(199), "V199");
    EXPECT_TRUE(DataReportCapture::Holds("more than the 200 vehicles"));
}

TEST_F(VehicleListTest, TheRunsTableIsReadOnlyWhileItExists)
{
    m_files.Add(VehicleNameTable::kVehicleFilePath, "\"Alpha\" \"Beta\"");
    // Without a table there is nothing to fill, and that counts as success. The names are not kept
    // for later, so the read has to be repeated after Allocate.
    EXPECT_TRUE(VehicleNameTable::ReadAllocated());
    EXPECT_EQ(VehicleNameTable::FindIndex("Beta"), 0) << "no table: 0";
    VehicleNameTable::Allocate();
    ASSERT_TRUE(VehicleNameTable::ReadAllocated());
    EXPECT_EQ(VehicleNameTable::FindIndex("Beta"), 1);
    EXPECT_EQ(VehicleNameTable::Get()->GetDevMenuVehicle(), VehicleNameTable::kNothingChosen);
}

TEST_F(VehicleListTest, AnUnterminatedNameEndsTheListWithAReport)
{
    // The name without a closing quote is dropped and those before it are kept. The read still
    // answers true, unlike a level file, where the same mistake aborts the load.
    ASSERT_TRUE(Read("\"Alpha\" \"Beta"));
    EXPECT_EQ(m_table.GetCount(), 1);
    EXPECT_TRUE(DataReportCapture::Holds("ends inside a vehicle name"));
}
