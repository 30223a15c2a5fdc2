// Fuzz target: reading a static region (description, loose quadtree, items) and, once it is
// accepted, every walk the engine makes over it: box gathering, candidate-cache fills with reuse,
// and the ray walks.
#include "physics/collision/CollisionQuadtreeGather.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/ScratchStack.h"
#include "physics/collision/ScratchStackBlockPool.h"
#include "physics/collision/StaticRegion.h"
#include "physics/collision/StaticRegionSet.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// Instances the fuzzed items may name: the region's seeds use fewer.
constexpr uint32_t kInstanceCount = 64;

// Its answers depend on the index alone, so an input gives the same walk on each run. Both answers
// occur in mixed pairs: index 6 is in ranges and a prop, 2 is only in ranges, 3 is only a prop,
// and 1 is neither.
class FuzzInstances : public StaticInstanceBlock
{
public:
    uint32_t GetInstanceCount() const override { return kInstanceCount; }
    bool IsIndexInRanges(uint32_t index) const override { return index % 2 == 0; }
    bool IsPropIndex(uint32_t index) const override { return index % 3 == 0; }
    // The index is not checked here, so it must be below kInstanceCount: index 63 gives byte 1008,
    // the last 16-byte entry of the array.
    const void* GetEntry(uint32_t index) const override { return m_entries + index * 16; }
    void GetMatrix(uint32_t index, Matrix44& out) const override
    {
        // Sets the instances on a grid eight wide with 2 units between neighbours. Index 13 lands
        // at x = 5 * 2 = 10 and z = 1 * 2 = 2; the division by 8 must stay an integer one to give
        // whole rows.
        out = Matrix44::Identity();
        out.m_rows[3] = {float(index % 8) * 2.0f, 0.0f, float(index / 8) * 2.0f, 1.0f};
    }

private:
    uint8_t m_entries[kInstanceCount * 16] = {};
};

/// A blob of one sphere set (radius 0.5), built in the blob layout and resolved.
struct SphereBlob
{
    // 32 bytes of header, 16 of set entry and 96 for the shape, which is copied to offset 48 and
    // has to fit there.
    alignas(16) uint8_t m_bytes[32 + 16 + 96] = {};
    PhysicsDataBlob* m_blob = nullptr;

    SphereBlob()
    {
        // The 32 and 48 are the offsets at which the entry and the shape are copied below, so they
        // must change together with those copies.
        const uint32_t header[4] = {1, 0, 32, 48};
        std::memcpy(m_bytes, header, sizeof(header));
        std::memcpy(m_bytes + PhysicsDataBlob::kTagOffset, PhysicsDataBlob::kTag, PhysicsDataBlob::kTagSize);
        const uint32_t entry[4] = {1, 16, 0x3F800000u, 0};
        std::memcpy(m_bytes + 32, entry, sizeof(entry));
        CollisionShape shape{};
        shape.m_dimensions = {0.5f, 0.0f, 0.0f, 0.0f};
        shape.m_localMatrix = Matrix44::Identity();
        shape.m_kind = ECollisionShapeKind_Sphere;
        shape.m_surface = 3;
        std::memcpy(m_bytes + 48, &shape, sizeof(shape));
        // Resolving comes last, once the header, tag, entry and shape are all in the buffer.
        PhysicsDataBlob::Resolve(m_bytes, sizeof(m_bytes), m_blob);
    }
};

// Solves the ray against shape 0 grown by the ray's radius, using only the translation of the
// transform; direction must have unit length. With the origin 5 units before the centre and a
// reach of 0.5, b is -5 and c is 24.75, so the hit is at 5 - sqrt(0.25) = 4.5.
float SphereSegment(const ShapeSet& set, const Matrix44& transform, const Vector4& origin, const Vector4& direction,
                    float best, int32_t& outSurface, Vector4& outNormal, int32_t& outShapeIndex, float radius)
{
    const float reach = set.GetShape(0)->GetRadius() + radius;
    const Vector4 offset = origin.Subtract(transform.m_rows[3]);
    const float b = offset.x * direction.x + offset.y * direction.y + offset.z * direction.z;
    const float c = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z - reach * reach;
    // A start inside the sphere hits at 0. The b < 0 test drops spheres behind the origin, and b *
    // b >= c keeps the square root's argument from going negative; a miss hands best back.
    const float distance = c <= 0.0f ? 0.0f : (b < 0.0f && b * b >= c ? -b - std::sqrt(b * b - c) : best);
    // Surface, normal and shape index are written on a miss too, so the returned distance is what
    // tells a hit.
    outSurface = set.GetShape(0)->GetSurface();
    outNormal = {0.0f, 1.0f, 0.0f, 0.0f};
    outShapeIndex = 0;
    return distance;
}

