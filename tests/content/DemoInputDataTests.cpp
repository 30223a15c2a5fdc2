// The demo's binding files, key-mapping definitions and controls table, read back by the game's
// own readers: every action line of every file takes its bindings, the controls the game is
// driven by sit on the keys and sticks a player expects, and every text the readers look up is in
// the controls table. The seed corpora of the binding fuzz targets are the builder's files: run
// with TAMSOL_WRITE_INPUT_SEEDS=<folder> to (re)write them there; otherwise the committed corpora
// are checked against the builder's output.
#include "control/input/InputActionMap.h"
#include "control/input/InputNameTables.h"
#include "control/input/UiActionDefinitions.h"
#include "core/files/ConfigTokenizerFiles.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputActions.h"
#include "core/text/StringTable.h"
#include "tests/support/input/BindingRecordOf.h"
#include "tools/content/DemoInputData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each test gets fresh binding files, built in memory by the demo's builder and opened through the
// game's config file slots, so no test touches the disk except the one on the seed corpora. The
// binding tests then load or parse those files into an InputBindingTable and compare single slots,
// or walk the file text and look its action names up in the key-mapping definitions. The last test
// turns the same output into seeds. The path below belongs to no demo file: it is where one action
// line at a time is put to be parsed alone.
constexpr const char* kDemoInputLinePath = "Input\\Line.txt";

/// The demo files in memory, read through a map over a table of the test's own.
class DemoInputFixture : public testing::Test
{
protected:
    // Builder failures are reported with EXPECT here and in BuiltText, because gtest's ASSERT
    // macros return from the function and so fit neither a constructor nor a function with a
    // result.
    DemoInputFixture()
    {
        // The slots are global to the readers, so the previous ones are kept for the destructor to
        // put back. Without that, later tests would read through a pointer to a destroyed m_files.
        m_previous = InstallConfigFileSlots(&m_files);
        for (size_t kind = 0; kind < DemoInputData::kDeviceKinds; ++kind)
            for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
                m_files.Add(DemoInputData::kBindingFilePaths[kind][domain], BuiltText(kind, domain));
        std::vector<uint8_t> definitions;
        std::string error;
        EXPECT_TRUE(DemoInputData::BuildUiDefinitions(definitions, error)) << error;
        m_files.Add(DemoInputData::kUiDefinitionsPath, std::string(definitions.begin(), definitions.end()));
    }
    ~DemoInputFixture() override { InstallConfigFileSlots(m_previous); }

    // Gives a built file as text. The bytes are copied unchanged, so the same string serves the
    // parser, the line walks and the seeds.
    static std::string BuiltText(size_t kind, size_t domain)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(DemoInputData::BuildBindingFile(kind, domain, bytes, error)) << error;
        return std::string(bytes.begin(), bytes.end());
    }
    const InputBindingRecord& Record(int action) const { return BindingRecordOf(m_table, action); }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previous = nullptr;
    // Declared before the map that points to it: members are initialised in this order, so the
    // table is zeroed before the map is constructed over it.
    InputBindingTable m_table{};
    InputActionMap m_map{&m_table};
};

// Compares all three parts of a slot with EXPECT, so one wrong slot reports each part that
// differs. The text in what is the only clue to which slot failed.
void ExpectDemoSlot(const InputBinding& slot, uint32_t code, bool isButton, uint8_t flag, const char* what)
{
    EXPECT_EQ(slot.m_code, code) << what;
    EXPECT_EQ(slot.m_isButton, isButton ? 1 : 0) << what;
    EXPECT_EQ(slot.m_flag, flag) << what;
}
} // namespace

TEST_F(DemoInputFixture, EveryActionLineOfEveryFileTakesItsBindings)
{
    for (size_t kind = 0; kind < DemoInputData::kDeviceKinds; ++kind)
        for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
        {
            std::istringstream lines(BuiltText(kind, domain));
            int actionLines = 0;
            for (std::string line; std::getline(lines, line);)
            {
                // With start position 0, rfind can match only at the beginning of the line, so an
                // indented ACTION or one inside a comment is skipped.
                if (line.rfind("ACTION ", 0) != 0)
                    continue;
                // Counted so that a file without a single action line fails below instead of
                // passing with nothing checked.
                ++actionLines;
                // Each line alone: a line that is abandoned, or names another domain's action,
                // takes no binding and fails.
                m_files.Add(kDemoInputLinePath, line);
                // The domain is reset before each parse, so that a line is judged by its own
                // binding and not by one left from the line before.
                m_map.ResetDomain(int(domain));
                EXPECT_TRUE(m_map.ParseBindingFile(int(domain), kDemoInputLinePath))
                    << DemoInputData::kBindingFilePaths[kind][domain] << ": " << line;
            }
            EXPECT_GT(actionLines, 0) << DemoInputData::kBindingFilePaths[kind][domain];
        }
}

