/*
 * Puts small definition texts into an in-memory file, runs the UI action loader over them and
 * checks which records end up in which section. Load stores the text under the loader's default
 * file name and parses it at once, and the tests then read the sections back by index. The memory
 * files replace the installed config file slots while a fixture lives, and the slots found at the
 * start are put back at its end.
 */
#include "control/input/UiActionDefinitions.h"
#include "core/files/ConfigTokenizerFiles.h"
#include "core/files/MemoryConfigFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class UiDefinitionsFixture : public testing::Test
{
protected:
    UiDefinitionsFixture() { m_previous = InstallConfigFileSlots(&m_files); }
    // This body runs before the members are destroyed, so the installed slots never point at a
    // dead m_files.
    ~UiDefinitionsFixture() override { InstallConfigFileSlots(m_previous); }

    void Load(const std::string& text)
    {
        m_files.Add(UiActionDefinitions::kFileName, text);
        m_definitions.LoadUiDefinitions();
    }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previous = nullptr;
    UiActionDefinitions m_definitions;
};

std::string MakeUiRecord(int index)
{
    // Index 3 gives the name "Action_3" and the id 603, so a kept record shows which index it came
    // from.
    return "ACTION ACTION_STRING \"Action_" + std::to_string(index) + "\" DISPLAY_ID " + std::to_string(600 + index) +
           " END\n";
}

TEST_F(UiDefinitionsFixture, ReadsSectionsByExactName)
{
    // The second Vehicle record gives its id before its name with an unknown word between them:
    // neither may disturb the record.
    Load("SECTION Vehicle\n"
         "  ACTION ACTION_STRING \"Vehicle_Accelerate\" DISPLAY_ID 20 END\n"
         "  ACTION DISPLAY_ID 21 IGNORED ACTION_STRING \"Vehicle_Reverse\" END\n"
         "END\n"
         "SECTION Frontend END\n"
         "SECTION character ACTION ACTION_STRING \"Character_Shoot\" DISPLAY_ID 30 END END\n"
         "SECTION Visual ACTION ACTION_STRING \"Camera_Change\" DISPLAY_ID 40 END END\n");
    const UiActionDefinitions::Section& vehicle = m_definitions.GetSection(UiActionDefinitions::ESection_Vehicle);
    ASSERT_EQ(vehicle.m_count, 2u);
    EXPECT_STREQ(vehicle.m_records[0].m_actionName, "Vehicle_Accelerate");
    EXPECT_EQ(vehicle.m_records[0].m_displayTextId, 20);
    EXPECT_STREQ(vehicle.m_records[1].m_actionName, "Vehicle_Reverse");
    EXPECT_EQ(vehicle.m_records[1].m_displayTextId, 21);
    EXPECT_EQ(m_definitions.GetSection(UiActionDefinitions::ESection_Frontend).m_count, 0u);
    // "character" is not "Character": that section is skipped and the next one still read.
    EXPECT_EQ(m_definitions.GetSection(UiActionDefinitions::ESection_Character).m_count, 0u);
    const UiActionDefinitions::Section& visual = m_definitions.GetSection(UiActionDefinitions::ESection_Visual);
    ASSERT_EQ(visual.m_count, 1u);
    EXPECT_STREQ(visual.m_records[0].m_actionName, "Camera_Change");
}

TEST_F(UiDefinitionsFixture, SixtyFifthRecordIsNotKept)
{
    std::string text = "SECTION Character\n";
    // Seventy records are six more than a section keeps. The Frontend section behind them shows
    // that the surplus is read past up to the section's own END.
    for (int index = 0; index < 70; ++index)
        text += MakeUiRecord(index);
    text += "END\nSECTION Frontend " + MakeUiRecord(99) + "END\n";
    Load(text);
    const UiActionDefinitions::Section& character = m_definitions.GetSection(UiActionDefinitions::ESection_Character);
    ASSERT_EQ(character.m_count, 64u);
    EXPECT_STREQ(character.m_records[63].m_actionName, "Action_63");
    EXPECT_EQ(character.m_records[63].m_displayTextId, 663);
    ASSERT_EQ(m_definitions.GetSection(UiActionDefinitions::ESection_Frontend).m_count, 1u);
    EXPECT_STREQ(m_definitions.GetSection(UiActionDefinitions::ESection_Frontend).m_records[0].m_actionName,
                 "Action_99");
}

TEST_F(UiDefinitionsFixture, UnknownSectionNameIsSkipped)
{
    // Each skipped record has an END of its own, so a skip that stopped at the first END would
    // lose its place before Vehicle.
    Load("SECTION Weapons " + MakeUiRecord(1) + MakeUiRecord(2) + "END\nSECTION Vehicle " + MakeUiRecord(3) +
         "END\n");
    for (int section = 0; section < UiActionDefinitions::ESection_Count; ++section)
        EXPECT_EQ(m_definitions.GetSection(section).m_count, section == UiActionDefinitions::ESection_Vehicle ? 1u : 0u);
}

TEST_F(UiDefinitionsFixture, MissingFileLeavesEverySectionEmpty)
{
    // A good load comes first, so that the failed one has a record to clear.
    Load("SECTION Vehicle " + MakeUiRecord(1) + "END\n");
    ASSERT_EQ(m_definitions.GetSection(UiActionDefinitions::ESection_Vehicle).m_count, 1u);
    EXPECT_FALSE(m_definitions.LoadFrom("Input\\Missing.txt"));
    EXPECT_EQ(m_definitions.GetSection(UiActionDefinitions::ESection_Vehicle).m_count, 0u);
}
}  // namespace
