/*
 * Keeps a vehicle's tuning state and translates part options, given as group and value, into bits
 * of one fitted-part word through two lookup tables. FitPart uses one table to set bits and
 * HasPart the other to test them, so an option fitted under one group can be queried under
 * another. Group 242 bypasses the bits and is answered from the stored choice.
 */
#include "vehicles/VehicleSetup.h"

#include <algorithm>
#include <iterator>

namespace
{
/// One option: the group, the option value and the fitted-part bit it stands for.
struct PartOption
{
    int32_t m_group;
    uint32_t m_value;
    int32_t m_bit;
};

/// The options HasPart answers for.
constexpr PartOption kHeldOptions[] = {
    {240, 16, 1}, {240, 32, 2}, {240, 64, 3},   {243, 1, 4},  {240, 1, 6},  {240, 2, 9},
    {240, 4, 10}, {240, 8, 11}, {240, 128, 12}, {243, 8, 13}, {243, 2, 14}, {243, 4, 15},
};

/// The options FitPart sets.
constexpr PartOption kFittedOptions[] = {
    {271, 4096, 0}, {272, 0x8000, 0}, {272, 0x10000, 0}, {272, 0x20000, 0}, {271, 16, 1}, {271, 32, 2},  {271, 64, 3},
    {273, 1, 4},    {271, 2048, 5},   {272, 1, 5},       {272, 2, 5},       {272, 4, 5},  {271, 1, 6},   {271, 8192, 7},
    {272, 8, 7},    {272, 16, 7},     {272, 32, 7},      {271, 0x4000, 8},  {272, 64, 8}, {272, 128, 8}, {272, 256, 8},
    {271, 2, 9},    {271, 4, 10},     {271, 8, 11},      {271, 128, 12},    {273, 8, 13}, {273, 2, 14},  {273, 4, 15},
};

const PartOption* FindOption(const PartOption* begin, const PartOption* end, int32_t group, uint32_t value)
{
    const PartOption* const found = std::find_if(
        begin, end, [&](const PartOption& option) { return option.m_group == group && option.m_value == value; });
    return found != end ? found : nullptr;
}
} // namespace

void VehicleSetup::Reset()
{
    m_kind = kResetKind;
    for (int32_t i = 0; i < kVehicleTuningFactorCount; ++i)
        m_tuning[i] = VehicleTuningRange[i].m_default;
    m_value = 0.0f;
    m_fittedParts = 0;
    std::fill(std::begin(m_wordsA), std::end(m_wordsA), 0u);
    std::fill(std::begin(m_wordsB), std::end(m_wordsB), 0u);
    m_choice = 0;
    m_extra = 0;
}

bool VehicleSetup::HasPart(int32_t group, uint32_t value) const
{
    if (group == kGroupChoice)
    {
        const uint32_t* const found = std::find(std::begin(kChoiceValues), std::end(kChoiceValues), value);
        // The position in the value list is the choice number: 0x100000 is at index 2, so it is
        // held when m_choice is 2. After Reset the choice is 0, so 0x40000 counts as held.
        return found != std::end(kChoiceValues) && m_choice == uint8_t(found - std::begin(kChoiceValues));
    }
    const PartOption* const option = FindOption(std::begin(kHeldOptions), std::end(kHeldOptions), group, value);
    return option != nullptr && HasFittedBit(option->m_bit);
}

void VehicleSetup::FitPart(int32_t group, uint32_t value)
{
    // Several options may share a bit: group 272 values 1, 2 and 4 all set bit 5. Bits are only
    // added here; Reset or SetFittedParts removes them.
    if (const PartOption* option = FindOption(std::begin(kFittedOptions), std::end(kFittedOptions), group, value))
        m_fittedParts |= 1u << option->m_bit;
}
