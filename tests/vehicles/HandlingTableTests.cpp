/*
 * Pins the vehicle handling data to values written out by hand: the default block, the presets
 * built on it, and what each vehicle class selects. The default rows are parsed into one bit
 * pattern and one type per value, and the position in that list is the index used to read a
 * HandlingBlock. The preset cases name only the indexes where a preset departs from the defaults;
 * everything else must match the default block bit for bit. The class rows then tie each class
 * number to its type numbers and its preset.
 */
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleDefinition.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
/// The defaults ten to a row as the handling table lists them: "w" marks a 32-bit word, "b" a byte
/// switch, anything else a float.
const char* const kDefaultRows[] = {
    "1260, 1001.85724, 770.65936, 0.3, 0, 0, 4, 7.111111, 512, 641.53973",
    "1260, 52.5, 37.5, 14.765625, 0.03125, 4125.8647, 4108.358, 806.76697, 267.03403, -251.6211",
    "269.16504, 20.25, -2.75, 32, 1.875, 0.252509, 1, 641.53973, 1, 1b",
    "0.199637, 0, -0.000004, 0, 0, 0, 1, 0.756957, 0, 0",
    "2383, 12000, 13000, 110, 32000, 1, 5100, 1, -50, 74",
    "98, 116, 50000, 60000, 70000, 7, 10.5, 0, 0, 1",
    "1, 1, 1, 1, 2.222, 8.888, 15.555, 1, 0.5, 1.2",
    "100, 150, 90, 30, 19.444445, -40, 1, 0.3, 0.1, 1",
    "0.1, 8, 30, 50, 0, 1.5, 13.888889, 5.555556, 2, 0.1",
    "0.5, 50, 5, -20, 0.05, 40, 5, 0.6, 10, 0.12",
    "100, 0.9, 0.3, 50, 42, -0.3, 77.77778, 0.4, 0.69, 0.05",
    "0.8, 5.555556, 250, 5, 2.5, 130, 1.98, 1.4492754, 1, 0.9",
    "5, 45, 50, 1.5, 3, 15, 5, 3, 20, 0.04",
    "0.2, 1, 1, 0, 0, 0.2, 0.4, 16.666668, 1, 1.790519",
    "-10, -20, -1w, -1w, -1w, -1w, -1w, -1w, -1w, -1w",
    "-1w, -1w, -1w, -1w, -1w, -1w, -1w, -1w, 0, 0",
    "88.599335, 1, 2, 3, 1, 0.25, 0.75, 230, 300, 450",
    "150, 0.9, 0.2, 0.2617994, 0.8726647, 500, 400, 250, 1000, 230",
    "150, 10, 20, 750, 0.7, 0.85, 0.3, 201.24141, 0.200185, 1",
    "30.9999, -1w, -1w, -1w, -1w, 0b, 0b, 0b, 1b, 0b",
    "0b, 0b, 0b, 1b, 1b, 0b, 1b, 0b, 1, 0b",
    "0b, 0b, 0b, 0b, 0, 0b, 0b, 0b, 0b, 0b",
    "0b, 1, 1, 1001.85724, 770.65936, 0.252509, 1, 17.5, 30, 80.5",
    "5000, 17.5, 30, 80.5, 5000, 50, 100, 150, 5000, 1b",
    "-1w, -1w, -1w, -1w, 3, 30, 60, 1, 0, 0",
    "0, 42, 13, 5.41, 0.75, 0.85, 0.95, 0.9, 0.7, 0.5",
    "0, 0.2, 0.5, 0.7, 50, 0, 0, 0b, 0b, 0",
    "1, 0w, 0w, 0w, 1, 0.95, 0.38, 0.52, 0.66, 0.81",
    "0.95, 1, 7, 1, 1, 1, 3, 0.5, 0.375, 2",
    "0.25, 1, 0",
};

// The type has to be kept beside the bits because the bits alone do not show how to read them: the
// float 1 is 0x3F800000, while the byte switch 1b is 0x00000001.
struct ListedDefault
{
    uint32_t m_word;
    EHandlingValueType m_type;
};

