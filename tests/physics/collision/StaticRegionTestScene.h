#pragma once

// A static region for tests: instances at known places, a blob of sphere shape sets, a world record
// for the group-pair table and the pass-through surface, and a region written by the content
// builder and attached through StaticRegion::Initialise.

#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/StaticRegion.h"

#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/StaticRegionWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

/// Shape sets of the test blob (blob slot 0, so these are also the items' shape-set ids).
enum ETestShapeSet : uint16_t
{
    ETestShapeSet_Solid = 0,
    /// A sphere whose surface is the world's pass-through surface.
    ETestShapeSet_PassThrough = 1,
    /// Flag bit 0 set: static-item flags 383 (no bit 7).
    ETestShapeSet_NoBit7 = 2,
    /// Names an entry the blob does not have.
    ETestShapeSet_Missing = 40,
};

inline constexpr uint8_t kTestSolidSurface = 4;
inline constexpr int32_t kTestPassThroughSurface = 17;
inline constexpr float kTestSphereRadius = 0.5f;

/// Instances placed by position; ranged and prop flags per instance.
class TestInstanceBlock : public StaticInstanceBlock
{
public:
    struct Instance
    {
        float m_x;
        float m_y;
        float m_z;
        bool m_ranged;
        bool m_prop;
    };

    uint32_t Add(const Instance& instance)
    {
        m_instances.push_back(instance);
        m_entries.resize(m_instances.size() * kEntryBytes);
        return uint32_t(m_instances.size() - 1);
    }
    const Instance& Get(uint32_t index) const { return m_instances[index]; }

    uint32_t GetInstanceCount() const override { return uint32_t(m_instances.size()); }
    bool IsIndexInRanges(uint32_t index) const override { return m_instances[index].m_ranged; }
    bool IsPropIndex(uint32_t index) const override { return m_instances[index].m_prop; }
    const void* GetEntry(uint32_t index) const override { return m_entries.data() + index * kEntryBytes; }
    void GetMatrix(uint32_t index, Matrix44& out) const override
    {
        out = Matrix44::Identity();
        out.m_rows[3] = {m_instances[index].m_x, m_instances[index].m_y, m_instances[index].m_z, 1.0f};
    }

private:
    static constexpr size_t kEntryBytes = 16;
    std::vector<Instance> m_instances;
    std::vector<uint8_t> m_entries;
};

/// Nearest entry of a ray into the sphere shape of a set placed by `transform` (no hit: `best`).
/// A segment starting inside answers 0. Counts its calls.
inline int g_sphereTestCalls = 0;
inline float TestSphereSegment(const ShapeSet& set, const Matrix44& transform, const Vector4& origin,
                               const Vector4& direction, float best, int32_t& outSurface, Vector4& outNormal,
                               int32_t& outShapeIndex, float radius)
{
    ++g_sphereTestCalls;
    const CollisionShape& shape = *set.GetShape(0);
    const Vector4 centre = transform.m_rows[3];
    const float reach = shape.GetRadius() + radius;
    const Vector4 offset = origin.Subtract(centre);
    const float b = offset.x * direction.x + offset.y * direction.y + offset.z * direction.z;
    const float c = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z - reach * reach;
    float distance = best;
    if (c <= 0.0f)
    {
        distance = 0.0f;
    }
    else if (b < 0.0f && b * b - c >= 0.0f)
    {
        distance = -b - std::sqrt(b * b - c);
    }
    if (distance >= best)
        return best;
    outSurface = shape.GetSurface();
    outShapeIndex = 0;
    const Vector4 hit = origin.Add3(direction.Scale3(distance)).Subtract(centre);
    outNormal = hit.Scale3(1.0f / reach);
    return distance;
}

/// A region, its instances and everything its walks read.
class StaticRegionTestScene
{
public:
    StaticRegionTestScene() : m_world(std::make_unique<PhysicsWorld>())
    {
        std::memset(static_cast<void*>(m_world.get()), 0, sizeof(PhysicsWorld));
        for (auto& row : m_world->m_groupPairs)
        {
            for (int32_t& value : row)
                value = PhysicsWorld::kGroupPairRespond;
        }
        m_world->m_passThroughSurface = kTestPassThroughSurface;
        BuildBlob();
        std::memset(static_cast<void*>(&m_body), 0, sizeof(m_body));
        m_body.m_shapeSet = m_blob->GetShapeSet(ETestShapeSet_Solid);
        m_body.m_collisionGroup = 1;
    }

    /// Attaches the region written from `writer` over the scene's instances; the check's answer.
    EQuadtreeCheck Attach(const StaticRegionWriter& writer) { return AttachBytes(writer.Write()); }

    EQuadtreeCheck AttachBytes(const std::vector<uint8_t>& bytes)
    {
        m_regionWords.assign((bytes.size() + 3) / 4, 0u);
        if (!bytes.empty())
            std::memcpy(m_regionWords.data(), bytes.data(), bytes.size());
        m_inactive.assign((m_block.GetInstanceCount() + 31) / 32 + 1, 0u);
        const StaticRegionOwner owner{nullptr, m_world.get(), m_blobSlots};
        return m_region.Initialise(owner, DataBounds(m_regionWords.data(), bytes.size()),
                                   StaticInstanceTable{m_inactive.data(), &m_block});
    }

    void SetInactive(uint32_t instance, bool inactive)
    {
        const uint32_t bit = 1u << (instance % 32);
        m_inactive[instance / 32] = inactive ? (m_inactive[instance / 32] | bit) : (m_inactive[instance / 32] & ~bit);
    }

    PhysicsWorld& World() { return *m_world; }
    TestInstanceBlock& Block() { return m_block; }
    StaticRegion& Region() { return m_region; }
    PhysicsBody& Body() { return m_body; }

private:
    void BuildBlob()
    {
        PhysicsBlobWriter writer;
        const Matrix44 centre = Matrix44::Identity();
        PhysicsBlobShapeSet solid;
        solid.m_shapes.push_back(PhysicsBlobShape::Sphere(kTestSphereRadius, centre, kTestSolidSurface));
        PhysicsBlobShapeSet passThrough;
        passThrough.m_shapes.push_back(
            PhysicsBlobShape::Sphere(kTestSphereRadius, centre, uint8_t(kTestPassThroughSurface)));
        PhysicsBlobShapeSet noBit7 = solid;
        noBit7.m_flags = ShapeSet::kFlagClearsBodyBit7;
        writer.AddShapeSet(solid);
        writer.AddShapeSet(passThrough);
        writer.AddShapeSet(noBit7);
        const std::vector<uint8_t> bytes = writer.Write();
        m_blobWords.assign((bytes.size() + 3) / 4, 0u);
        std::memcpy(m_blobWords.data(), bytes.data(), bytes.size());
        PhysicsDataBlob::Resolve(m_blobWords.data(), bytes.size(), m_blob);
        m_blobSlots[0] = m_blob;
    }

    std::unique_ptr<PhysicsWorld> m_world;
    std::vector<uint32_t> m_blobWords;
    PhysicsDataBlob* m_blob = nullptr;
    PhysicsDataBlob* m_blobSlots[ShapeSetId::kBlobSlotCount] = {};
    TestInstanceBlock m_block;
    std::vector<uint32_t> m_inactive;
    std::vector<uint32_t> m_regionWords;
    StaticRegion m_region{};
    PhysicsBody m_body;
};
