#pragma once

#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/ShapeSet.h"

#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/physics/collision/StaticRegionTestScene.h"

#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/StaticRegionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <vector>

/// A world whose bodies carry one box shape each, so that their boxes are the shape's box around the
/// body's position and they take part in pairs.
class BroadphaseScene
{
public:
    explicit BroadphaseScene(int32_t bodies = 16, float halfExtent = 0.5f)
        : m_world(MakeCapacities(bodies))
    {
        std::memset(static_cast<void*>(&m_box), 0, sizeof(m_box));
        m_box.m_dimensions = {halfExtent, halfExtent, halfExtent, 0.0f};
        m_box.m_localMatrix = Matrix44::Identity();
        m_box.m_kind = ECollisionShapeKind_Box;
        EXPECT_TRUE(m_boxSet.Initialise(1, &m_box, halfExtent * 2.0f, 0));
    }

    PhysicsWorld& World() const { return *m_world.Get(); }
    Broadphase& Phase() const { return *m_world->m_broadphase; }
    PairMatrix& Pairs() const { return Phase().m_bodies.m_pairs; }
    ShapeSet* BoxSet() { return &m_boxSet; }

    /// An awake body with the box shape (or none) at (x, y, z).
    PhysicsBody* Add(float x, float y, float z, bool withShape = true)
    {
        PhysicsBody* body = nullptr;
        EXPECT_EQ(World().AddBody(withShape ? &m_boxSet : nullptr, {x, y, z, 0.0f}, Quaternion::Identity(), body), 2);
        return body;
    }

    static int32_t Index(const PhysicsBody* body) { return body->m_broadphaseEntry->m_index; }

    uint16_t Word(const PhysicsBody* a, const PhysicsBody* b) const { return Pairs().GetWord(Index(a), Index(b)); }
    bool HasNode(const PhysicsBody* a, const PhysicsBody* b) const
    {
        return (Word(a, b) & PairMatrix::kNodeMask) != PairMatrix::kNoNode;
    }

private:
    static PhysicsWorldCapacities MakeCapacities(int32_t bodies)
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = bodies;
        return capacities;
    }

    ScopedPhysicsWorld m_world;
    CollisionShape m_box;
    ShapeSet m_boxSet;
};

/// Shape sets of the broadphase scene's blob.
enum EBroadphaseTestSet : uint16_t
{
    /// One sphere of radius 0.5.
    EBroadphaseTestSet_Sphere = 0,
    /// Flag bits 0 and 1 set.
    EBroadphaseTestSet_Flagged = 1,
    /// An enclosing box of half extent 2 and two detail spheres of radius 0.5 at x -1 and +1.
    EBroadphaseTestSet_Detailed = 2,
    EBroadphaseTestSet_Count = 3,
};

/// A blob of the EBroadphaseTestSet sets in 4-aligned storage, resolved.
class BroadphaseTestBlob
{
public:
    BroadphaseTestBlob()
    {
        PhysicsBlobWriter writer;
        const Matrix44 centre = Matrix44::Identity();
        PhysicsBlobShapeSet sphere;
        sphere.m_shapes.push_back(PhysicsBlobShape::Sphere(0.5f, centre, 4));
        PhysicsBlobShapeSet flagged = sphere;
        flagged.m_flags = ShapeSet::kFlagClearsBodyBit7 | ShapeSet::kFlagClearsBodyBit1;
        PhysicsBlobShapeSet detailed;
        detailed.m_shapes.push_back(PhysicsBlobShape::Box({2.0f, 2.0f, 2.0f, 0.0f}, centre, 4));
        for (const float x : {-1.0f, 1.0f})
        {
            Matrix44 at = centre;
            at.m_rows[3] = {x, 0.0f, 0.0f, 1.0f};
            detailed.m_shapes.push_back(PhysicsBlobShape::Sphere(0.5f, at, 4));
        }
        writer.AddShapeSet(sphere);
        writer.AddShapeSet(flagged);
        writer.AddShapeSet(detailed);
        const std::vector<uint8_t> bytes = writer.Write();
        m_words.assign((bytes.size() + 3) / 4, 0u);
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
        EXPECT_TRUE(PhysicsDataBlob::Resolve(m_words.data(), bytes.size(), m_blob));
    }

    PhysicsDataBlob* Get() const { return m_blob; }

private:
    std::vector<uint32_t> m_words;
    PhysicsDataBlob* m_blob = nullptr;
};

/// The broadphase scene with static regions: a blob registered in slot 0, one instance block shared by
/// every region (instances at known places) and regions written by the content builder.
class BroadphaseRegionScene : public BroadphaseScene
{
public:
    explicit BroadphaseRegionScene(int32_t bodies = 16) : BroadphaseScene(bodies)
    {
        EXPECT_EQ(RegisterDataBlob(World(), m_blob.Get(), 0), 2);
    }

    /// An instance at (x, y, z); ranged instances give group-0 bodies, unranged ones group 6.
    uint32_t AddInstance(float x, float y, float z, bool ranged = true)
    {
        EXPECT_LT(m_block.GetInstanceCount(), kMaxInstances);
        return m_block.Add({x, y, z, ranged, false});
    }

    /// Writes the region and attaches it with AddStaticRegion; its answer. The region's items must be
    /// added after their instances.
    int32_t Attach(const StaticRegionWriter& writer)
    {
        const std::vector<uint8_t> bytes = writer.Write();
        EXPECT_FALSE(bytes.empty());
        std::vector<uint32_t>& words = m_regionData.emplace_back((bytes.size() + 3) / 4, 0u);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return AddStaticRegion(World(), DataBounds(words.data(), bytes.size()),
                               StaticInstanceTable{m_inactive.data(), &m_block});
    }

    /// The key of the region attached n-th.
    const void* Key(size_t n) const { return std::next(m_regionData.begin(), static_cast<long>(n))->data(); }

    void SetInactive(uint32_t instance)
    {
        m_inactive[instance / 32] |= 1u << (instance % 32);
    }

    PhysicsDataBlob* Blob() const { return m_blob.Get(); }
    TestInstanceBlock& Block() { return m_block; }

private:
    static constexpr uint32_t kMaxInstances = 8192;

    BroadphaseTestBlob m_blob;
    TestInstanceBlock m_block;
    /// Fixed in size: the regions keep its address.
    std::vector<uint32_t> m_inactive = std::vector<uint32_t>(kMaxInstances / 32, 0u);
    /// A list, so that attached data never moves.
    std::list<std::vector<uint32_t>> m_regionData;
};

/// An item of a region at (x, z) for the instance, with the given reach.
inline StaticRegionWriterItem RegionItem(uint32_t instance, float x, float z, uint16_t shapeSet = EBroadphaseTestSet_Sphere,
                                         float reach = 0.5f)
{
    return StaticRegionWriterItem{shapeSet, static_cast<uint16_t>(instance), x, z, reach};
}
