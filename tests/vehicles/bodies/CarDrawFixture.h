/*
 * Stands in for what a vehicle's drawing reaches, so that a test can draw the car and then read
 * what was asked for. The fixture builds on the shared car, world and dynamics of its base,
 * installs its effects, glows, mood and lender as globals, then initialises the vehicle. A test
 * places the camera, runs steps if it needs them, draws into the view and compares its requests
 * and counters with handles looked up from the definition. The unnamed namespace gives each
 * including test file its own copies.
 */
#pragma once

// The demo car standing on flat ground with a recording view, effects, glows and lender: what
// the vehicle drawing tests share.

#include "tests/support/characters/IdleCharacter.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsBody.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullWindowSystem.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/ModelContainer.h"
#include "render/services/QuadBatch.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/PackedEffectFiles.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/DemoCarStanding.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tests/vehicles/bodies/TestMood.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Serves as the name generator of a parameterised suite, for case types whose `m_name` converts to
// a string. GoogleTest wants these names unique within a suite and made of letters, digits and
// underscores.
template <typename Case>
std::string CarDrawCaseName(const testing::TestParamInfo<Case>& entry)
{
    return entry.param.m_name;
}

/// A view that keeps every request, sprite and projector it is given.
class CarDrawRecordingView final : public VehicleDrawTarget
{
public:
    Matrix44 m_camera = Matrix44::Identity();
    float m_fieldOfView = 1.0f;
    // The answer to each bounds test whatever corners are passed, so a test can hide the car
    // without moving the camera.
    bool m_boundsVisible = true;
    // Plain and lit models together, in call order; lit ones are also counted in `m_litRequests`.
    std::vector<DrawRequest> m_requests;
    int32_t m_litRequests = 0;
    int32_t m_sprites = 0;
    int32_t m_projectors = 0;

    const Matrix44& GetCameraMatrix() const override { return m_camera; }
    float GetFieldOfView() const override { return m_fieldOfView; }
    bool TestBounds(const Vector4 (&)[8]) const override { return m_boundsVisible; }
    void DrawPlainModel(const DrawRequest& request) override { m_requests.push_back(request); }
    Vector4 m_lastLightColour{0.0f, 0.0f, 0.0f, 0.0f};
    void DrawLitModel(const DrawRequest& request, const DrawLightInstance& light) override
    {
        ++m_litRequests;
        m_lastLightColour = light.m_colour;
        m_requests.push_back(request);
    }
    void DrawSprite(const DrawRequest&, float) override { ++m_sprites; }
    void AddHeadlightProjector(const Matrix44&, float, float) override { ++m_projectors; }
    /// Mark batches are recorded as a request of the batch's draw handle, its quad count as flags,
    /// after the requests made so far.
    void DrawQuadBatch(QuadBatch& batch, const Matrix44& world) override
    {
        DrawRequest request;
        request.m_world = world;
        request.m_handle = batch.GetDrawHandle();
        request.m_flags = batch.GetUsed();
        // The index stored first places the marks among the models: 3 means that three model
        // requests came before this batch. Keeping marks in a list of their own leaves
        // `CountHandle` and the size of `m_requests` unaffected by them.
        m_markRequests.push_back({m_requests.size(), request});
    }
    std::vector<std::pair<size_t, DrawRequest>> m_markRequests;

    /// A camera at `eye` looking along +z.
    void LookAlongZ(const Vector4& eye)
    {
        m_camera = Matrix44::Identity();
        // The third row points backwards, so looking along +z makes it −z. The first row is
        // negated with it, which makes the pair a half turn about y; negating one alone would
        // mirror the view.
        m_camera.m_rows[0] = {-1.0f, 0.0f, 0.0f, 0.0f};
        m_camera.m_rows[2] = {0.0f, 0.0f, -1.0f, 0.0f};
        m_camera.m_rows[3] = eye;
    }
    // Covers plain and lit models but not mark batches. The same model drawn twice counts twice.
    int32_t CountHandle(uint32_t handle) const
    {
        int32_t count = 0;
        for (const DrawRequest& request : m_requests)
            count += request.m_handle == handle ? 1 : 0;
        return count;
    }
};

class CarDrawPartEffect final : public DetachedPartEffect
{
};

/// Effects, glows and a mood that record what the drawing adds.
class CarDrawEffects final : public VisualEffectsManager
{
public:
    int32_t m_blobShadows = 0;
    int32_t m_lightQuads = 0;
    int32_t m_partEffects = 0;
    BlobShadowDesc m_lastShadow;
    CarDrawPartEffect m_effect;

    DetachedPartEffect* AcquireDetachedPartEffect() override
    {
        ++m_partEffects;
        // The same object is handed out each time, so `m_partEffects` counts requests and not
        // separate effects.
        return &m_effect;
    }
    void AddBlobShadow(const BlobShadowDesc& shadow) override
    {
        ++m_blobShadows;
        m_lastShadow = shadow;
    }
    void AddVehicleLightQuad(const LampQuad&) override { ++m_lightQuads; }
};

class CarDrawGlows final : public LightGlowList
{
public:
    int32_t m_glows = 0;
    void Add(const Vector4&, const Vector4&, float, float, const Vector4&) override { ++m_glows; }
};

class CarDrawCharacter final : public IdleCharacter
{
};