Vector4 Point(float x, float z)
{
    return {x, 0.0f, z, 1.0f};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Regions arrive word-aligned; the copy is exactly as long as the input, in words.
    std::vector<uint32_t> words((size + 3) / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (size != 0)
        std::memcpy(words.data(), data, size);

    static const SphereBlob s_blob;
    static FuzzInstances s_instances;
    static const std::unique_ptr<PhysicsWorld> s_world = [] {
        auto world = std::make_unique<PhysicsWorld>();
        // The zeroing wipes whatever the constructor set, so the group pairs and the pass-through
        // surface have to be filled in after it.
        std::memset(static_cast<void*>(world.get()), 0, sizeof(PhysicsWorld));
        for (auto& row : world->m_groupPairs)
            for (int32_t& value : row)
                value = PhysicsWorld::kGroupPairRespond;
        // Differs from the spheres' surface, 3, so none of them counts as pass-through.
        world->m_passThroughSurface = 17;
        return world;
    }();
    PhysicsDataBlob* slots[ShapeSetId::kBlobSlotCount] = {s_blob.m_blob};
    // 64 / 32 = 2 words give one bit to each instance. A single bit is set, so both states of the
    // flag are present.
    const uint32_t inactive[kInstanceCount / 32] = {0x00000020u, 0u};

    StaticRegion region{};
    const StaticRegionOwner owner{nullptr, s_world.get(), slots};
    if (region.Initialise(owner, DataBounds(words.data(), size), StaticInstanceTable{inactive, &s_instances}) !=
        EQuadtreeCheck_Sound)
    {
        // A refusal must leave the region absent, not half set up.
        if (region.IsPresent())
            __builtin_trap();
        return 0;
    }

    PhysicsBody body{};
    body.m_shapeSet = s_blob.m_blob->GetShapeSet(0);
    body.m_collisionGroup = 1;
    const CollisionQuadtree& tree = region.m_quadtree;
    const float ox = tree.m_originX;
    const float oz = tree.m_originZ;
    const float span = tree.m_rootSize * 4.0f;
    // A box reaching far past the tree, one over part of it, one of huge coordinates, and one of
    // zero area whose minimum equals its maximum.
    const float boxes[][4] = {{ox - span, oz - span, ox + span, oz + span},
                              {ox, oz, ox + tree.m_rootSize * 0.3f, oz + tree.m_rootSize * 0.3f},
                              {-1e30f, -1e30f, 1e30f, 1e30f},
                              {ox + 1.0f, oz + 1.0f, ox + 1.0f, oz + 1.0f}};

    std::vector<PairItem> items(kStaticCandidateCapacity);
    for (const auto& box : boxes)
    {
        // Starts again at 0 for each box, so that each gather has the whole capacity.
        int32_t count = 0;
        GatherStaticCandidates(region, CollisionQuadtree::kRootNode,
                               QuadtreeBoxQuery{&body, box[0], box[1], box[2], box[3], 3}, items.data(), count,
                               kStaticCandidateCapacity);
        // Filling the list exactly is allowed; a count beyond the capacity would mean writes past
        // the end of items.
        if (count < 0 || count > kStaticCandidateCapacity)
            __builtin_trap();
    }

    static const std::unique_ptr<ScratchBlockPool> s_pool = [] {
        auto pool = std::make_unique<ScratchBlockPool>();
        pool->Initialise();
        return pool;
    }();
    // The pool is made current before the cache is built and stays so until the cache has been
    // reset and the blocks counted.
    ScratchBlockPool::SetCurrent(s_pool.get());
    auto cache = std::make_unique<ScratchStack>();
    cache->Construct();
    cache->Reset();
    const StaticRegionSet set{&region, 1, {ox, oz, tree.m_rootSize}, {ox, oz, tree.m_rootSize}, s_world.get()};
    for (const auto& box : boxes)
    {
        // The second pass repeats the same box, so that the fill meets a cache already holding
        // that box's candidates.
        for (int32_t again = 0; again < 2; ++again)
        {
            cache->Fill(set, &body, Point(box[0], box[1]), Point(box[2], box[3]), 3, region.IsSingleCell());
            PairItem item{};
            int32_t index = 0;
            while (cache->GetItem(index, item))
                ++index;
            if (index > ScratchStack::kItemCapacity)
                __builtin_trap();
        }
    }
    cache->Reset();
    // The reset must have returned all blocks. The pool is static and serves later inputs too, so
    // a lost block would stay lost.
    if (s_pool->CountFree() != ScratchBlockPool::kBlockCount)
        __builtin_trap();
    ScratchBlockPool::SetCurrent(nullptr);

    QuadtreeRay rays[3];
    // Each has unit length (0.36 + 0.64 = 1), as SphereSegment needs.
    const Vector4 directions[3] = {{0.6f, 0.0f, 0.8f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {-0.8f, 0.0f, 0.6f, 0.0f}};
    for (int32_t index = 0; index < 3; ++index)
    {
        rays[index].Begin(Point(ox + float(index), oz), directions[index], span, 0xFFFF, 0.1f * float(index),
                          &SphereSegment);
        // Casting works on a copy, so the rays cast together below still start from their fresh
        // state.
        QuadtreeRay alone = rays[index];
        CastRayThroughTree(region, CollisionQuadtree::kRootNode, alone);
    }
    CastRaysThroughTree(region, CollisionQuadtree::kRootNode, rays, 3);
    QuadtreeRay combined;
    // The last walk gathers and casts in one pass, with no body in its box query and the count
    // back at 0.
    combined.Begin(Point(ox, oz), directions[0], span, 0xFFFF, 0.0f, &SphereSegment);
    int32_t count = 0;
    GatherAndCastThroughTree(region, CollisionQuadtree::kRootNode,
                             QuadtreeBoxQuery{nullptr, boxes[0][0], boxes[0][1], boxes[0][2], boxes[0][3], 3},
                             items.data(), count, kStaticCandidateCapacity, combined);
    return 0;
}
