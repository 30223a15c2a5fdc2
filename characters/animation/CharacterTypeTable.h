#pragma once

#include <cstdint>

/// One character type of the built-in table: its model (resource kind Character, the same id),
/// sizes, model class, appearance variants with their colour codes, clip groups and role mask.
struct CharacterTypeRecord
{
    int32_t m_id = 0;
    uint8_t m_smallestSize = 100;
    uint8_t m_largestSize = 100;
    uint8_t m_modelClass = 0;
    uint8_t m_variantCount = 1;
    /// Colour codes (0-15), upper and lower body, of variants 0 and 1.
    uint8_t m_colours[2][2] = {};
    int32_t m_ownClipGroup = -1;
    int32_t m_baseClipGroup = -1;
    uint32_t m_roleMask = 0;
    uint16_t m_extraValue = 0;
    /// Run-time: flags (CharacterModelRoster's EFlag values), priority, use count.
    uint8_t m_flags = 0;
    uint8_t m_priority = 0;
    uint8_t m_useCount = 0;
};

namespace CharacterTypeTable
{
inline constexpr int32_t kRowCount = 206;
/// The rows from here on are empty.
inline constexpr int32_t kFirstEmptyRow = 182;
/// Role bits.
inline constexpr uint32_t kRoleSimilarMask = 0x3;
inline constexpr uint32_t kRoleEraSpecial = 0x4;
inline constexpr uint32_t kRoleFallback = 0x800;
/// The demo's types: the players of the two eras and the people at the kerb.
inline constexpr int32_t kPlayerThen = 29;
inline constexpr int32_t kPlayerNow = 4;
inline constexpr int32_t kSecondThen = 56;
inline constexpr int32_t kSecondNow = 88;
/// The police of the two eras: the officer at the wheel or on foot (role 0x4), the officer beside
/// the driver (role 0x4004).
inline constexpr int32_t kPoliceThen = 57;
inline constexpr int32_t kPolicePassengerThen = 55;
inline constexpr int32_t kPoliceNow = 86;
inline constexpr int32_t kPolicePassengerNow = 87;
inline constexpr uint32_t kRolePoliceOfficer = 0x4;
inline constexpr uint32_t kRolePolicePassenger = 0x4004;
/// The era-special lists: era 0 ("Then") and era 1 ("Now").
inline constexpr int32_t kEraThenList[] = {57, 56, 55, 54, 53, 47};
inline constexpr int32_t kEraNowList[] = {88, 86, 87, 128};

/// The table's rows in their stored order (the roster sorts its copy by id). The empty rows all
/// have id 0.
void FillRows(CharacterTypeRecord (&rows)[kRowCount]);
/// The row of a type id in a fresh, sorted copy of the table; null outside 0-181.
const CharacterTypeRecord* FindBuiltInRow(int32_t id);
} // namespace CharacterTypeTable
