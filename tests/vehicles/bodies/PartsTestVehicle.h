#pragma once

// A lender of real pool objects and a fixture with the parts test car's body in a small physics
// world, for the part, door, pose and glass tests.
#include "physics/dynamics/ArticulationApi.h"
#include "render/services/QuadBatch.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/PartsTestModel.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace PartsTest
{
/// Lends one real object of each pool kind, one mark store, and mark batches (16 lamp-cover and 4
/// window batches of 16 quads), counting takes and returns.
class Lender final : public VehicleResourceLender
{
public:
    static constexpr int32_t kGroupBatches[2] = {16, 4};

    Lender()
    {
        for (int32_t group = 0; group < 2; ++group)
            for (int32_t i = 0; i < kGroupBatches[group]; ++i)
            {
                EXPECT_TRUE(m_batches[group][i].Initialise(16, uint32_t(group), 0, nullptr, nullptr));
                m_free[group].push_back(&m_batches[group][i]);
            }
    }

    VehiclePartSet* TakeParts(VehicleBody*) override { return Take(m_parts, m_partsOut); }
    void ReturnParts(VehiclePartSet*& parts) override { Return(parts, m_partsOut); }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return Take(m_poses, m_posesOut); }
    void ReturnNodePoses(NodePoseTable*& poses) override { Return(poses, m_posesOut); }
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return Take(m_swings, m_swingsOut); }
    void ReturnDoorSwings(DoorSwingList*& swings) override { Return(swings, m_swingsOut); }
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return Take(m_copy, m_copyOut); }
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { Return(copy, m_copyOut); }
    MarkStore* TakeMarkStore(VehicleBody*, const Vector4&) override
    {
        if (m_storeOut)
            return nullptr;
        m_storeOut = true;
        return &m_store;
    }
    void ReturnMarkStore(MarkStore*& store) override { Return(store, m_storeOut); }
    QuadBatch* TakeMarkBatch(VehicleBody*, int32_t group, const Vector4&) override
    {
        if (group < 0 || group > 1 || m_free[group].empty())
            return nullptr;
        QuadBatch* const batch = m_free[group].back();
        m_free[group].pop_back();
        batch->Empty();
        ++m_batchTakes[group];
        return batch;
    }
    void ReturnMarkBatch(QuadBatch*& batch, int32_t group) override
    {
        if (batch == nullptr || group < 0 || group > 1)
            return;
        m_free[group].push_back(batch);
        ++m_batchReturns[group];
        batch = nullptr;
    }

    /// A part articulation of the current world, one at a time.
    bool CreatePartArticulation(VehicleBody*, PhysicsBody* body) override
    {
        Articulation* articulation = nullptr;
        PhysicsWorld* const world = PhysicsWorld::GetCurrent();
        if (m_articulations >= 1 || world == nullptr || CreateArticulation(*world, body, articulation) != 2)
            return false;
        ++m_articulations;
        return true;
    }
    void ReleasePartArticulation() override { --m_articulations; }
    /// Ten hanging-piece permits, as the vehicle system keeps for all vehicles.
    bool TakeDetachedPiece() override
    {
        if (m_permits == 0)
            return false;
        --m_permits;
        return true;
    }
    void ReturnDetachedPiece() override { ++m_permits; }
    /// Keeps the records of detached pieces while `m_takePieces`; the bodies stay in the world.
    bool AddDetachedPiece(const DetachedPieceRecord& record) override
    {
        if (!m_takePieces)
            return false;
        m_pieces.push_back(record);
        return true;
    }

    int32_t m_articulations = 0;
    int32_t m_permits = 10;
    bool m_takePieces = true;
    std::vector<DetachedPieceRecord> m_pieces;
    bool m_partsOut = false;
    bool m_posesOut = false;
    bool m_swingsOut = false;
    bool m_copyOut = false;
    bool m_storeOut = false;
    int32_t m_batchTakes[2] = {};
    int32_t m_batchReturns[2] = {};
    std::vector<QuadBatch*> m_free[2];
    QuadBatch m_batches[2][16];
    MarkStore m_store;

private:
    template <typename T>
    T* Take(T& object, bool& out)
    {
        if (out)
            return nullptr;
        out = true;
        object.~T();
        return new (&object) T();
    }
    template <typename T>
    void Return(T*& object, bool& out)
    {
        out = false;
        object = nullptr;
    }

    VehiclePartSet m_parts;
    NodePoseTable m_poses;
    DoorSwingList m_swings;
    ShapeSetCopy m_copy;
};

/// The lender in place while it lives.
class LenderScope
{
public:
    explicit LenderScope(VehicleResourceLender* lender) { SetVehicleResourceLender(lender); }
    ~LenderScope() { SetVehicleResourceLender(nullptr); }
    LenderScope(const LenderScope&) = delete;
    LenderScope& operator=(const LenderScope&) = delete;
};

/// The test car's definition, its body in a small world at (0, 1, 0), and the vehicle initialised.
class VehicleFixture : public testing::Test
{
protected:
    /// The test car, or a variant of it under another vehicle row.
    explicit VehicleFixture(const VehicleModelSpec& model = CarModel(),
                            const DemoVehicleData::VehicleRow& row = DemoVehicleData::kVehicles[0])
    {
        m_data.SetRows({row});
        m_definition = &m_data.Initialise(model);
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                   Quaternion::Identity(), body),
                  2);
        m_dynamics.m_body = body;
    }

    void Initialise() { EXPECT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, m_definition)); }
    /// A world step as the vehicle system runs it.
    void RunStep()
    {
        m_vehicle.Update(0);
        m_vehicle.RefreshAfterPhysics();
    }
    VehiclePartRecord& Part(int32_t slot)
    {
        EXPECT_TRUE(m_vehicle.AcquireParts());
        return *m_vehicle.FindPart(slot);
    }

    Lender m_lender;
    LenderScope m_lenderScope{&m_lender};
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    StandardVehicleTestDynamics m_dynamics;
    VehicleDefinition* m_definition = nullptr;
    StandardVehicle m_vehicle;
};
} // namespace PartsTest
