/*
 * Builds a vehicle's handling values from its model's source block, its set-up and a shared table
 * of upgrade factors. The table starts from built-in numbers, which a text file may partly
 * replace. Applying a set-up first restores the affected values from the source, then fits the
 * parts named by the source's option words, and finally multiplies in upgrades and tuning factors.
 * That order matters, because the multiplying steps read the fitted bits.
 */
#include "vehicles/VehicleTuning.h"

#include "core/files/ConfigTokenizer.h"
#include "core/files/DataFileReport.h"
#include "vehicles/VehicleSetup.h"

#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

namespace
{
constexpr char kUpgradeFile[] = "Vehicles\\vvars.txt";
/// Words are read up to this many characters.
constexpr uint32_t kWordBytes = 32;
constexpr int32_t kNoRow = -1;

// The index of a name is its table row. The sixth row has no name, so a file cannot change it.
constexpr const char* kPartNames[] = {"Skirts", "Engine_stage_1", "Engine_stage_2", "Engine_stage_3", "Bull_bar"};

struct UpgradeKey
{
    const char* m_name;
    int32_t m_column;
};
// Columns 4, 5 and 9 have no key and keep their built-in factors.
constexpr UpgradeKey kKeys[] = {{"fthrust", 0},   {"RThrust", 1},   {"CoGh", 2},    {"TopSpeed", 3},
                                {"FTraction", 6}, {"RTraction", 7}, {"Softness", 8}};

/// The option (group, value) each upgrade row stands for.
struct RowOption
{
    int32_t m_group;
    uint32_t m_value;
};
constexpr RowOption kRowOptions[UpgradeHandlingTable::kRows] = {{271, 4096}, {271, 16}, {271, 32},
                                                                {271, 64},   {273, 1},  {271, 2048}};
constexpr int32_t kOptionBits = 25;

int32_t FindPart(const char* word)
{
    for (int32_t part = 0; part < int32_t(std::size(kPartNames)); ++part)
    {
        if (strcasecmp(word, kPartNames[part]) == 0)
            return part;
    }
    return kNoRow;
}
} // namespace

UpgradeHandlingTable UpgradeHandlingTable::BuiltIn()
{
    return UpgradeHandlingTable{{
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.1f, 1.1f, 1.0f, 1.0f},
        {1.1f, 1.0f, 0.9f, 1.0f, 1.4f, 0.74358976f, 1.0f, 1.0f, 1.0f, 1.0f},
        {1.1f, 1.0f, 0.9f, 1.0f, 1.4285715f, 0.6333333f, 1.0f, 1.0f, 1.0f, 1.0f},
        {1.05f, 1.0f, 0.95f, 1.0f, 1.2f, 0.65f, 1.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.4f, 0.8974359f, 1.0f, 1.0f, 1.0f, 1.0f},
    }};
}

void UpgradeHandlingTable::ReadFile(const char* path)
{
    ConfigTokenizer tokenizer;
    if (tokenizer.LoadFile(path) == nullptr)
    {
        ReportUnopenedDataFile(path);
        return;
    }
    const char* cursor = tokenizer.Buffer();
    int32_t row = kNoRow;
    bool named = false;
    while (tokenizer.SkipBlanks(cursor) != ECharClass_End)
    {
        char word[kWordBytes] = {};
        if (!tokenizer.ReadWord(cursor, word, sizeof word))
            break;
        const int32_t part = FindPart(word);
        if (part != kNoRow)
        {
            row = part;
            named = true;
            continue;
        }
        for (const UpgradeKey& key : kKeys)
        {
            if (strcasecmp(word, key.m_name) != 0)
                continue;
            tokenizer.SkipBlanks(cursor);
            float value = 0.0f;
            // The number is a change relative to 1: 0.1 stores 1.1 and -0.2 stores 0.8. It is read
            // before the row is checked, so a number ahead of the first part name is consumed and
            // dropped.
            if (tokenizer.ReadFloat(cursor, value) && row != kNoRow)
                m_factors[row][key.m_column] = 1.0f + value;
            break;
        }
    }
    if (!named)
        ReportDataFile(path, std::string(), "names no upgrade part: the built-in factors are kept");
}

UpgradeHandlingTable& GetUpgradeHandlingTable()
{
    static UpgradeHandlingTable s_table = UpgradeHandlingTable::BuiltIn();
    return s_table;
}

void ReadVehicleUpgradeModifiers()
{
    UpgradeHandlingTable& table = GetUpgradeHandlingTable();
    // Starting again from the built-in table undoes factors from an earlier read that the file no
    // longer sets.
    table = UpgradeHandlingTable::BuiltIn();
    table.ReadFile(kUpgradeFile);
}

void VehicleTuning::ApplyToHandling(VehicleSetup& setup, HandlingBlock& destination, const HandlingBlock& source,
                                    bool includeChoiceOptions)
{
    // Restoring the targets keeps repeated calls from compounding the factors, provided source and
    // destination are different blocks. Targets 9 and 27 are in both lists and can take both kinds
    // of factor.
    for (const int32_t target : kTuningTargets)
        destination.SetWord(target, source.GetWord(target));
    for (const int32_t target : kUpgradeTargets)
        destination.SetWord(target, source.GetWord(target));

    const uint32_t fittedA = source.GetWord(VehicleSetup::kGroupFittedA);
    const uint32_t fittedB = source.GetWord(VehicleSetup::kGroupFittedB);
    const uint32_t fittedC = source.GetWord(VehicleSetup::kGroupFittedC);
    const uint32_t choice = source.GetWord(VehicleSetup::kGroupChoice);
    for (int32_t bit = 0; bit < kOptionBits; ++bit)
    {
        const uint32_t value = 1u << bit;
        if ((fittedA & value) != 0)
            setup.FitPart(VehicleSetup::kGroupFittedA, value);
        // Bits of the choice word are looked up as group 272 options, so bit 0 of either word fits
        // part bit 5.
        if ((fittedB & value) != 0 || (includeChoiceOptions && (choice & value) != 0))
            setup.FitPart(VehicleSetup::kGroupFittedB, value);
        if ((fittedC & value) != 0)
            setup.FitPart(VehicleSetup::kGroupFittedC, value);
    }

    const UpgradeHandlingTable& table = GetUpgradeHandlingTable();
    // Row numbers double as fitted-part bits 0 to 5. Rows stack: with engine stages 1 and 2 both
    // fitted and neither in the source's options, target 18 is multiplied by 1.1 twice, giving
    // 1.21 with the built-in factors.
    for (int32_t row = 0; row < UpgradeHandlingTable::kRows; ++row)
    {
        const RowOption& option = kRowOptions[row];
        // A part the model already carries in its own options is in its handling values already.
        if (!setup.HasFittedBit(row) || (source.GetWord(option.m_group) & option.m_value) != 0)
            continue;
        for (int32_t column = 0; column < UpgradeHandlingTable::kColumns; ++column)
        {
            const float factor = table.m_factors[row][column];
            if (factor != 1.0f)
                destination.SetFloat(kUpgradeTargets[column], destination.GetFloat(kUpgradeTargets[column]) * factor);
        }
    }
    for (int32_t factor = 0; factor < kVehicleTuningFactorCount; ++factor)
    {
        // This multiplies on top of any upgrade: if target 9 took 1.1 from the skirts, a tuning
        // factor of 1.2 brings it to 1.32 times the source value.
        if (setup.HasFittedBit(VehicleSetup::kTuningEnableBit[factor]))
            destination.SetFloat(kTuningTargets[factor],
                                 destination.GetFloat(kTuningTargets[factor]) * setup.GetTuningFactor(factor));
    }
}
