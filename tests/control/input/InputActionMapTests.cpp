/*
 * Checks the map that reads binding text into fixed-size records, answers questions about them and
 * turns them into display text. The fixture serves files from memory and gives the map a table of
 * its own, resetting the domains so that tests start from unbound records. Parse stores a text and
 * has the map read it for one domain; Record then shows what reached the table. In a record the
 * kind is 0 for a button and 1 for an axis, and a slot holds a code, a button byte and a flag. One
 * test compares the simulation block byte by byte, so the layout is part of what is checked.
 */
#include "control/input/InputActionMap.h"
#include "core/files/ConfigTokenizerFiles.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputActions.h"
#include "tests/support/input/BindingRecordOf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
constexpr const char* kBindingMapPath = "Input\\Test.txt";

/// A controls table that answers "T<id>" for every id.
class NumberedControlsTexts final : public ControlsTextSource
{
public:
    // Returns a pointer into a stored string. A deque does not move its elements when it grows at
    // the end, so earlier pointers stay valid while a test asks for more texts.
    const char16_t* GetControlsText(uint32_t id) const override
    {
        const std::string digits = std::to_string(id);
        // Copies the digits one by one into 16-bit characters, which works because they are plain
        // ASCII.
        m_texts.push_back(u"T" + std::u16string(digits.begin(), digits.end()));
        return m_texts.back().c_str();
    }

private:
    // Mutable because the lookup is const yet has to keep the strings it returns.
    mutable std::deque<std::u16string> m_texts{};
};

class BindingMapFixture : public testing::Test
{
protected:
    // The memory files go in before any parsing, and the former slots are kept for the destructor.
    // After the resets, records hold 0x8000 and 0x8001.
    BindingMapFixture()
    {
        m_previous = InstallConfigFileSlots(&m_files);
        m_map.SetTextSource(&m_texts);
        for (int domain = 0; domain < EInputDomain_Count; ++domain)
            m_map.ResetDomain(domain);
    }
    // The installed slots are global, so they are put back before m_files is destroyed.
    ~BindingMapFixture() override { InstallConfigFileSlots(m_previous); }

    // Goes through the file layer under a fixed path, so opening and tokenizing are exercised too;
    // returns the parser's own answer.
    bool Parse(int domain, const std::string& text)
    {
        m_files.Add(kBindingMapPath, text);
        return m_map.ParseBindingFile(domain, kBindingMapPath);
    }
    const InputBindingRecord& Record(int action) const { return BindingRecordOf(m_table, action); }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previous = nullptr;
    InputBindingTable m_table{};
    // Holds the address of m_table, which is therefore declared before it.
    InputActionMap m_map{&m_table};
    NumberedControlsTexts m_texts;
};

// The button byte must be exactly 0 or 1, as it is stored in that form.
void ExpectSlot(const InputBinding& slot, uint32_t code, bool isButton, uint8_t flag)
{
    EXPECT_EQ(slot.m_code, code);
    EXPECT_EQ(slot.m_isButton, isButton ? 1 : 0);
    EXPECT_EQ(slot.m_flag, flag);
}

// One text, the domain it is read for, the parser's answer and the record expected afterwards,
// which is checked for failed lines too.
struct BindingLineCase
{
    const char* m_name;
    int m_domain;
    const char* m_text;
    bool m_success;
    int m_action;
    uint8_t m_kind;
    InputBinding m_slot0;
    InputBinding m_slot1;
};

class BindingLineTest : public BindingMapFixture, public testing::WithParamInterface<BindingLineCase>
{
};