// Flattens the rows in reading order, so row and column give the index: with ten to a row, the -10
// that opens the fifteenth row is value 140. Adding or dropping an entry shifts the index of every
// later one.
std::vector<ListedDefault> ListedDefaults()
{
    std::vector<ListedDefault> values;
    for (const char* row : kDefaultRows)
    {
        std::stringstream stream(row);
        std::string item;
        while (std::getline(stream, item, ','))
        {
            // back() needs a non-empty item, so the rows must not hold two commas in a row. A
            // float here ends in a digit and cannot be taken for a suffix.
            const char last = item.back();
            if (last == 'w' || last == 'b')
            {
                // strtol skips the blank after the comma and stops at the suffix letter. An item
                // of -1w gives -1, which the cast below turns into 0xFFFFFFFF.
                const long value = std::strtol(item.c_str(), nullptr, 10);
                values.push_back({uint32_t(value), last == 'w' ? EHandlingValueType_Word : EHandlingValueType_Byte});
            }
            else
                values.push_back(
                    {std::bit_cast<uint32_t>(std::strtof(item.c_str(), nullptr)), EHandlingValueType_Float});
        }
    }
    return values;
}

TEST(VehicleDefaultHandlingTest, HoldsTheListedValuesAndTypes)
{
    const std::vector<ListedDefault> listed = ListedDefaults();
    // Must end the test on failure, because the loop below runs to kCount and would read past the
    // end of a shorter list.
    ASSERT_EQ(listed.size(), size_t(HandlingBlock::kCount));
    const HandlingBlock& defaults = VehicleDefaultHandling();
    for (int32_t i = 0; i < HandlingBlock::kCount; ++i)
    {
        // Compares bits, so no rounding tolerance applies: a listed float must convert to the very
        // same 32 bits that the block holds.
        EXPECT_EQ(defaults.GetWord(i), listed[i].m_word) << "value " << i;
        EXPECT_EQ(HandlingValueType(i), listed[i].m_type) << "value " << i;
    }
}

TEST(VehicleDefaultHandlingTest, AFreshDefinitionHoldsTheDefaults)
{
    // Nothing is set after construction, so the checks see what the constructor alone leaves
    // behind.
    VehicleDefinition definition;
    for (int32_t i = 0; i < HandlingBlock::kCount; ++i)
        EXPECT_EQ(definition.GetHandling().GetWord(i), VehicleDefaultHandling().GetWord(i)) << "value " << i;
    EXPECT_EQ(definition.GetModelId(), 201u);
}

struct HandlingPresetCase
{
    // Becomes the end of the generated test name, so it must be unique among the cases and made of
    // letters and digits.
    const char* m_name;
    EHandlingPreset m_preset;
    const char* m_changes; ///< "index: value; ..."
};

class HandlingPresetTest : public testing::TestWithParam<HandlingPresetCase>
{
};

TEST_P(HandlingPresetTest, DiffersFromTheDefaultsInExactlyItsListedValues)
{
    // Keyed by value index; if a case listed an index twice, the later value would replace the
    // earlier one.
    std::map<int32_t, float> changes;
    std::stringstream stream(GetParam().m_changes);
    std::string item;
    while (std::getline(stream, item, ';'))
    {
        const size_t colon = item.find(':');
        // For "0: 5040" the colon is at position 1, which gives index 0 and value 5040. Both
        // conversions skip leading blanks, so the spaces after ';' and ':' do no harm.
        changes[std::atoi(item.substr(0, colon).c_str())] = std::strtof(item.substr(colon + 1).c_str(), nullptr);
    }
    const HandlingBlock& preset = HandlingPresetBlock(GetParam().m_preset);
    const HandlingBlock& defaults = VehicleDefaultHandling();
    for (int32_t i = 0; i < HandlingBlock::kCount; ++i)
    {
        const auto change = changes.find(i);
        // Unlisted values are compared as words because some hold 0xFFFFFFFF, which read as a
        // float is a NaN and would not equal even itself. Listed values are compared as floats, so
        // a case can only list indexes that hold floats.
        if (change == changes.end())
            EXPECT_EQ(preset.GetWord(i), defaults.GetWord(i)) << "value " << i;
        else
            EXPECT_EQ(preset.GetFloat(i), change->second) << "value " << i;
    }
}

