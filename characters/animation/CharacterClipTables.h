#pragma once

#include "characters/animation/CharacterClipSource.h"
#include "characters/animation/NameKey.h"

#include <cstdint>
#include <string_view>
#include <vector>

/// The character clip tables: per era, 175 groups × 3 variants and 14 sets × 3 variants × 7
/// indices, each cell a list of (clip key, animation number) pairs in source order. Built once from
/// clip source rows; the look-ups answer a clip key, 0 for none.
class CharacterClipTables
{
public:
    static constexpr int kGroups = 175;
    static constexpr int kSets = 14;
    static constexpr int kVariants = 3;
    static constexpr int kIndices = 7;
    static constexpr int kNoClipSet = 14;

    struct Pair
    {
        NameKey m_key = 0;
        int32_t m_animation = 0;
    };

    /// Rows outside the tables' ranges are left out.
    CharacterClipTables(const CharacterClipRow* rows, uint32_t count);

    /// The game's tables, built at first use.
    static const CharacterClipTables& Game();

    /// One cell: set 14 gives 0; sets 1-13 (and set 0 with a group of 175 or more) read the set
    /// table, any other set the group table; a negative group finds nothing.
    NameKey LookUpCharacterClip(int era, int group, int set, int variant, int index, int animation) const;
    /// The fall-back order inside one group.
    NameKey FindCharacterClipInGroup(int era, int group, int set, int variant, int index, int animation) const;
    /// The own group, the base group, group 8, then group 8's generic clip (animation 1 with the
    /// flag, else 0). In era 1 a base group of 19 becomes 113.
    NameKey FindCharacterClip(int era, int baseGroup, int ownGroup, int set, int variant, int index, int animation,
                              bool flag) const;
    /// One look-up of the group (19 → 113 in era 1) with set 0, variant 0, index 0.
    NameKey FindCharacterClipExact(int era, int group, int animation) const;

    /// Every pair of the era (0 or 1), cell after cell.
    const std::vector<Pair>& Pairs(int era) const { return m_pairs[era]; }

private:
    struct Cell
    {
        uint32_t m_first = 0;
        uint32_t m_count = 0;
    };
    const Cell* FindCell(int era, int group, int set, int variant, int index) const;

    std::vector<Pair> m_pairs[CharacterClipSource::kEras];
    std::vector<Cell> m_groupCells[CharacterClipSource::kEras];
    std::vector<Cell> m_setCells[CharacterClipSource::kEras];
};

/// The era of an animations package name: 1 when it holds "now" (case-sensitive), else 0.
int ClipEraOfAnimationsName(std::string_view name);
/// The era of the current level record's animations name.
int CurrentClipEra();

/// The game tables' look-ups in the current level's era.
NameKey LookUpCharacterClip(int era, int group, int set, int variant, int index, int animation);
NameKey FindCharacterClipInGroup(int era, int group, int set, int variant, int index, int animation);
NameKey FindCharacterClip(int baseGroup, int ownGroup, int set, int variant, int index, int animation, bool flag);
NameKey FindCharacterClipExact(int group, int animation);
