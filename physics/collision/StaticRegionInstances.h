#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

/// The static world's block of static instances behind one static region, as the physics engine
/// sees it: the quadtree items of the region name instances of this block by index. The static
/// world implements it over its own instance records.
class StaticInstanceBlock
{
public:
    virtual ~StaticInstanceBlock() = default;

    /// Number of instances; quadtree items must name an index below it.
    virtual uint32_t GetInstanceCount() const = 0;
    /// True for a ranged instance (below the block's first bound or within its second range): its
    /// static-item body takes collision group 0, an unranged one group 6.
    virtual bool IsIndexInRanges(uint32_t index) const = 0;
    /// True when the instance lies in the block's prop range.
    virtual bool IsPropIndex(uint32_t index) const = 0;
    /// The instance's 16-byte entry (it starts with the packed placement).
    virtual const void* GetEntry(uint32_t index) const = 0;
    /// The instance's world matrix (rows 0-2 axes, row 3 position).
    virtual void GetMatrix(uint32_t index, Matrix44& out) const = 0;
};

/// A region's instances: the bit set of instances that are no longer static (one bit per instance,
/// kept by the static world, which sets a bit when an instance turns into a prop) and the block.
struct StaticInstanceTable
{
    /// Bit i of word i / 32 set: instance i is inactive. Null: no instance is inactive.
    const uint32_t* m_inactiveBits;
    const StaticInstanceBlock* m_block;

    bool IsInactive(uint32_t index) const
    {
        return m_inactiveBits != nullptr && (m_inactiveBits[index / 32] >> (index % 32) & 1u) != 0;
    }
};