// Adjacent string literals join before they are parsed, so a line ending in "19: " and the next
// one starting with "-500" read as index 19 with value -500. When a default changes, a preset that
// should keep the old value needs that index added to its list.
INSTANTIATE_TEST_SUITE_P(
    Presets, HandlingPresetTest,
    testing::Values(
        HandlingPresetCase{
            "Heavy", EHandlingPreset_Heavy,
            "0: 5040; 1: 8130.7803; 2: 6000; 9: 3000; 15: 60000; 16: 60000; 17: 45000; 18: 600; 19: -500; 27: 3000"},
        HandlingPresetCase{"Class6", EHandlingPreset_Class6,
                           "0: 2600; 1: 1357.02; 2: 1152.9; 15: 85640; 16: 85640; 17: 15400; 28: 0.25"},
        HandlingPresetCase{
            "Large", EHandlingPreset_Large,
            "0: 5040; 1: 8130.7803; 2: 6000; 9: 1900; 15: 60000; 16: 60000; 17: 45000; 18: 300; 19: -300; 27: 1900"},
        HandlingPresetCase{"Motorbike", EHandlingPreset_Motorbike,
                           "0: 200; 1: 499.98; 2: 2000; 3: 0.4; 9: 3000; 15: 60000; 16: 60000; 17: 45000; 18: 600; 19: "
                           "-500; 25: 0.25; 27: 0; 30: 0; 32: 0; 37: 0.125; 38: 0.4; 39: 0.4; 40: 3000; 41: 18000; 42: "
                           "19500; 44: 20000; 45: 0; 46: 20000; 47: 0; 48: -1000; 49: 60; 50: 90; 51: 120; 52: 135; "
                           "53: 145; 54: 155; 62: 0; 63: 0; 64: 0; 65: 0; 66: 0; 71: 200; 75: 0; 78: 0; 81: 15; 82: "
                           "40; 83: 0; 85: 0.4; 86: 12.5; 90: 0.6; 97: 0.85; 104: 47; 109: 0.1; 111: 8.333334; 113: "
                           "0.05; 114: 1.2; 115: 0.2; 121: 30; 122: 10; 126: 1; 129: 0.3; 135: 0.26; 136: 0.28"},
        HandlingPresetCase{
            "Class4", EHandlingPreset_Class4,
            "0: 500; 1: 0; 2: 0; 3: 0.4; 9: 3000; 15: 60000; 16: 60000; 17: 45000; 18: 600; 19: -500; 25: 0.25; 27: 0; "
            "30: 0; 32: 0; 37: 0.125; 38: 0.4; 39: 0.4; 40: 3000; 41: 18000; 42: 19500; 44: 20000; 45: 0; 46: 20000; "
            "47: 0; 48: -1000; 49: 60; 50: 90; 51: 120; 52: 135; 53: 145; 54: 155; 67: 2; 68: 3; 69: 7.5; 71: 200; 75: "
            "0; 78: 0; 81: 15; 82: 40; 83: 0; 85: 0.4; 86: 12.5; 90: 0.6; 97: 0.85; 104: 47; 109: 0.1; 111: 8.333334; "
            "113: 0.05; 114: 1.2; 115: 0.2; 121: 30; 122: 10; 126: 1; 129: 0.3; 135: 0.26; 136: 0.28; 139: 1; 140: "
            "-8.333; 141: -9.8; 160: 75"},
        HandlingPresetCase{"ReferenceA", EHandlingPreset_ReferenceA,
                           "9: 20000; 16: 4203.8364; 17: 1080.9866; 18: 2000; 19: -1500; 27: 40000; 30: 0.029661013; "
                           "140: -12; 160: 400; 166: 1.5; 190: 46.49985"},
        HandlingPresetCase{"ReferenceB", EHandlingPreset_ReferenceB,
                           "1: 1249.6948; 2: 961.3037; 9: 692.1387; 15: 4804.385; 16: 4804.385; 17: 960.87695; 18: "
                           "276.85547; 19: -269.16504; 25: 0.25; 30: 0.2372881; 32: 0; 140: -8.333; 141: -24.5"}),
    [](const testing::TestParamInfo<HandlingPresetCase>& entry) { return std::string(entry.param.m_name); });