TEST_F(DemoInputFixture, TheKeyMappingPagesListEveryActionABindingFileBinds)
{
    UiActionDefinitions definitions;
    ASSERT_TRUE(definitions.LoadFrom(DemoInputData::kUiDefinitionsPath));
    // The sections of each domain's pages: play's actions are split between driving and on foot.
    const std::vector<std::vector<int>> sectionsOfDomain = {
        {UiActionDefinitions::ESection_Frontend},
        {UiActionDefinitions::ESection_Vehicle, UiActionDefinitions::ESection_Character},
        {UiActionDefinitions::ESection_Visual}};
    // Searches only the sections belonging to the file's domain: an on-foot action listed on a
    // visual page does not count as listed for domain 1.
    const auto listed = [&](size_t domain, const std::string& action) {
        for (const int section : sectionsOfDomain[domain])
        {
            const UiActionDefinitions::Section& records = definitions.GetSection(section);
            for (uint32_t i = 0; i < records.m_count; ++i)
                if (action == records.m_records[i].m_actionName)
                    return true;
        }
        return false;
    };
    for (size_t kind = 0; kind < DemoInputData::kDeviceKinds; ++kind)
        for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
        {
            std::istringstream lines(BuiltText(kind, domain));
            for (std::string line; std::getline(lines, line);)
            {
                // Words that a line lacks stay empty. A blank line therefore fails the keyword
                // test and is skipped, while an action line without a first binding is still
                // looked up.
                std::istringstream words(line);
                std::string keyword;
                std::string action;
                std::string type;
                std::string first;
                words >> keyword >> action >> type >> first;
                // Only the first binding decides: an action whose first word is NULL need not be
                // on a page, whatever follows it.
                if (keyword != "ACTION" || first == "NULL")
                    continue;
                EXPECT_TRUE(listed(domain, action)) << action << " of " << DemoInputData::kBindingFilePaths[kind][domain];
            }
        }
    // What a player looks for on the on-foot page.
    for (const char* action : {"Character_LockOn", "Character_Reload", "Character_ForceHolster",
                               "Character_SwapWeapon", "Character_GetIntoAVehicle"})
        EXPECT_TRUE(listed(1, action)) << action;
}

TEST_F(DemoInputFixture, KeyboardDrivesWithTheArrowsAndWalksWithWasd)
{
    // Device kinds are numbered 0 keyboard, 1 joystick and 2 pad, the order of the builder's file
    // paths and of the seed names below.
    ASSERT_TRUE(m_map.LoadForDeviceKind(0));
    const struct
    {
        int m_action;
        uint32_t m_key;
    } keys[] = {
        {EInputAction_Vehicle_Accelerate, 200},     {EInputAction_Vehicle_Reverse, 208},
        {EInputAction_Vehicle_Digital_Steer_Left, 203}, {EInputAction_Vehicle_Digital_Steer_Right, 205},
        {EInputAction_Vehicle_HandBrake, 57},       {EInputAction_Vehicle_Horn, 35},
        {EInputAction_Vehicle_Nitro, 42},           {EInputAction_Camera_Change, 46},
        {EInputAction_Menu_Up, 200},                {EInputAction_Menu_Select, 28},
        {EInputAction_Menu_Cancel, 1},
    };
    for (const auto& key : keys)
    {
        const InputBindingRecord& record = Record(key.m_action);
        EXPECT_EQ(record.m_kind, EInputBindingKind_Button) << GetInputActionName(key.m_action);
        ExpectDemoSlot(record.m_slots[0], key.m_key, true, 0, GetInputActionName(key.m_action));
        // The second slot is pinned as well, so giving one of these actions another key fails here
        // until the expectation is changed.
        ExpectDemoSlot(record.m_slots[1], 0x8001, true, 0, GetInputActionName(key.m_action));
    }
    // On foot: S then W, A then D, so forward and right read positive; the mouse looks.
    const InputBindingRecord& walk = Record(EInputAction_Character_Walk_BackForward);
    EXPECT_EQ(walk.m_kind, EInputBindingKind_Axis);
    ExpectDemoSlot(walk.m_slots[0], 31, true, 0, "walk back");
    ExpectDemoSlot(walk.m_slots[1], 17, true, 0, "walk forward");
    const InputBindingRecord& turn = Record(EInputAction_Character_Turn_LeftRight);
    ExpectDemoSlot(turn.m_slots[0], 30, true, 0, "turn left");
    ExpectDemoSlot(turn.m_slots[1], 32, true, 0, "turn right");
    const InputBindingRecord& look = Record(EInputAction_Character_Look_LeftRight);
    EXPECT_EQ(look.m_kind, EInputBindingKind_Axis);
    // Both halves of a mouse axis carry the same code, 8, and differ only in the flag: 0 for left,
    // 1 for right. The walking axis above instead has two different keys, both with flag 0.
    ExpectDemoSlot(look.m_slots[0], 8, false, 0, "mouse left");
    ExpectDemoSlot(look.m_slots[1], 8, false, 1, "mouse right");
}

