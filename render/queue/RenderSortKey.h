#pragma once

#include <cstdint>

// The 64-bit key every draw-list entry carries. Entries are sorted by it once per frame, so the
// most significant field decides first: the view group keeps each view's work together, the bin
// orders the work of a view, and inside a bin the effect and vertex buffer keep state changes few.
//
//   63    60 59      53 52                       38  37  36        30 29                        0
//  +--------+----------+----------------------------+----+------------+---------------------------+
//  | group  |   bin    |        effect order        | DO |   buffer   |           zero            |
//  | 4 bits |  7 bits  |          15 bits           |  1 |   7 bits   |          30 bits          |
//  +--------+----------+----------------------------+----+------------+---------------------------+
//
//  group   low 4 bits of the submitting view's index (views 1 and 17 share a group)
//  bin     render bin of the material or command, 0-127 (0-93 are executed)
//  effect  the pass record's component mask, the sprite material's sort value, or 15 - group
//  DO      the packet's draw-once flag
//  buffer  low 7 bits of the geometry's vertex-buffer handle
//  zero    always 0 for draws; render commands count up from 0 here to keep their own order

/// The draw order of one draw-list entry; compared as one unsigned number.
using RenderSortKey = uint64_t;

/// One field of the key: its lowest bit and its width.
struct RenderSortKeyField
{
    uint32_t m_shift;
    uint32_t m_width;

    constexpr uint64_t GetMask() const { return ((m_width >= 64 ? 0 : (uint64_t{1} << m_width)) - 1) << m_shift; }
    constexpr uint64_t Place(uint64_t value) const { return (value << m_shift) & GetMask(); }
    constexpr uint32_t Read(uint64_t key) const { return static_cast<uint32_t>((key & GetMask()) >> m_shift); }
};

inline constexpr RenderSortKeyField kSortKeyViewGroup{60, 4};
inline constexpr RenderSortKeyField kSortKeyBin{53, 7};
inline constexpr RenderSortKeyField kSortKeyEffectOrder{38, 15};
inline constexpr RenderSortKeyField kSortKeyDrawOnce{37, 1};
inline constexpr RenderSortKeyField kSortKeyBufferOrder{30, 7};
inline constexpr RenderSortKeyField kSortKeyZero{0, 30};

namespace RenderSortKeyLayout
{
constexpr RenderSortKeyField kFields[] = {kSortKeyViewGroup, kSortKeyBin,          kSortKeyEffectOrder,
                                          kSortKeyDrawOnce,  kSortKeyBufferOrder, kSortKeyZero};

constexpr bool FieldsAreDisjoint()
{
    for (uint32_t i = 0; i < sizeof(kFields) / sizeof(kFields[0]); ++i)
        for (uint32_t j = i + 1; j < sizeof(kFields) / sizeof(kFields[0]); ++j)
            if ((kFields[i].GetMask() & kFields[j].GetMask()) != 0)
                return false;
    return true;
}

constexpr uint64_t FieldUnion()
{
    uint64_t all = 0;
    for (const RenderSortKeyField& field : kFields)
        all |= field.GetMask();
    return all;
}

constexpr uint32_t WidthSum()
{
    uint32_t sum = 0;
    for (const RenderSortKeyField& field : kFields)
        sum += field.m_width;
    return sum;
}
}

static_assert(RenderSortKeyLayout::FieldsAreDisjoint(), "sort key fields overlap");
static_assert(RenderSortKeyLayout::FieldUnion() == ~uint64_t{0}, "sort key fields leave bits unassigned");
static_assert(RenderSortKeyLayout::WidthSum() == 64, "sort key fields do not add up to 64 bits");
static_assert(kSortKeyViewGroup.GetMask() == 0xF000000000000000ull);
static_assert(kSortKeyBin.GetMask() == 0x0FE0000000000000ull);

/// Number of view groups the key tells apart; views with higher indices fold onto these.
inline constexpr uint32_t kSortKeyViewGroups = 1u << kSortKeyViewGroup.m_width;

/// Builds a key. The sub-container value and the sub-id are taken for the callers' sake but do not
/// enter the key: entries that differ only there fall to the packet-id tie-break.
constexpr RenderSortKey SortKey(uint32_t viewGroup, uint32_t bin, uint32_t effectOrder = 0, uint32_t bufferOrder = 0,
                                uint32_t /*subContainer*/ = 0, bool drawOnce = false, uint16_t /*subId*/ = 0)
{
    return kSortKeyViewGroup.Place(viewGroup) | kSortKeyBin.Place(bin) | kSortKeyEffectOrder.Place(effectOrder) |
           kSortKeyDrawOnce.Place(drawOnce ? 1 : 0) | kSortKeyBufferOrder.Place(bufferOrder);
}

/// A key with the bits of every flagged field set. Only the group mask and the group-and-bin mask
/// are built; fields c to f name ranges of an older key layout and overlap the fields above.
constexpr RenderSortKey SortKeyMask(bool group, bool bin, bool c, bool d, bool e, bool f)
{
    constexpr RenderSortKeyField kOldC{35, 7};
    constexpr RenderSortKeyField kOldD{14, 12};
    constexpr RenderSortKeyField kOldE{4, 10};
    constexpr RenderSortKeyField kOldF{0, 4};
    return (group ? kSortKeyViewGroup.GetMask() : 0) | (bin ? kSortKeyBin.GetMask() : 0) |
           (c ? kOldC.GetMask() : 0) | (d ? kOldD.GetMask() : 0) | (e ? kOldE.GetMask() : 0) |
           (f ? kOldF.GetMask() : 0);
}

/// The top 4 bits: which view group.
inline constexpr RenderSortKey kSortKeyGroupMask = SortKeyMask(true, false, false, false, false, false);
/// The top 11 bits: view group and bin, the primary order of the sort.
inline constexpr RenderSortKey kSortKeyGroupAndBinMask = SortKeyMask(true, true, false, false, false, false);
static_assert(kSortKeyGroupAndBinMask == (kSortKeyViewGroup.GetMask() | kSortKeyBin.GetMask()));

constexpr uint32_t GetSortKeyViewGroup(RenderSortKey key) { return kSortKeyViewGroup.Read(key); }
constexpr uint32_t GetSortKeyBin(RenderSortKey key) { return kSortKeyBin.Read(key); }
/// View group and bin as one 11-bit number.
constexpr uint32_t GetSortKeyGroupAndBin(RenderSortKey key) { return static_cast<uint32_t>(key >> kSortKeyBin.m_shift); }