// Slots are written as code, button byte, flag. A minus on an axis gives flag 0 and a plus flag 1;
// an exclamation mark on a button gives flag 1. A single binding leaves 0x8001 in the second slot,
// while NULL writes 0x8000, which never fires. Failure does not undo work: three bindings keep the
// first two, and an unknown second name keeps the first. A wrong kind word or another domain's
// action leaves the record as reset.
const BindingLineCase kBindingLineCases[] = {
    {"SteerOnBothHalvesOfOnePadAxis", 1, "ACTION Vehicle_Steer AXIS -STICK_XI_LEFT_HORZ +STICK_XI_LEFT_HORZ END",
     true, EInputAction_Vehicle_Steer, 1, {11, 0, 0}, {11, 0, 1}},
    {"OneKeyKeepsTheAlwaysDownSecond", 0, "ACTION Menu_Select BUTTON BUTTON_RETURN END", true,
     EInputAction_Menu_Select, 0, {28, 1, 0}, {0x8001, 1, 0}},
    {"NullSecondNeverFires", 0, "ACTION Menu_Select BUTTON BUTTON_RETURN NULL END", true, EInputAction_Menu_Select,
     0, {28, 1, 0}, {0x8000, 1, 0}},
    {"ThreeBindingsKeepTwoAndFail", 1,
     "ACTION Vehicle_Horn BUTTON BUTTON_H BUTTON_J BUTTON_K END", false, EInputAction_Vehicle_Horn, 0, {35, 1, 0},
     {36, 1, 0}},
    {"LowerCaseAccepted", 1, "action vehicle_horn button button_h end", true, EInputAction_Vehicle_Horn, 0,
     {35, 1, 0}, {0x8001, 1, 0}},
    {"InvertedPadButton", 1, "ACTION Vehicle_Nitro BUTTON !BUTTON_XI_A END", true, EInputAction_Vehicle_Nitro, 0,
     {0x400A, 1, 1}, {0x8001, 1, 0}},
    {"AxisOnTwoButtons", 1, "ACTION Vehicle_Steer AXIS BUTTON_LEFT BUTTON_RIGHT END", true,
     EInputAction_Vehicle_Steer, 1, {203, 1, 0}, {205, 1, 0}},
    {"JoystickHatAndMouseAxis", 2, "ACTION Camera_LookLeft BUTTON BUTTON_DI_POV2_LEFT END "
                                   "ACTION Camera_LookRight BUTTON +STICK_MOUSE_X END",
     true, EInputAction_Camera_LookLeft, 0, {0x1026, 1, 0}, {0x8001, 1, 0}},
    {"UnknownInputNameAbandonsTheLine", 1, "ACTION Vehicle_Horn BUTTON BUTTON_H BUTTON_NOSUCHKEY END", false,
     EInputAction_Vehicle_Horn, 0, {35, 1, 0}, {0x8001, 1, 0}},
    {"WrongKindWordLeavesTheRecord", 1, "ACTION Vehicle_Horn TRIGGER BUTTON_H END", false, EInputAction_Vehicle_Horn,
     0, {0x8000, 1, 0}, {0x8001, 1, 0}},
    {"OtherDomainsActionSkipped", 1, "ACTION Menu_Up BUTTON BUTTON_UP END", false, EInputAction_Menu_Up, 0,
     {0x8000, 1, 0}, {0x8001, 1, 0}},
    {"BeginMarkerOwnsARecord", 1, "# comment ACTION Vehicle_Horn BUTTON BUTTON_H END\n"
                                  "ACTION Simulation_Begin BUTTON BUTTON_Q END",
     true, EInputAction_Simulation_Begin, 0, {16, 1, 0}, {0x8001, 1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Lines, BindingLineTest, testing::ValuesIn(kBindingLineCases),
                         [](const testing::TestParamInfo<BindingLineCase>& lineInfo) { return lineInfo.param.m_name; });

TEST_P(BindingLineTest, GivesTheRecord)
{
    const BindingLineCase& line = GetParam();
    EXPECT_EQ(Parse(line.m_domain, line.m_text), line.m_success);
    const InputBindingRecord& record = Record(line.m_action);
    EXPECT_EQ(record.m_kind, line.m_kind);
    // Two slots are recorded even when one binding or none was read.
    EXPECT_EQ(record.m_slotCount, 2);
    ExpectSlot(record.m_slots[0], line.m_slot0.m_code, line.m_slot0.m_isButton != 0, line.m_slot0.m_flag);
    ExpectSlot(record.m_slots[1], line.m_slot1.m_code, line.m_slot1.m_isButton != 0, line.m_slot1.m_flag);
}

TEST_F(BindingMapFixture, WordsAfterAnAbandonedLineAreSkippedAndTheNextLineRead)
{
    // The answer is true although the first line has too many bindings; in the table above, such a
    // line on its own gives false.
    EXPECT_TRUE(Parse(1, "ACTION Vehicle_Horn BUTTON BUTTON_H BUTTON_J BUTTON_K BUTTON_L END\n"
                         "ACTION Vehicle_Nitro BUTTON BUTTON_LSHIFT END\n"));
    ExpectSlot(Record(EInputAction_Vehicle_Nitro).m_slots[0], 42, true, 0);
}

TEST_F(BindingMapFixture, MissingFileLeavesTheDomainUnbound)
{
    EXPECT_FALSE(m_map.ParseBindingFile(1, "Input\\Missing.txt"));
    // The count was written by the reset, so a missing file still leaves a well-formed block of
    // unbound records.
    EXPECT_EQ(m_table.m_simulation.m_count, 53u);
    ExpectSlot(Record(EInputAction_Vehicle_Horn).m_slots[0], 0x8000, true, 0);
}

TEST_F(BindingMapFixture, SimulationFileGivesAByteExactBlock)
{
    ASSERT_TRUE(Parse(1, "# keyboard driving\n"
                         "ACTION Vehicle_Steer AXIS BUTTON_LEFT BUTTON_RIGHT END\n"
                         "ACTION Vehicle_Accelerate BUTTON BUTTON_UP END\n"
                         "ACTION Vehicle_HandBrake BUTTON BUTTON_SPACE NULL END\n"
                         "ACTION Character_Turn_LeftRight AXIS -STICK_MOUSE_X +STICK_MOUSE_X END\n"));
    // Starts from zeros so that the upper count bytes and the two bytes after each slot count must
    // be zero as well.
    std::vector<uint8_t> expected(sizeof m_table.m_simulation, 0);
    expected[0] = 53;
    for (size_t record = 0; record < 53; ++record)
    {
        // A 4-byte count is followed by 12-byte records, so 53 of them end at 4 + 53 * 12 = 640.
        uint8_t* const bytes = expected.data() + 4 + record * 12;
        // Kind, slot count, two zero bytes, then two slots of a low code byte, a high code byte,
        // the button byte and the flag. 0x00, 0x80 is thus 0x8000.
        const uint8_t unbound[12] = {0, 2, 0, 0, 0x00, 0x80, 1, 0, 0x01, 0x80, 1, 0};
        std::memcpy(bytes, unbound, sizeof unbound);
    }
    const auto put = [&](int action, std::initializer_list<uint8_t> bytes) {
        // The domain's first id is 49, so Vehicle_Steer, id 52, is record 3 and begins at byte 4 +
        // 3 * 12 = 40.
        std::copy(bytes.begin(), bytes.end(), expected.begin() + 4 + (action - 49) * 12);
    };
    put(EInputAction_Vehicle_Steer, {1, 2, 0, 0, 203, 0, 1, 0, 205, 0, 1, 0});
    put(EInputAction_Vehicle_Accelerate, {0, 2, 0, 0, 200, 0, 1, 0, 0x01, 0x80, 1, 0});
    put(EInputAction_Vehicle_HandBrake, {0, 2, 0, 0, 57, 0, 1, 0, 0x00, 0x80, 1, 0});
    // Both halves of mouse axis 8: not buttons, and told apart only by the flag.
    put(EInputAction_Character_Turn_LeftRight, {1, 2, 0, 0, 8, 0, 0, 0, 8, 0, 0, 1});
    EXPECT_EQ(std::memcmp(&m_table.m_simulation, expected.data(), expected.size()), 0);
}

TEST_F(BindingMapFixture, QueriesAndWriters)
{
    ASSERT_TRUE(Parse(1, "ACTION Vehicle_Steer AXIS BUTTON_LEFT BUTTON_RIGHT END "
                         "ACTION Vehicle_Horn BUTTON BUTTON_H BUTTON_J END"));
    // Action names match whatever their case.
    EXPECT_TRUE(m_map.IsAxisOnButtons(1, "vehicle_steer"));
    EXPECT_FALSE(m_map.IsButtonAction(1, "Vehicle_Steer"));
    // A name that is not found counts as a button action, so a true answer does not prove that the
    // action exists.
    EXPECT_TRUE(m_map.IsButtonAction(1, "NoSuchAction"));
    EXPECT_TRUE(m_map.IsSecondSlotBound(1, "Vehicle_Horn"));
    // The 0x8001 left by a reset does not count as a binding.
    EXPECT_FALSE(m_map.IsSecondSlotBound(1, "Vehicle_Nitro"));
    EXPECT_EQ(m_map.FindRecord(1, "Menu_Up"), nullptr);

    // Writes the same axis to both slots with opposite flags. Passing true puts flag 1 first, the
    // reverse of the minus-then-plus order parsed from a file.
    m_map.SetAxisBinding(1, "Vehicle_Steer", 11, true);
    ExpectSlot(Record(EInputAction_Vehicle_Steer).m_slots[0], 11, false, 1);
    ExpectSlot(Record(EInputAction_Vehicle_Steer).m_slots[1], 11, false, 0);
    // Replaces the first slot alone: the kind stays 0 and the second slot keeps J, code 36.
    m_map.SetButtonOnAxis(1, "Vehicle_Horn", 14, false);
    EXPECT_EQ(Record(EInputAction_Vehicle_Horn).m_kind, 0);
    ExpectSlot(Record(EInputAction_Vehicle_Horn).m_slots[0], 14, false, 0);
    ExpectSlot(Record(EInputAction_Vehicle_Horn).m_slots[1], 36, true, 0);
    m_map.SetButtonBinding(1, "Vehicle_Horn", 0x400B, 0x8001);
    ExpectSlot(Record(EInputAction_Vehicle_Horn).m_slots[0], 0x400B, true, 0);
    EXPECT_FALSE(m_map.IsSecondSlotBound(1, "Vehicle_Horn"));
    // Turns a button action into an axis driven by two keys, so the kind changes along with the
    // slots.
    m_map.SetAxisOnButtons(1, "Vehicle_Horn", 30, 32);
    EXPECT_TRUE(m_map.IsAxisOnButtons(1, "Vehicle_Horn"));
}

// The numbered texts make the text ids visible in the results, so "T9T250" is text 9 followed by
// text 250.
TEST_F(BindingMapFixture, DisplayTexts)
{
    ASSERT_TRUE(Parse(1, "ACTION Vehicle_Steer AXIS -STICK_XI_LEFT_HORZ +STICK_XI_LEFT_HORZ END "
                         "ACTION Vehicle_Horn BUTTON BUTTON_XI_B END "
                         "ACTION Vehicle_Nitro AXIS BUTTON_MOUSE_1 BUTTON_DI_02 END"));
    // An unbound action and one from another domain give the same result: not found, with text 0.
    const InputBindingText unbound = m_map.GetBindingText(1, "Vehicle_HandBrake", 1);
    EXPECT_FALSE(unbound.m_found);
    EXPECT_EQ(std::u16string(unbound.m_text), u"T0");
    const InputBindingText missing = m_map.GetBindingText(1, "Menu_Up", 1);
    EXPECT_FALSE(missing.m_found);
    EXPECT_EQ(std::u16string(missing.m_text), u"T0");

    // The last argument picks the slot, counting from 1. The two halves of one axis differ in the
    // first text and share the second.
    const InputBindingText negative = m_map.GetBindingText(1, "Vehicle_Steer", 1);
    EXPECT_TRUE(negative.m_found);
    EXPECT_EQ(std::u16string(negative.m_text), u"T9T250");
    EXPECT_EQ(std::u16string(m_map.GetBindingText(1, "Vehicle_Steer", 2).m_text), u"T8T250");
    // No domain is passed here; the name alone finds the action.
    EXPECT_EQ(std::u16string(m_map.GetActionText("VEHICLE_HORN")), u"T511");
    EXPECT_EQ(m_map.GetActionText("NoSuchAction"), nullptr);

    // Starts non-null so that the final check proves the call cleared it for an action with one
    // binding.
    const char16_t* second = u"stale";
    EXPECT_EQ(std::u16string(m_map.GetActionButtonText("Vehicle_Nitro", &second)), u"T300");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::u16string(second), u"T417");
    EXPECT_EQ(std::u16string(m_map.GetActionButtonText("Vehicle_Horn", &second)), u"T511");
    EXPECT_EQ(second, nullptr);
}

TEST(InputActionNameTest, ShortNamesByIdAndTableSizes)
{
    // Valid ids run from 0 to 120; the ids just outside give null instead of reading past the
    // names.
    EXPECT_STREQ(GetInputActionName(0), "Pause");
    EXPECT_STREQ(GetInputActionName(52), "Vehicle_Steer");
    EXPECT_STREQ(GetInputActionName(120), "PhysicsPrimitiveDebugRendering");
    EXPECT_EQ(GetInputActionName(121), nullptr);
    EXPECT_EQ(GetInputActionName(-1), nullptr);
    // The table is stored as raw bytes, so a changed size would no longer match the byte layout
    // checked above.
    EXPECT_EQ(sizeof(InputBindingTable), 1284u);
    EXPECT_EQ(KeyboardNameEntries().size(), 143u);
    // The lookup ignores case and takes the name without its BUTTON_ prefix. Asserted because the
    // next line dereferences the result.
    ASSERT_NE(FindButtonName("numpadenter"), nullptr);
    EXPECT_EQ(FindButtonName("numpadenter")->m_code, 156u);
    EXPECT_EQ(FindButtonName("DI_POV4_RIGHT")->m_code, 0x102Fu);
    EXPECT_EQ(FindAxisName("DI_SLIDER2")->m_code, 7u);
}
}  // namespace
