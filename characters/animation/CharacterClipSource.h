#pragma once

#include <cstdint>

/// One row of the character clip source: the animation numbers first-last of one cell of the
/// clip tables (a group's variant, or a set's variant and index), each naming one clip. The clip's
/// name is the era's prefix ("Then" or "Now") followed by the stem. The program builds its clip
/// tables from these rows and the content builder writes a clip for every name they give, so the
/// two always agree.
struct CharacterClipRow
{
    int8_t m_era; ///< 0 Then, 1 Now, kBothEras
    bool m_set;   ///< the number below is a set (1-13), else a group (0-174)
    int16_t m_number;
    int8_t m_variant; ///< 0-2
    int8_t m_index;   ///< 0-6 for sets; 0 for groups
    int16_t m_first;  ///< animation numbers 0-235
    int16_t m_last;
    const char* m_stem;
};

namespace CharacterClipSource
{
inline constexpr int8_t kBothEras = 2;
/// The clip sets of an animation package (their asset ids): the on-foot clips, kept resident, and
/// the weapon and seat clips.
inline constexpr uint16_t kOnFootClipSet = 1;
inline constexpr uint16_t kWeaponsAndSeatsClipSet = 2;
inline constexpr int kEras = 2;

/// The era's clip name prefix.
const char* EraPrefix(int era);
/// The game's rows.
const CharacterClipRow* Rows();
uint32_t RowCount();
} // namespace CharacterClipSource