TEST_F(DemoInputFixture, PadAndJoystickSteerWithTheLeftStickAndDriveWithTheTriggers)
{
    ASSERT_TRUE(m_map.LoadForDeviceKind(2));
    const InputBindingRecord& padSteer = Record(EInputAction_Vehicle_Steer);
    EXPECT_EQ(padSteer.m_kind, EInputBindingKind_Axis);
    ExpectDemoSlot(padSteer.m_slots[0], 11, false, 0, "pad steer left");
    ExpectDemoSlot(padSteer.m_slots[1], 11, false, 1, "pad steer right");
    // The triggers are expected as buttons, not axes: 0x400E and 0x400F are the last two of the 16
    // pad codes starting at 0x4000.
    ExpectDemoSlot(Record(EInputAction_Vehicle_Accelerate).m_slots[0], 0x400F, true, 0, "right trigger");
    ExpectDemoSlot(Record(EInputAction_Vehicle_Reverse).m_slots[0], 0x400E, true, 0, "left trigger");
    ExpectDemoSlot(Record(EInputAction_Menu_Select).m_slots[0], 0x400A, true, 0, "pad A selects");

    // Loads into the same table as the pad did, so the pad's checks have to come before this line.
    // Steering moves from code 11 to code 0, which shows that the second load took effect.
    ASSERT_TRUE(m_map.LoadForDeviceKind(1));
    const InputBindingRecord& stickSteer = Record(EInputAction_Vehicle_Steer);
    ExpectDemoSlot(stickSteer.m_slots[0], 0, false, 0, "stick steer left");
    ExpectDemoSlot(stickSteer.m_slots[1], 0, false, 1, "stick steer right");
    // Joystick buttons count from 0x1000, so button 8 is 0x1000 + 7.
    ExpectDemoSlot(Record(EInputAction_Vehicle_Accelerate).m_slots[0], 0x1007, true, 0, "button 8");
    ExpectDemoSlot(Record(EInputAction_Vehicle_Reverse).m_slots[0], 0x1006, true, 0, "button 7");
}

TEST_F(DemoInputFixture, KeyMappingActionsExistAndEveryTextTheReadersAskForIsInEachLanguage)
{
    UiActionDefinitions definitions;
    ASSERT_TRUE(definitions.LoadFrom(DemoInputData::kUiDefinitionsPath));
    // Unbound, the keyboard's name, the word between two keys, an axis's ending, the axis halves and
    // the pad's name; a row past a section's end shows the empty text 5.
    std::vector<uint32_t> ids = {0, 3, 6, 7, 8, 9, 10};
    for (int section = 0; section < UiActionDefinitions::ESection_Count; ++section)
    {
        const UiActionDefinitions::Section& records = definitions.GetSection(section);
        EXPECT_GT(records.m_count, 0u) << section;
        for (uint32_t i = 0; i < records.m_count; ++i)
        {
            // A section does not tell which domain its actions come from, so the name may be found
            // in any of them.
            bool known = false;
            for (int domain = 0; domain < EInputDomain_Count; ++domain)
                known = known || m_map.FindRecord(domain, records.m_records[i].m_actionName) != nullptr;
            EXPECT_TRUE(known) << records.m_records[i].m_actionName;
            ids.push_back(uint32_t(records.m_records[i].m_displayTextId));
        }
    }
    // Mouse, joystick and pad buttons, and the axes.
    const struct
    {
        uint32_t m_first;
        // In all 8 + 48 + 16 = 72 button codes, running for example from 0x2000 to 0x2007 for the
        // mouse. A code without a name entry ends the test, since its text id could not be read.
        uint32_t m_count;
    } buttonRanges[] = {{0x2000, 8}, {0x1000, 48}, {0x4000, 16}};
    for (const auto& range : buttonRanges)
        for (uint32_t code = range.m_first; code < range.m_first + range.m_count; ++code)
        {
            const InputNameEntry* const entry = FindNonKeyboardButton(code);
            ASSERT_NE(entry, nullptr) << code;
            ids.push_back(entry->m_textId);
        }
    for (uint32_t axis = 0; axis < 15; ++axis)
    {
        const InputNameEntry* const entry = FindAxisEntry(axis);
        ASSERT_NE(entry, nullptr) << axis;
        ids.push_back(entry->m_textId);
    }

    for (size_t language = 0; language < 3; ++language)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(DemoInputData::BuildControlsTable(language, bytes, error)) << error;
        // The table is read as 16-bit units, so the bytes are copied into storage aligned for
        // them. The size handed to the loader is in bytes again, twice the number of units.
        std::vector<char16_t> text(bytes.size() / 2);
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        StringTable table;
        ASSERT_TRUE(table.LoadFromMemory(text.data(), uint32_t(text.size() * 2)));
        // HasEntry comes first, so GetString is called only for an id the table has. An entry that
        // is present but empty fails too.
        for (const uint32_t id : ids)
            EXPECT_TRUE(table.HasEntry(id) && table.GetString(id)[0] != 0) << "language " << language << " id " << id;
        // Text 5 is meant to be empty, so only its presence is checked and it is kept out of ids.
        EXPECT_TRUE(table.HasEntry(5)) << "language " << language;
        table.Unload();
    }
}

