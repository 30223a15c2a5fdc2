/*
 * Builds in memory the inputs a props service runs on, and provides receivers that record what it
 * reports so a test can read it back. The model table and the shape blob meet through one table
 * number: a model with shape 0 collides as the first shape set of the blob registered under
 * kPropsTable. A fixture derives from PropsPhysicsWorld, which owns the world, the table bytes and
 * the blob storage, and calls RegisterPropsBox once the world exists. The receivers count or
 * append and leave the props alone.
 */
#pragma once

// What the props service tests share: the props' model table, its physics box, and recording
// owners, piece lists and hit listeners.
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/ArticulationSystem.h"
#include "physics/world/BodyPool.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/StaticSetSender.h"
#include "tools/content/EntityRecordTreeWriter.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/PropTableWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/InGameContactDecision.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/LinkedEffects.h"
#include "world/static/PackedEntityRecord.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kPropsTable = 1;
// A model id holds its table in the upper 16 bits and its index in the lower ones, so table 1,
// index 4 is 0x00010004.
constexpr uint32_t kPropsBareModel = kPropsTable << 16 | 4;    // no body
constexpr uint32_t kPropsPostModel = kPropsTable << 16 | 0;    // a body, knocked loose
constexpr uint32_t kPropsSet = 0x00020003;
// Serves both as the half height of the post's box and as the y of its centre, so a post spans y 0
// to 4 and stands on the ground.
constexpr float kPropsPostHeight = 2.0f;

inline std::vector<uint8_t> MakePropsTable()
{
    PropTableWriter writer(kPropsTable);
    PropTableModel bare;
    bare.m_modelId = kPropsBareModel;
    writer.AddModel(bare);
    PropTableModel post;
    post.m_modelId = kPropsPostModel;
    post.m_shape = 0;
    writer.AddModel(post);
    return writer.Write();
}

/// Registers a blob of one shape set, a box of the half extents about the body, under the props'
/// table; `storage` keeps the blob.
inline void RegisterPropsBox(PhysicsWorld& world, const Vector4& half, std::unique_ptr<uint64_t[]>& storage)
{
    PhysicsBlobWriter blob;
    PhysicsBlobShapeSet box;
    box.m_shapes.push_back(PhysicsBlobShape::Box(half, Matrix44::Identity(), 1));
    blob.AddShapeSet(box);
    const std::vector<uint8_t> bytes = blob.Write();
    // Allocated as 64-bit words for 8-byte alignment. The extra word covers a size that is no
    // multiple of 8: 20 bytes give 20 / 8 + 1 = 3 words, or 24 bytes.
    storage.reset(new uint64_t[bytes.size() / 8 + 1]);
    std::memcpy(storage.get(), bytes.data(), bytes.size());
    PhysicsDataBlob* resolved = nullptr;
    // A fatal assertion returns from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(PhysicsDataBlob::Resolve(storage.get(), bytes.size(), resolved));
    ASSERT_EQ(RegisterDataBlob(world, resolved, kPropsTable), EPhysicsResult_Success);
}

class CountingPropOwner : public PropOwner
{
public:
    void OnCreated(Prop*, uint32_t, uint32_t) override { ++m_created; }
    void OnReleased(Prop*, uint32_t, uint32_t context) override
    {
        ++m_released;
        m_lastContext = context;
    }
    int m_created = 0;
    int m_released = 0;
    uint32_t m_lastContext = 0;
};

// Keeps each piece in order of arrival and never evicts one, so its bodies stay available to the
// test.
class RecordingPieceLists : public WorldInstanceLists
{
public:
    void AddPiece(const WorldInstancePiece& piece) override { m_pieces.push_back(piece); }
    std::vector<WorldInstancePiece> m_pieces;
};

class RecordingHitListener : public WorldHitListener
{
public:
    void OnWorldHit(const WorldHitEvent& event, uint32_t context) override
    {
        m_events.push_back(event);
        m_context = context;
    }
    std::vector<WorldHitEvent> m_events;
    uint32_t m_context = 0;
};

/// The physics world a props fixture's props live in, the props' model table and the blob of the
/// box its models collide as.
struct PropsPhysicsWorld
{
    // As a base class it is destroyed after the members of the deriving fixture, so the world and
    // the table outlive the props service there.
    explicit PropsPhysicsWorld(std::vector<uint8_t> table)
        : m_world(PhysicsWorldCapacities{}, {0.0f, 0.0f, 0.0f, 0.0f}), m_table(std::move(table))
    {
    }

    ScopedPhysicsWorld m_world;
    std::vector<uint8_t> m_table;
    std::unique_ptr<uint64_t[]> m_blobStorage;
};
} // namespace
