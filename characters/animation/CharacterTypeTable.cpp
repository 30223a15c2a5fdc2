#include "characters/animation/CharacterTypeTable.h"

#include <algorithm>
#include <iterator>

namespace
{
/// The one telling row of a type: id, sizes, class, variants, colours, groups, role mask.
CharacterTypeRecord Row(int32_t id, uint8_t smallest, uint8_t largest, uint8_t modelClass, uint8_t variants, uint8_t u0,
                        uint8_t l0, uint8_t u1, uint8_t l1, int32_t own, int32_t base, uint32_t role)
{
    CharacterTypeRecord row;
    row.m_id = id;
    row.m_smallestSize = smallest;
    row.m_largestSize = largest;
    row.m_modelClass = modelClass;
    row.m_variantCount = variants;
    row.m_colours[0][0] = u0;
    row.m_colours[0][1] = l0;
    row.m_colours[1][0] = u1;
    row.m_colours[1][1] = l1;
    row.m_ownClipGroup = own;
    row.m_baseClipGroup = base;
    row.m_roleMask = role;
    return row;
}

/// The shared clip group of everyone without clips of their own.
constexpr int32_t kGenericGroup = 8;

bool IsEraSpecial(int32_t id)
{
    using namespace CharacterTypeTable;
    return std::find(std::begin(kEraThenList), std::end(kEraThenList), id) != std::end(kEraThenList) ||
           std::find(std::begin(kEraNowList), std::end(kEraNowList), id) != std::end(kEraNowList);
}

/// A plain row: ordinary sizes, the generic groups, colours spread over the codes by id.
CharacterTypeRecord PlainRow(int32_t id)
{
    const auto code = [id](int32_t k) { return uint8_t((id * k + k) % 16); };
    const uint32_t role = IsEraSpecial(id) ? CharacterTypeTable::kRoleEraSpecial : 0u;
    return Row(id, 96, 104, uint8_t(id % 2), uint8_t(1 + id % 2), code(3), code(5), code(7), code(11), kGenericGroup,
               kGenericGroup, role);
}
} // namespace

namespace CharacterTypeTable
{
void FillRows(CharacterTypeRecord (&rows)[kRowCount])
{
    // Stored in an order of their own: the filled rows from the highest id down, the empty rows
    // (id 0, groups -1) last.
    int32_t at = 0;
    for (int32_t id = kFirstEmptyRow - 1; id >= 0; --id)
    {
        CharacterTypeRecord row = PlainRow(id);
        switch (id)
        {
        case 24:
            row = Row(24, 96, 104, 0, 2, 2, 2, 1, 2, 40, 8, 0x0EF9);
            break;
        case 63:
            row = Row(63, 96, 104, 1, 2, 1, 8, 1, 8, 40, 7, 0x1EF9);
            break;
        case 82:
            row = Row(82, 100, 105, 0, 1, 3, 3, 3, 3, 132, 13, 0x1001);
            break;
        // The players of the two eras and the people the demo puts at the kerb.
        case kPlayerNow:
            row = Row(id, 100, 100, 0, 1, 1, 8, 1, 8, kGenericGroup, kGenericGroup, 0x801);
            break;
        case kPlayerThen:
            row = Row(id, 100, 100, 0, 1, 6, 8, 6, 8, kGenericGroup, kGenericGroup, 0x801);
            break;
        // The demo's passers-by carry both similarity bits, the role the city's plain pedestrian
        // spawn points ask for; the players carry only bit 0, so such a point never takes them.
        case kSecondNow:
            row = Row(id, 98, 102, 0, 1, 12, 4, 12, 4, kGenericGroup, kGenericGroup, 0x807);
            break;
        case kSecondThen:
            row = Row(id, 98, 102, 0, 1, 10, 5, 10, 5, kGenericGroup, kGenericGroup, 0x807);
            break;
        // The police: dark uniforms, blue now, grey then.
        case kPoliceNow:
        case kPolicePassengerNow:
            row = Row(id, 98, 104, 0, 1, 1, 0, 1, 0, kGenericGroup, kGenericGroup,
                      id == kPoliceNow ? kRolePoliceOfficer : kRolePolicePassenger);
            break;
        case kPoliceThen:
        case kPolicePassengerThen:
            row = Row(id, 98, 104, 0, 1, 8, 1, 8, 1, kGenericGroup, kGenericGroup,
                      id == kPoliceThen ? kRolePoliceOfficer : kRolePolicePassenger);
            break;
        default:
            break;
        }
        rows[at++] = row;
    }
    for (; at < kRowCount; ++at)
        rows[at] = Row(0, 100, 100, 0, 1, 0, 0, 0, 0, -1, -1, 0);
}

const CharacterTypeRecord* FindBuiltInRow(int32_t id)
{
    static const auto s_sorted = [] {
        struct Sorted
        {
            CharacterTypeRecord m_rows[kRowCount];
        } sorted;
        FillRows(sorted.m_rows);
        std::stable_sort(std::begin(sorted.m_rows), std::begin(sorted.m_rows) + kFirstEmptyRow,
                         [](const CharacterTypeRecord& a, const CharacterTypeRecord& b) { return a.m_id < b.m_id; });
        return sorted;
    }();
    if (id < 0 || id >= kFirstEmptyRow)
        return nullptr;
    return &s_sorted.m_rows[id];
}
} // namespace CharacterTypeTable
