#pragma once

#include "core/memory/OffsetPointer.h"
#include "world/static/PackedPlacement.h"
#include "world/static/StaticDataCheck.h"

#include <cstdint>

/// A checked view of an instance block ("GEBI" data), read in place:
///   0 u32 offset of the placements (16 bytes each); 4 u32 set id; 8 u16 number of placements;
///   12, 14, 16, 18, 20 u16 the bounds A, B, C, D, E (0 <= A <= B <= C <= D <= E <= count).
/// The bounds cut the placements into ranges: [0, A) and [D, E) are always drawn batched; [B, D)
/// may become props; [A, B), [C, D) and [E, count) may carry an animation.
class InstanceBlock
{
public:
    static constexpr uint32_t kHeaderBytes = 22;
    /// Placements a set's activation bits cover.
    static constexpr uint32_t kMaxPlacements = 4128;
    static constexpr uint32_t kBoundCount = 5;
    enum EBound : uint32_t
    {
        EBound_A = 0,
        EBound_B,
        EBound_C,
        EBound_D,
        EBound_E,
    };

    /// Takes the block when every check passes; otherwise the view is left empty.
    EStaticDataCheck Attach(const DataBounds& data);
    void Clear() { *this = InstanceBlock(); }

    bool IsAttached() const { return m_attached; }
    const DataBounds& GetData() const { return m_data; }
    uint32_t GetSetId() const { return m_setId; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetBound(EBound bound) const { return m_bounds[bound]; }
    const PackedPlacement& GetPlacement(uint32_t index) const { return m_placements[index]; }
    /// The first placement's first byte (16-byte entries).
    const uint8_t* GetEntries() const { return reinterpret_cast<const uint8_t*>(m_placements); }

    /// [0, A) or [D, E): the always-batched ranges.
    bool IsIndexInRanges(uint32_t index) const;
    /// [B, D).
    bool IsPropIndex(uint32_t index) const;
    /// [A, B), [C, D) or [E, count).
    bool IsAnimationIndex(uint32_t index) const;
    /// Whether the address lies inside the placements, with the placement's index.
    bool Contains(const void* address, uint32_t& index) const;

private:
    DataBounds m_data;
    const PackedPlacement* m_placements = nullptr;
    uint32_t m_setId = 0;
    uint32_t m_count = 0;
    uint32_t m_bounds[kBoundCount] = {};
    bool m_attached = false;
};
