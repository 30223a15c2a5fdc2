#pragma once

// The demo truck and its trailer on flat ground in the game's physics world, as the vehicle system
// makes them (special bodies from the pool set around ordinary vehicles with car dynamics), either
// coupled by a mission's Hitch or left as two free vehicles; each step runs as the world does:
// controls, every vehicle's step, the physics step, every vehicle's read-back.
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/WheelPairBlock.h"

#include <array>
#include <cstdint>
#include <memory>

/// Wheel-pair blocks for a few cars, handed out while free.
template <int32_t Count>
class WheelBlockShelf final : public WheelBlockSource
{
public:
    WheelPairBlock* TakeDynamicsBlock() override
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (!m_taken[i])
            {
                m_taken[i] = true;
                return &m_blocks[i];
            }
        }
        return nullptr;
    }
    void ReturnDynamicsBlock(WheelPairBlock*& block) override
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (&m_blocks[i] == block)
            {
                m_taken[i] = false;
                block = nullptr;
            }
        }
    }

private:
    std::array<WheelPairBlock, Count> m_blocks{};
    std::array<bool, Count> m_taken{};
};

class TruckTrailerScene
{
public:
    static constexpr int32_t kTruck = 0;
    static constexpr int32_t kTrailer = 1;

    /// Flat ground at height 0.
    static void FlatGround(const Vector4& /*point*/, GroundSample& out)
    {
        out.m_height = 0.0f;
        out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        out.m_surface = 0;
    }

    /// The trailer stands with its hitch point 0.05 m behind the truck's; free, it stands 4 m
    /// farther back and both drive.
    explicit TruckTrailerScene(bool coupled) : m_coupled(coupled)
    {
        SetVehicleResourceLender(&m_lender);
        m_data.SetRows({DemoVehicleData::kVehicles[4], DemoVehicleData::kVehicles[5]});
        m_definitions[kTruck] = &m_data.Initialise(DemoVehicleData::TruckModel(DemoVehicleData::kTruck));
        m_definitions[kTrailer] = &m_data.Initialise(DemoVehicleData::TrailerModel(DemoVehicleData::kTrailer));
        m_physics.Initialise(1.0f / 120.0f);
        m_physics.GetWorld()->SetGroundCallback(&FlatGround);
        const float trailerZ = m_definitions[kTruck]->GetHitchLocator().m_position.z -
                               m_definitions[kTrailer]->GetHitchLocator().m_position.z - (coupled ? 0.05f : 4.0f);
        const int32_t types[2] = {EVehicleObjectType_SpecialBody326, EVehicleObjectType_SpecialBody327};
        const float places[2] = {0.0f, trailerZ};
        m_ready = true;
        for (int32_t i = 0; i < 2; ++i)
        {
            VehicleDefinition& definition = *m_definitions[i];
            m_dynamics[i] = std::make_unique<CarDynamics>(&m_blocks);
            m_bodies[i] = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(types[i]));
            if (m_bodies[i] == nullptr ||
                !m_dynamics[i]->InitialiseAt({0.0f, definition.GetRestHeight(true), places[i], 1.0f},
                                             Quaternion::Identity(), &definition) ||
                !m_bodies[i]->InitialiseBare(m_dynamics[i].get(), &definition))
            {
                m_ready = false;
                continue;
            }
            m_dynamics[i]->AttachBody(m_bodies[i]);
            m_bodies[i]->SetPhysicsLevel(0);
        }
        if (m_ready && coupled)
        {
            m_bodies[kTruck]->Hitch(m_bodies[kTrailer]);
            m_ready = m_bodies[kTruck]->IsHitched();
        }
    }

    ~TruckTrailerScene()
    {
        if (m_bodies[kTruck] != nullptr)
            m_bodies[kTruck]->Unhitch();
        for (int32_t i = 0; i < 2; ++i)
        {
            if (m_bodies[i] != nullptr)
                m_dynamics[i]->DetachBody();
            VehiclePoolSet::DeleteObject(m_bodies[i]);
        }
        SetVehicleResourceLender(nullptr);
    }
    TruckTrailerScene(const TruckTrailerScene&) = delete;
    TruckTrailerScene& operator=(const TruckTrailerScene&) = delete;

    /// Both vehicles were made (and, when asked, coupled).
    bool IsReady() const { return m_ready; }

    /// The truck drives forward, steering gently after two seconds; a free trailer is driven the
    /// same way.
    void Step(int32_t step)
    {
        VehicleControlRecord record{};
        record.m_drive = 0.7f;
        record.m_steer = step >= 240 ? 0.2f : 0.0f;
        m_bodies[kTruck]->ApplyControls(record);
        if (!m_coupled)
            m_bodies[kTrailer]->ApplyTowedControls(record);
        for (VehicleBody* body : m_bodies)
            body->Update(0);
        m_physics.Step(0.0f);
        for (VehicleBody* body : m_bodies)
            body->RefreshAfterPhysics();
    }

    Vector4 WorldHitchPoint(int32_t i) const
    {
        Matrix44 matrix;
        m_bodies[i]->GetMatrix(matrix);
        Vector4 local = m_definitions[i]->GetHitchLocator().m_position;
        local.w = 1.0f;
        return matrix.TransformPoint(local);
    }

    const VehicleBody& Body(int32_t i) const { return *m_bodies[i]; }

private:
    /// What the vehicle system lends a vehicle that couples: part articulations, nothing else.
    class Lender final : public VehicleResourceLender
    {
    public:
        VehiclePartSet* TakeParts(VehicleBody*) override { return nullptr; }
        void ReturnParts(VehiclePartSet*& parts) override { parts = nullptr; }
        NodePoseTable* TakeNodePoses(VehicleBody*) override { return nullptr; }
        void ReturnNodePoses(NodePoseTable*& poses) override { poses = nullptr; }
        DoorSwingList* TakeDoorSwings(VehicleBody*) override { return nullptr; }
        void ReturnDoorSwings(DoorSwingList*& swings) override { swings = nullptr; }
        ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return nullptr; }
        void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { copy = nullptr; }
        void ReturnMarkStore(MarkStore*& store) override { store = nullptr; }
        bool CreatePartArticulation(VehicleBody*, PhysicsBody* body) override
        {
            Articulation* articulation = nullptr;
            return CreateArticulation(*PhysicsWorld::GetCurrent(), body, articulation) == 2;
        }
    };

    bool m_coupled;
    bool m_ready = false;
    Lender m_lender;
    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definitions[2] = {};
    WheelBlockShelf<2 * CarDynamics::kMaxPairBlocks> m_blocks;
    std::array<std::unique_ptr<CarDynamics>, 2> m_dynamics;
    VehicleBody* m_bodies[2] = {};
};
