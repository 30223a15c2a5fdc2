/*
 * Expands the clip rows into per-era tables and searches them for the clip key of a character's
 * animation number. Each cell, a group's variant or a set's variant and index, is a start and
 * count into that era's single pair list. FindCell picks the cell, LookUpCharacterClip scans it,
 * FindCharacterClipInGroup retries with looser seat and variant values, and FindCharacterClip
 * repeats that over the groups. Key 0 means not found at each step. The free functions at the end
 * share one table; those without an era argument take it from the current level.
 */
#include "characters/animation/CharacterClipTables.h"

#include "world/levels/LevelData.h"

#include <string>

namespace
{
constexpr int kBaseGroupThen = 19;
constexpr int kBaseGroupNow = 113;
constexpr int kGenericGroup = 8;
constexpr int kDefaultSet = 10;

bool InRange(int value, int count)
{
    return value >= 0 && value < count;
}
} // namespace

CharacterClipTables::CharacterClipTables(const CharacterClipRow* rows, uint32_t count)
{
    // The pairs of each cell lie together in source order: gather them cell by cell.
    for (int era = 0; era < CharacterClipSource::kEras; ++era)
    {
        m_groupCells[era].assign(kGroups * kVariants, Cell{});
        m_setCells[era].assign(kSets * kVariants * kIndices, Cell{});
        for (int pass = 0; pass < 2; ++pass)
        {
            const bool sets = pass == 1;
            std::vector<Cell>& cells = sets ? m_setCells[era] : m_groupCells[era];
            // Going cell by cell costs a pass over all rows per cell, but leaves each cell's pairs
            // contiguous, which the first-and-count form needs.
            for (uint32_t c = 0; c < cells.size(); ++c)
            {
                cells[c].m_first = uint32_t(m_pairs[era].size());
                for (uint32_t r = 0; r < count; ++r)
                {
                    const CharacterClipRow& row = rows[r];
                    if (row.m_set != sets || (row.m_era != era && row.m_era != CharacterClipSource::kBothEras))
                        continue;
                    // Rows out of range are dropped without notice. With three variants, variant 3
                    // of group 8 would otherwise compute cell 8 * 3 + 3 = 27, which is group 9's
                    // variant 0.
                    if (!InRange(row.m_variant, kVariants) || (sets && !InRange(row.m_index, kIndices)))
                        continue;
                    if (!InRange(row.m_number, sets ? kSets : kGroups))
                        continue;
                    // FindCell must use the same formula; with three variants and seven indices,
                    // set 10, variant 1, index 4 gives (10 * 3 + 1) * 7 + 4 = 221.
                    const uint32_t cell =
                        sets ? uint32_t((row.m_number * kVariants + row.m_variant) * kIndices + row.m_index)
                             : uint32_t(row.m_number * kVariants + row.m_variant);
                    if (cell != c)
                        continue;
                    const NameKey key = ComputeNameKey(std::string(CharacterClipSource::EraPrefix(era)) + row.m_stem);
                    for (int animation = row.m_first; animation <= row.m_last; ++animation)
                        m_pairs[era].push_back(Pair{key, animation});
                }
                cells[c].m_count = uint32_t(m_pairs[era].size()) - cells[c].m_first;
            }
        }
    }
}

const CharacterClipTables& CharacterClipTables::Game()
{
    // Built on the first call, then shared unchanged.
    static const CharacterClipTables tables(CharacterClipSource::Rows(), CharacterClipSource::RowCount());
    return tables;
}

const CharacterClipTables::Cell* CharacterClipTables::FindCell(int era, int group, int set, int variant,
                                                               int index) const
{
    if (!InRange(era, CharacterClipSource::kEras) || !InRange(variant, kVariants))
        return nullptr;
    // Sets 1 to 13 ignore the group, so even a negative group finds seat clips.
    if (set >= 1 && set <= 13)
    {
        if (!InRange(index, kIndices))
            return nullptr;
        return &m_setCells[era][uint32_t((set * kVariants + variant) * kIndices + index)];
    }
    if (group < 0)
        return nullptr;
    if (group >= kGroups)
    {
        // A group past the table with set 0 reads the set table's set 0.
        if (set != 0 || !InRange(index, kIndices))
            return nullptr;
        return &m_setCells[era][uint32_t(variant * kIndices + index)];
    }
    return &m_groupCells[era][uint32_t(group * kVariants + variant)];
}

