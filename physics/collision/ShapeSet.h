#pragma once

#include "physics/collision/CollisionShape.h"

#include <cstdint>

/// A body's collision shapes: a 16-byte entry (the layout of a physics data blob's shape-set table)
/// whose shapes lie at a self-relative offset from the entry, so that loaded data is used in place
/// without writing pointers into it. The first shape of a set of several encloses the others (coarse
/// tests, awake box); the second to the last are the detail shapes.
struct ShapeSet
{
    /// Flag bit 0: clears bit 7 of the flags of bodies that use the set.
    static constexpr uint32_t kFlagClearsBodyBit7 = 0x1;
    /// Flag bit 1: clears bit 1 of the flags of bodies that use the set.
    static constexpr uint32_t kFlagClearsBodyBit1 = 0x2;

    uint32_t m_count;
    /// Byte offset from this entry to its first shape.
    int32_t m_shapeOffset;
    /// Radius of a sphere about the body origin that holds every shape.
    float m_boundRadius;
    uint32_t m_flags;

    /// Makes the entry describe `count` consecutive shapes at `shapes`; false (entry unchanged) when
    /// the shapes lie too far from the entry for a 32-bit offset. Used by code that builds shape
    /// data itself, such as the world's query cylinder.
    [[nodiscard]] bool Initialise(uint32_t count, CollisionShape* shapes, float boundRadius, uint32_t flags);

    uint32_t GetCount() const { return m_count; }
    float GetBoundRadius() const { return m_boundRadius; }
    uint32_t GetFlags() const { return m_flags; }

    /// The index-th shape, or null when the index is not below the count.
    CollisionShape* GetShape(int32_t index);
    const CollisionShape* GetShape(int32_t index) const;

    /// The set's long axis, from its first shape only: a Box gives the local-matrix row of its largest
    /// half extent, a Cylinder longer than it is wide its row 0; false for anything else (no write).
    bool GetMainAxis(Vector4& out) const;
};

static_assert(sizeof(ShapeSet) == 16, "a shape-set entry is 16 bytes");