/// A class and what it selects.
struct ClassRow
{
    VehicleClass m_class;
    int32_t m_body;
    int32_t m_tankBody; ///< the body while the tank switch is on
    int32_t m_dynamics;
    int32_t m_scheme;
    int32_t m_operator;
    EHandlingPreset m_preset;
};

class VehicleClassTableTest : public testing::TestWithParam<ClassRow>
{
};

TEST_P(VehicleClassTableTest, SelectsItsTypesAndPreset)
{
    const ClassRow& row = GetParam();
    EXPECT_EQ(VehicleDefinition::BodyTypeOfClass(row.m_class), row.m_body);
    // The switch is global, so it goes back to 0 before the remaining checks and the next test.
    // The check in between must stay an EXPECT: a failing ASSERT would leave the function before
    // the reset.
    AllowTankBody = 1;
    EXPECT_EQ(VehicleDefinition::BodyTypeOfClass(row.m_class), row.m_tankBody);
    AllowTankBody = 0;
    EXPECT_EQ(VehicleDefinition::DynamicsTypeOfClass(row.m_class), row.m_dynamics);
    EXPECT_EQ(VehicleDefinition::ControlSchemeOfClass(row.m_class), row.m_scheme);
    EXPECT_EQ(VehicleDefinition::OperatorTypeOfClass(row.m_class), row.m_operator);
    // Compares addresses, not contents: a class must return the shared preset block itself, and an
    // equal copy would fail.
    EXPECT_EQ(&VehicleDefinition::GetClassPreset(row.m_class), &HandlingPresetBlock(row.m_preset));
    // These are the three classes that the rows below give dynamics 320, scheme 310 and the
    // Motorbike preset.
    EXPECT_EQ(IsMotorbikeClass(row.m_class), row.m_class == 3 || row.m_class == 9 || row.m_class == 10);
}

// One row for each class from 0 to 13. Class 13 is the only one whose body depends on the tank
// switch: 322 while it is off and 333 while it is on. Presets are shared between classes, as Heavy
// is by 5, 11 and 13.
INSTANTIATE_TEST_SUITE_P(Classes, VehicleClassTableTest,
                         testing::Values(ClassRow{0, 322, 322, 324, 309, 316, EHandlingPreset_Default},
                                         ClassRow{1, 322, 322, 324, 309, 316, EHandlingPreset_Default},
                                         ClassRow{2, 322, 322, 324, 309, 316, EHandlingPreset_Large},
                                         ClassRow{3, 322, 322, 320, 310, 316, EHandlingPreset_Motorbike},
                                         ClassRow{4, 322, 322, 321, 309, 316, EHandlingPreset_Class4},
                                         ClassRow{5, 326, 326, 324, 309, 316, EHandlingPreset_Heavy},
                                         ClassRow{6, 327, 327, 324, 309, 316, EHandlingPreset_Class6},
                                         ClassRow{7, 329, 329, 324, 309, 316, EHandlingPreset_Large},
                                         ClassRow{8, 330, 330, 324, 309, 316, EHandlingPreset_Default},
                                         ClassRow{9, 322, 322, 320, 310, 316, EHandlingPreset_Motorbike},
                                         ClassRow{10, 322, 322, 320, 310, 316, EHandlingPreset_Motorbike},
                                         ClassRow{11, 331, 331, 324, 311, 317, EHandlingPreset_Heavy},
                                         ClassRow{12, 332, 332, 324, 309, 316, EHandlingPreset_Default},
                                         ClassRow{13, 322, 333, 324, 312, 318, EHandlingPreset_Heavy}),
                         [](const testing::TestParamInfo<ClassRow>& entry) {
                             return "Class" + std::to_string(entry.param.m_class);
                         });
} // namespace