/// Counts the frame's full-detail slots as the vehicle system does (30 allowed).
class CarDrawLender final : public VehicleResourceLender
{
public:
    int32_t m_slots = 0;
    VehiclePartSet m_partSet;
    // One set serves whichever vehicle asks, so this lender suits a test with a single vehicle.
    // Returning it clears the caller's pointer but leaves the set's contents as they were.
    VehiclePartSet* TakeParts(VehicleBody*) override { return &m_partSet; }
    void ReturnParts(VehiclePartSet*& parts) override { parts = nullptr; }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return nullptr; }
    void ReturnNodePoses(NodePoseTable*&) override {}
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return nullptr; }
    void ReturnDoorSwings(DoorSwingList*&) override {}
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return nullptr; }
    void ReturnShapeSetCopy(ShapeSetCopy*&) override {}
    MarkStore* TakeMarkStore(VehicleBody*, const Vector4&) override { return &m_markStore; }
    void ReturnMarkStore(MarkStore*&) override {}
    /// One batch per group, drawn under the handle 100 + group.
    QuadBatch* TakeMarkBatch(VehicleBody*, int32_t group, const Vector4&) override
    {
        // Group indexes an array of two without a check, so it must be 0 or 1. A capacity of zero
        // marks a batch not yet initialised; later calls skip that and return the same batch with
        // the quads it holds. Group 1 draws under handle 101.
        QuadBatch& batch = m_markBatches[group];
        if (batch.GetCapacity() == 0 && !batch.Initialise(16, kCarDrawMarkHandle + uint32_t(group), 0, nullptr, nullptr))
            return nullptr;
        return &batch;
    }
    // The count rises on refusals too: the 30th call succeeds and the 31st fails with `m_slots` at
    // 31. Nothing here starts a new frame, so a test sets `m_slots` itself, to 0 for a fresh frame
    // or to 30 to have the next request refused.
    bool TakeDrawSlot() override { return ++m_slots <= 30; }

    static constexpr uint32_t kCarDrawMarkHandle = 100;
    MarkStore m_markStore;
    QuadBatch m_markBatches[2];
};

// Ignores the position asked about, so the ground has no edge.
inline void CarDrawFlatGround(const Vector4&, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = {0.0f, 1.0f, 0.0f, 0.0f};
    out.m_surface = 0;
}

/// The demo car on a dynamics object that stands still at (0, 1, 0), a recording view and
/// recording effects put in place for the drawing, flat ground at height 0.
class CarDrawFixture : public testing::Test, protected DemoCarStanding
{
protected:
    CarDrawFixture()
    {
        // The base class is already constructed here, so the world and the definition exist.
        m_world->SetGroundCallback(&CarDrawFlatGround);
        HandlingBlock& handling = m_definition->GetHandlingForInitialisation();
        // Handling values, services and lender go in before `InitialiseBare`, so that whatever it
        // reads or borrows is already in place.
        handling.SetFloat(235, 50.0f);
        handling.SetFloat(236, 100.0f);
        handling.SetFloat(237, 150.0f);
        VehicleDrawServices::Set({&m_effects, &m_glows, &m_mood, nullptr});
        SetVehicleResourceLender(&m_lender);
        // `ASSERT_TRUE` can't be used in a constructor, so a failure here is reported but the test
        // body still runs.
        EXPECT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, m_definition));
    }
    ~CarDrawFixture() override
    {
        // The globals point at members of this fixture and are cleared before those members are
        // destroyed, so the next test doesn't find dangling pointers.
        SetVehicleResourceLender(nullptr);
        VehicleDrawServices::Reset();
    }

    /// The camera at the distance along −z from the car at which its apparent size is `size`.
    void ViewAtSize(float size)
    {
        // Apparent size is taken as radius over distance, with the bounding radius enlarged by a
        // quarter. A bounding radius of 2 gives 2.5, and size 0.5 then puts the camera at z = −5.
        // The camera shares the car's height of 1, so the distance lies wholly along z. `size`
        // must be above zero.
        const float radius = 1.25f * m_definition->GetBoundingRadius();
        m_view.LookAlongZ({0.0f, 1.0f, -radius / size, 1.0f});
    }
    uint32_t Handle(uint16_t kind, uint16_t id) const
    {
        const VehicleModelNode* node = m_definition->GetModel().GetNode(m_definition->FindNode(kind, id));
        // Packs the handle with the rule from `VehicleDrawRules`, for comparison with recorded
        // requests. A node the model lacks gives 0, so a count for handle 0 says nothing about a
        // real part.
        return node != nullptr ? VehicleDrawRules::PackVehicleModelId(node->m_renderModel, m_definition->GetModelId())
                               : 0u;
    }
    // Index of the first light on the node with this id, or −1 if there is none; further lights on
    // the same node aren't reported.
    int32_t Record(uint16_t id) const
    {
        for (int32_t i = 0; i < m_definition->GetLightCount(); ++i)
        {
            if (m_definition->GetLight(i).m_nodeId == id)
                return i;
        }
        return -1;
    }
    /// Night, and a driver at the wheel switching the lamps on.
    void NightWithDriver()
    {
        m_mood.SetNightTime(true);
        m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    }
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // No world step runs between the two calls, so the body stays where the base class put
            // it.
            m_vehicle.Update(0);
            m_vehicle.RefreshAfterPhysics();
        }
    }

    CarDrawEffects m_effects;
    CarDrawGlows m_glows;
    TestMood m_mood;
    CarDrawLender m_lender;
    CarDrawCharacter m_driver;
    CarDrawRecordingView m_view;
    // Declared last and so destroyed first, while the driver, the lender's parts and the base's
    // dynamics still exist.
    StandardVehicle m_vehicle;
};
} // namespace