NameKey CharacterClipTables::LookUpCharacterClip(int era, int group, int set, int variant, int index,
                                                 int animation) const
{
    if (set == kNoClipSet)
        return 0;
    const Cell* const cell = FindCell(era, group, set, variant, index);
    if (cell == nullptr)
        return 0;
    // The first matching pair wins when rows of a cell overlap.
    for (uint32_t i = 0; i < cell->m_count; ++i)
    {
        const Pair& pair = m_pairs[era][cell->m_first + i];
        if (pair.m_animation == animation)
            return pair.m_key;
    }
    return 0;
}

NameKey CharacterClipTables::FindCharacterClipInGroup(int era, int group, int set, int variant, int index,
                                                      int animation) const
{
    struct Step
    {
        int m_set;
        int m_variant;
        int m_index;
    };
    const int v = variant;
    const int i = index;
    if (set != 0)
    {
        // Seat position is given up before the variant, and the asked set before the default one.
        // Set 6, variant 0, index 1, number 2 has no motorbike row and ends at set 10's
        // GenericVehicleSeatPose.
        const Step withVariant[] = {
            {set, v, i},         {set, v, 0},         {set, 0, i},         {set, 0, 0}, {kDefaultSet, v, i},
            {kDefaultSet, v, 0}, {kDefaultSet, 0, i}, {kDefaultSet, 0, 0}, {0, v, 0},   {0, 0, 0}};
        const Step plain[] = {{set, 0, i}, {set, 0, 0}, {kDefaultSet, 0, i}, {kDefaultSet, 0, 0}, {0, 0, 0}};
        const Step* const steps = variant > 0 ? withVariant : plain;
        const int count = variant > 0 ? 10 : 5;
        for (int s = 0; s < count; ++s)
            if (const NameKey key =
                    LookUpCharacterClip(era, group, steps[s].m_set, steps[s].m_variant, steps[s].m_index, animation))
                return key;
        return 0;
    }
    if (variant > 0)
        if (const NameKey key = LookUpCharacterClip(era, group, 0, variant, 0, animation))
            return key;
    return LookUpCharacterClip(era, group, 0, 0, 0, animation);
}

NameKey CharacterClipTables::FindCharacterClip(int era, int baseGroup, int ownGroup, int set, int variant, int index,
                                               int animation, bool flag) const
{
    // Only the base group is switched; an own group of 19 stays 19.
    if (era == 1 && baseGroup == kBaseGroupThen)
        baseGroup = kBaseGroupNow;
    // A group's unarmed clip beats group 8's armed one: in era 0, on foot with variant 1, number 2
    // in group 19 gives StreetCharacterBreathing, not GenericCharacterStandArmed.
    for (const int group : {ownGroup, baseGroup, kGenericGroup})
        if (const NameKey key = FindCharacterClipInGroup(era, group, set, variant, index, animation))
            return key;
    // Last resort when no group answers: the generic group's number 1 if the flag is set, else its
    // number 0.
    return LookUpCharacterClip(era, kGenericGroup, 0, 0, 0, flag ? 1 : 0);
}

NameKey CharacterClipTables::FindCharacterClipExact(int era, int group, int animation) const
{
    if (era == 1 && group == kBaseGroupThen)
        group = kBaseGroupNow;
    // No fallback here: a number absent from the group's variant 0 gives 0.
    return LookUpCharacterClip(era, group, 0, 0, 0, animation);
}

int ClipEraOfAnimationsName(std::string_view name)
{
    // The match is case-sensitive and may lie anywhere in the name.
    return name.find("now") != std::string_view::npos ? 1 : 0;
}

int CurrentClipEra()
{
    // Read on each call, so the era follows the level; a null name must not reach the string_view
    // and counts as era 0.
    const char* const name = LevelData::Get().GetLevelAnimationsName();
    return ClipEraOfAnimationsName(name != nullptr ? name : "");
}

NameKey LookUpCharacterClip(int era, int group, int set, int variant, int index, int animation)
{
    return CharacterClipTables::Game().LookUpCharacterClip(era, group, set, variant, index, animation);
}

NameKey FindCharacterClipInGroup(int era, int group, int set, int variant, int index, int animation)
{
    return CharacterClipTables::Game().FindCharacterClipInGroup(era, group, set, variant, index, animation);
}

NameKey FindCharacterClip(int baseGroup, int ownGroup, int set, int variant, int index, int animation, bool flag)
{
    return CharacterClipTables::Game().FindCharacterClip(CurrentClipEra(), baseGroup, ownGroup, set, variant, index,
                                                         animation, flag);
}

NameKey FindCharacterClipExact(int group, int animation)
{
    return CharacterClipTables::Game().FindCharacterClipExact(CurrentClipEra(), group, animation);
}