namespace
{
/// One seed of a corpus folder of fuzz/corpus.
struct DemoInputSeed
{
    std::string m_corpus;
    std::string m_name;
    std::vector<uint8_t> m_bytes;
};

// Cuts as many characters as "Input\" has, six, without comparing them, so the path must start
// with that folder: "Input\Line.txt" becomes "demo-Line.txt".
std::string DemoInputSeedName(const char* gamePath)
{
    std::string name = std::filesystem::path(std::string(gamePath).substr(std::strlen("Input\\"))).string();
    return "demo-" + name;
}
} // namespace

TEST_F(DemoInputFixture, SeedCorporaAreTheBuildersFiles)
{
    std::vector<DemoInputSeed> seeds;
    const char* const kindNames[DemoInputData::kDeviceKinds] = {"keyboard", "joystick", "pad"};
    for (size_t kind = 0; kind < DemoInputData::kDeviceKinds; ++kind)
    {
        for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
        {
            const std::string text = BuiltText(kind, domain);
            seeds.push_back({"binding_file", DemoInputSeedName(DemoInputData::kBindingFilePaths[kind][domain]),
                             std::vector<uint8_t>(text.begin(), text.end())});
        }
        // The table the game holds after loading the kind's files, as the profile stores it.
        ASSERT_TRUE(m_map.LoadForDeviceKind(int(kind)));
        // The seed is the table's raw memory, so a change to the layout of InputBindingTable
        // changes it and the corpora must be written again. The kinds load one after another into
        // one table, so their order matters for whatever a load leaves untouched.
        const auto* const table = reinterpret_cast<const uint8_t*>(&m_table);
        seeds.push_back({"binding_table", std::string("demo-") + kindNames[kind] + ".table",
                         std::vector<uint8_t>(table, table + sizeof m_table)});
    }
    std::vector<uint8_t> definitions;
    std::string error;
    ASSERT_TRUE(DemoInputData::BuildUiDefinitions(definitions, error)) << error;
    seeds.push_back({"ui_definitions", DemoInputSeedName(DemoInputData::kUiDefinitionsPath), definitions});

    const char* const folder = std::getenv("TAMSOL_WRITE_INPUT_SEEDS");
    const std::filesystem::path corpus =
        folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path(TAMSOL_DATA_SRC_DIR) / ".." / "fuzz" / "corpus";
    for (const DemoInputSeed& seed : seeds)
    {
        const std::filesystem::path path = corpus / seed.m_corpus / seed.m_name;
        // Writing compares nothing: the continue skips the check, so a run with the variable set
        // says nothing about the committed seeds.
        if (folder != nullptr)
        {
            std::filesystem::create_directories(path.parent_path());
            // Binary mode on both sides keeps line ends as the builder made them; text mode on
            // Windows would translate them and the comparison would fail.
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.m_bytes.data()), std::streamsize(seed.m_bytes.size()));
            ASSERT_TRUE(file.good()) << path;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        // A missing seed ends the test at once, while seeds that differ are reported one by one.
        ASSERT_TRUE(file.good()) << "no seed " << path << "; write the seeds with TAMSOL_WRITE_INPUT_SEEDS";
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(committed == seed.m_bytes) << path << " differs from the builder's output";
    }
}
