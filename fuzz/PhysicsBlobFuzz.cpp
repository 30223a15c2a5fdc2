// Fuzz target: the physics data blob resolver and every read the engine makes of a resolved blob.
#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Blobs arrive word-aligned inside streamed chunks; the copy is exactly as long as the input, in words.
    std::vector<uint32_t> words((size + 3) / 4);
    if (size != 0)
    {
        std::memcpy(words.data(), data, size);
    }
    PhysicsDataBlob* blob = nullptr;
    if (!PhysicsDataBlob::Resolve(words.data(), size, blob))
    {
        return 0;
    }
    PhysicsDataBlob* again = nullptr;
    if (!PhysicsDataBlob::Resolve(words.data(), size, again) || again != blob)
    {
        __builtin_trap();
    }
    const Matrix44 placement = Matrix44::Identity();
    const int32_t setCount = static_cast<int32_t>(blob->GetShapeSetCount());
    for (int32_t setIndex = -1; setIndex <= setCount; ++setIndex)
    {
        ShapeSet* const set = blob->GetShapeSet(setIndex);
        if (set == nullptr)
        {
            continue;
        }
        Vector4 axis;
        set->GetMainAxis(axis);
        Vector4 boxMin{kBoundsStart, kBoundsStart, kBoundsStart, 0.0f};
        Vector4 boxMax{-kBoundsStart, -kBoundsStart, -kBoundsStart, 0.0f};
        const int32_t shapeCount = static_cast<int32_t>(set->GetCount());
        for (int32_t shapeIndex = -1; shapeIndex <= shapeCount; ++shapeIndex)
        {
            CollisionShape* const shape = set->GetShape(shapeIndex);
            if (shape == nullptr)
            {
                continue;
            }
            ShapeBounds(*shape, placement, boxMin, boxMax);
            // The game switches shapes on and off in place: that must never reach a count or offset.
            shape->SetEnabled(!shape->IsEnabled());
        }
        if (set->GetCount() != static_cast<uint32_t>(shapeCount))
        {
            __builtin_trap();
        }
    }
    return 0;
}
