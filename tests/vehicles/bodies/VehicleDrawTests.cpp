#include "tests/support/characters/IdleCharacter.h"
#include "core/app/CharacterInterface.h"
#include "core/app/GameClock.h"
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
    bool m_boundsVisible = true;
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
        m_markRequests.push_back({m_requests.size(), request});
    }
    std::vector<std::pair<size_t, DrawRequest>> m_markRequests;

    /// A camera at `eye` looking along +z.
    void LookAlongZ(const Vector4& eye)
    {
        m_camera = Matrix44::Identity();
        m_camera.m_rows[0] = {-1.0f, 0.0f, 0.0f, 0.0f};
        m_camera.m_rows[2] = {0.0f, 0.0f, -1.0f, 0.0f};
        m_camera.m_rows[3] = eye;
    }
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
        QuadBatch& batch = m_markBatches[group];
        if (batch.GetCapacity() == 0 && !batch.Initialise(16, kCarDrawMarkHandle + uint32_t(group), 0, nullptr, nullptr))
            return nullptr;
        return &batch;
    }
    bool TakeDrawSlot() override { return ++m_slots <= 30; }

    static constexpr uint32_t kCarDrawMarkHandle = 100;
    MarkStore m_markStore;
    QuadBatch m_markBatches[2];
};

void CarDrawFlatGround(const Vector4&, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = {0.0f, 1.0f, 0.0f, 0.0f};
    out.m_surface = 0;
}

/// The demo car on a dynamics object that stands still at (0, 1, 0), a recording view and
/// recording effects put in place for the drawing, flat ground at height 0.
class CarDrawFixture : public testing::Test
{
protected:
    CarDrawFixture()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                   Quaternion::Identity(), body),
                  2);
        m_dynamics.m_body = body;
        m_world->SetGroundCallback(&CarDrawFlatGround);
        HandlingBlock& handling = m_definition->GetHandlingForInitialisation();
        handling.SetFloat(235, 50.0f);
        handling.SetFloat(236, 100.0f);
        handling.SetFloat(237, 150.0f);
        VehicleDrawServices::Set({&m_effects, &m_glows, &m_mood, nullptr});
        SetVehicleResourceLender(&m_lender);
        EXPECT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, m_definition));
    }
    ~CarDrawFixture() override
    {
        SetVehicleResourceLender(nullptr);
        VehicleDrawServices::Reset();
    }

    /// The camera at the distance along −z from the car at which its apparent size is `size`.
    void ViewAtSize(float size)
    {
        const float radius = 1.25f * m_definition->GetBoundingRadius();
        m_view.LookAlongZ({0.0f, 1.0f, -radius / size, 1.0f});
    }
    uint32_t Handle(uint16_t kind, uint16_t id) const
    {
        const VehicleModelNode* node = m_definition->GetModel().GetNode(m_definition->FindNode(kind, id));
        return node != nullptr ? VehicleDrawRules::PackVehicleModelId(node->m_renderModel, m_definition->GetModelId())
                               : 0u;
    }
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
            m_vehicle.Update(0);
            m_vehicle.RefreshAfterPhysics();
        }
    }

    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    StandardVehicleTestDynamics m_dynamics;
    VehicleDefinition* m_definition = nullptr;
    CarDrawEffects m_effects;
    CarDrawGlows m_glows;
    TestMood m_mood;
    CarDrawLender m_lender;
    CarDrawCharacter m_driver;
    CarDrawRecordingView m_view;
    StandardVehicle m_vehicle;
};

// --- Numbers ------------------------------------------------------------------------------------

struct PackCase
{
    const char* m_name;
    uint32_t m_index;
    uint32_t m_model;
    uint32_t m_expected;
};

class CarDrawPackTable : public testing::TestWithParam<PackCase>
{
};

TEST_P(CarDrawPackTable, PacksContainerOverNodeModel)
{
    EXPECT_EQ(VehicleDrawRules::PackVehicleModelId(GetParam().m_index, GetParam().m_model), GetParam().m_expected);
}

INSTANTIATE_TEST_SUITE_P(Ids, CarDrawPackTable,
                         testing::Values(PackCase{"DemoCarNode3", 3, 11, 0x25550003u},
                                         PackCase{"ModelZeroNodeZero", 0, 0, 0x20010000u},
                                         PackCase{"VariantTwoOfModelFive", 7, 0x2005, 0x226F0007u},
                                         PackCase{"NodeIndexKeepsTenBits", 0x7FF, 11, 0x255503FFu},
                                         PackCase{"ContainerWrapsAtSixteenBits", 1, 0xFFF, 0xDF850001u},
                                         PackCase{"VariantAddsOne", 1, 0x1FFF, 0xDF860001u}),
                         CarDrawCaseName<PackCase>);

TEST(CarDrawColours, BytesOfAPackedWordFromTheTopAreRedGreenBlueAlpha)
{
    const Vector4 colour = VehicleDrawRules::ColourOfWord(0xC0284080u);
    EXPECT_FLOAT_EQ(colour.x, float(0xC0) / 255.0f);
    EXPECT_FLOAT_EQ(colour.y, float(0x28) / 255.0f);
    EXPECT_FLOAT_EQ(colour.z, float(0x40) / 255.0f);
    EXPECT_FLOAT_EQ(colour.w, float(0x80) / 255.0f);
}

struct LevelCase
{
    const char* m_name;
    float m_thresholds[3];
    float m_size;
    int32_t m_mode;
};

class CarDrawLevelTable : public testing::TestWithParam<LevelCase>
{
};

TEST_P(CarDrawLevelTable, ModeOfScreenSize)
{
    HandlingBlock handling{};
    for (int32_t i = 0; i < 3; ++i)
        handling.SetFloat(235 + i, GetParam().m_thresholds[i]);
    EXPECT_EQ(VehicleDrawRules::kModeOfLevel[VehicleDrawRules::DetailLevel(handling, GetParam().m_size)],
              GetParam().m_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CarDrawLevelTable,
    testing::Values(LevelCase{"Default005Full", {50, 100, 150}, 0.05f, 2}, LevelCase{"Default002Reduced", {50, 100, 150}, 0.02f, 4},
                    LevelCase{"Default0015Far", {50, 100, 150}, 0.015f, 8}, LevelCase{"Default001Farthest", {50, 100, 150}, 0.01f, 1},
                    LevelCase{"AllOneAtLimitFull", {1, 1, 1}, 1.9098593f, 2}, LevelCase{"AllOneBelowFarthest", {1, 1, 1}, 1.9f, 1},
                    LevelCase{"ZeroThresholdNeverReached", {0, 100, 150}, 0.05f, 4},
                    LevelCase{"NegativeThresholdsFarthest", {-1, -1, -1}, 100000.0f, 1}),
    CarDrawCaseName<LevelCase>);

TEST(CarDrawSpriteFade, EqualBoundsGiveFullAndOthersClampedLinear)
{
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.3f, 0.2f, 0.2f), 1.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.3f, 0.2f, 0.4f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.1f, 0.2f, 0.4f), 1.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.5f, 0.2f, 0.4f), 0.0f);
}

TEST(CarDrawBatch, ABatchHoldingTheVehiclesLightingRecordDrawsEveryRequestLitByIt)
{
    CarDrawRecordingView view;
    VehicleLightSetup setup;
    setup.m_light.m_colour = {0.9f, 0.8f, 0.6f, 1.0f};
    setup.m_light.m_mode = DrawLightInstance::kModeAdded;
    ModelDrawBatch batch;
    // Without a lighting record the requests go to the plain draw.
    batch.Begin(&view, &setup, false, false);
    batch.NewEntry();
    batch.Flush();
    EXPECT_EQ(view.m_litRequests, 0);
    // With one, every request carries it, as the node-by-node draw of a near car asks.
    setup.m_valid = 1;
    batch.Begin(&view, &setup, false, false);
    batch.NewEntry();
    batch.NewEntry();
    batch.Flush();
    EXPECT_EQ(view.m_litRequests, 2);
    EXPECT_EQ(view.m_requests.size(), 3u);
    EXPECT_FLOAT_EQ(view.m_lastLightColour.y, 0.8f);
}

TEST(CarDrawBeacons, PairsFlashAgainstEachOther)
{
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(80, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(82, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(81, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(83, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(80, 1.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(82, 1.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(50, 1.5f), 1.0f);
}

TEST(CarDrawLampFacing, FrontAndRearLampsTurnAwayAtTheirLimits)
{
    EXPECT_TRUE(VehicleDrawRules::IsLampFacingAway({0, 0, 0.25f, 0}, 50));
    EXPECT_FALSE(VehicleDrawRules::IsLampFacingAway({0, 0, 0.3f, 0}, 50));
    EXPECT_TRUE(VehicleDrawRules::IsLampFacingAway({0, 0, -0.25f, 0}, 78));
    EXPECT_FALSE(VehicleDrawRules::IsLampFacingAway({0, 0, -0.3f, 0}, 78));
    EXPECT_FALSE(VehicleDrawRules::IsLampFacingAway({0, 0, 1.0f, 0}, 20));
}

TEST(CarDrawWheelBlur, CountsTheThresholdsReachedInTurn)
{
    HandlingBlock handling{};
    handling.SetFloat(161, 1.0f);
    handling.SetFloat(162, 2.0f);
    handling.SetFloat(163, 3.0f);
    const float unit = 1.0f / (0.018f * 10.185916f);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, 0.5f * unit, 0.018f), 0);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, -1.5f * unit, 0.018f), 1);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, 3.5f * unit, 0.018f), 3);
    handling.SetFloat(162, 10.0f);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, 3.5f * unit, 0.018f), 1);
}

// --- Ground shadow frame ------------------------------------------------------------------------

TEST_F(CarDrawFixture, GroundFrameOfFourWheelsIsTheirMeanAndAxes)
{
    const Vector4 positions[4] = {{-1, 0, 1, 1}, {1, 0, 1, 1}, {-1, 0, -1, 1}, {1, 0.4f, -1, 1}};
    for (int32_t i = 0; i < 4; ++i)
    {
        m_dynamics.m_wheelMatrices[i] = Matrix44::Identity();
        m_dynamics.m_wheelMatrices[i].m_rows[3] = positions[i];
        m_dynamics.m_wheelPresent[i] = true;
    }
    Matrix44 frame;
    ASSERT_TRUE(StandardVehicle::GetGroundShadowFrame(Matrix44::Identity(), frame, m_dynamics, false, 2.0f, 1.0f, true));
    EXPECT_NEAR(frame.m_rows[3].y, 0.1f, 1e-6f);
    // Row 0 from wheel 3 to wheel 1, row 2 from wheel 3 to wheel 2, row 1 their cross product.
    EXPECT_NEAR(frame.m_rows[0].y, -0.4f / std::sqrt(0.16f + 4.0f), 1e-6f);
    EXPECT_NEAR(frame.m_rows[2].x, -2.0f / std::sqrt(0.16f + 4.0f), 1e-6f);
    EXPECT_NEAR(frame.m_rows[1].Dot3(frame.m_rows[0]), 0.0f, 1e-6f);
}

struct FrameCase
{
    const char* m_name;
    bool m_present[4];
    bool m_motorbike;
    bool m_aligned;
    bool m_expected;
    float m_expectedX;
};

class CarDrawFrameTable : public CarDrawFixture, public testing::WithParamInterface<FrameCase>
{
};

TEST_P(CarDrawFrameTable, RearWheelsGiveTheFrame)
{
    const FrameCase& c = GetParam();
    for (int32_t i = 0; i < 4; ++i)
    {
        m_dynamics.m_wheelMatrices[i] = Matrix44::Identity();
        m_dynamics.m_wheelPresent[i] = c.m_present[i];
    }
    // Wheel 3's axle (row 0) across the car, its row 2 up when aligned; wheel 2 two metres along.
    m_dynamics.m_wheelMatrices[3].m_rows[0] = {0, 0, 1, 0};
    m_dynamics.m_wheelMatrices[3].m_rows[1] = {1, 0, 0, 0};
    m_dynamics.m_wheelMatrices[3].m_rows[2] = c.m_aligned ? Vector4{0, 1, 0, 0} : Vector4{0, 0, 1, 0};
    m_dynamics.m_wheelMatrices[3].m_rows[3] = {0, 0, 0, 1};
    m_dynamics.m_wheelMatrices[2].m_rows[3] = {0, 0, 2, 1};
    Matrix44 frame;
    const bool found = StandardVehicle::GetGroundShadowFrame(Matrix44::Identity(), frame, m_dynamics, c.m_motorbike, 1.6f,
                                                             1.0f, true);
    ASSERT_EQ(found, c.m_expected);
    if (found)
    {
        EXPECT_NEAR(frame.m_rows[3].z, 1.0f, 1e-6f);
        EXPECT_NEAR(frame.m_rows[3].x, c.m_expectedX, 1e-6f);
        EXPECT_NEAR(frame.m_rows[1].y, -1.0f, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wheels, CarDrawFrameTable,
    testing::Values(FrameCase{"FrontLeftWithoutFrontRightFails", {true, false, false, true}, false, true, false, 0.0f},
                    FrameCase{"RearPairOfCarMovesHalfABox", {false, false, true, true}, false, true, true, 0.8f},
                    FrameCase{"RearPairOfMotorbikeStaysOnLine", {false, false, true, true}, true, true, true, 0.0f},
                    FrameCase{"RearPairAcrossTheBodyFails", {false, false, true, true}, false, false, false, 0.0f},
                    FrameCase{"MissingWheelThreeFails", {false, false, true, false}, false, true, false, 0.0f}),
    CarDrawCaseName<FrameCase>);

// --- Drawing a standard vehicle ---------------------------------------------------------------

TEST_F(CarDrawFixture, AiModeFiveSubmitsNothing)
{
    ViewAtSize(0.05f);
    m_vehicle.SetAiMode(5);
    m_vehicle.DrawTo(m_view);
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 0);
}

struct ModeCase
{
    const char* m_name;
    float m_size;
    int32_t m_mode;
};

class CarDrawModeTable : public CarDrawFixture, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(CarDrawModeTable, ApparentSizeChoosesTheMode)
{
    ViewAtSize(GetParam().m_size);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_vehicle.GetDrawFlags(), GetParam().m_mode);
    const uint32_t body = Handle(1, 38);
    ASSERT_EQ(m_view.CountHandle(body), 1);
    if (GetParam().m_mode == 8 || GetParam().m_mode == 1)
    {
        // One model for the whole car.
        EXPECT_EQ(m_view.m_requests.size(), 1u);
        EXPECT_EQ(m_view.m_requests[0].m_flags, uint32_t(GetParam().m_mode) | 0x100u);
    }
    else
    {
        // Node by node: the shells, doors, mirrors, lids, glass, roof and bumpers, and the four wheels.
        EXPECT_EQ(m_view.CountHandle(Handle(1, 37)), 1);
        EXPECT_EQ(m_view.CountHandle(Handle(1, 40)), 1);
        EXPECT_EQ(m_view.CountHandle(Handle(2, 28)), 1);
        EXPECT_EQ(m_view.CountHandle(Handle(2, 29)), 1);
        // The undrawn first node (layout id 0) asks for no model; the nodes below it still draw.
        EXPECT_EQ(m_definition->GetLayoutId(), 0);
        EXPECT_EQ(m_view.CountHandle(Handle(1, 0)), 0);
        EXPECT_EQ(m_view.m_requests.size(), 19u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CarDrawModeTable,
                         testing::Values(ModeCase{"Size005Full", 0.05f, 2}, ModeCase{"Size002Reduced", 0.02f, 4},
                                         ModeCase{"Size0015Far", 0.015f, 8}, ModeCase{"Size001Farthest", 0.01f, 1}),
                         CarDrawCaseName<ModeCase>);

TEST_F(CarDrawFixture, TheCarIsDrawnAtTheWorldClocksFractionBetweenItsLastTwoSteps)
{
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_dynamics.m_lastFraction, 1.0f) << "with no world clock, the latest placement";
    GameClock clock{0.375f, 12};
    ServiceTable[EService_GameClock] = &clock;
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_dynamics.m_lastFraction, 0.375f);
    clock.m_interpolationFraction = std::nanf("");
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_dynamics.m_lastFraction, 1.0f) << "a broken fraction draws the latest placement";
    ServiceTable[EService_GameClock] = nullptr;
}

TEST_F(CarDrawFixture, ThirtyFirstFullDetailCarIsReduced)
{
    ViewAtSize(0.05f);
    m_lender.m_slots = 30;
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 4);
}

TEST_F(CarDrawFixture, CarBesideTheConeDrawsNothing)
{
    m_view.LookAlongZ({-30.0f, 1.0f, -1.0f, 1.0f});
    m_vehicle.DrawTo(m_view);
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 0);
}

TEST_F(CarDrawFixture, CarFailingTheBoundsTestDrawsNothing)
{
    ViewAtSize(0.05f);
    m_view.m_boundsVisible = false;
    m_vehicle.DrawTo(m_view);
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 0);
}

TEST_F(CarDrawFixture, NightLightsHeadlampsBeamFlaresAndTailLamps)
{
    NightWithDriver();
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    for (const uint16_t id : {50, 51, 78, 79})
        EXPECT_EQ(m_view.CountHandle(Handle(8, id)), 1) << id;
    EXPECT_EQ(m_view.CountHandle(Handle(8, 48)), 0);
    EXPECT_EQ(m_effects.m_lightQuads, 1);
    EXPECT_EQ(m_glows.m_glows, 2);
    EXPECT_EQ(m_effects.m_blobShadows, 0) << "no wheel gives a ground frame";
}

TEST_F(CarDrawFixture, AtNightWithLampBlursAMovingCarDrawsFadingTailLampCopiesAlongItsTrail)
{
    struct BlurMood final : TestMood
    {
        bool GetVehicleLampBlurs() const override { return true; }
    } blurMood;
    blurMood.SetNightTime(true);
    VehicleDrawServices::Set({&m_effects, &m_glows, &blurMood, nullptr});
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    ViewAtSize(0.05f);
    const Vector4 start = m_dynamics.m_body->GetPosition();
    const uint32_t tail = Handle(8, 78);
    // Three draws, the car 0.2 m further forward each time: two steps of trail behind it.
    for (int32_t i = 0; i < 3; ++i)
    {
        m_view.m_requests.clear();
        m_dynamics.m_body->SetPosition(Vector4{start.x, start.y, start.z + 0.2f * float(i), 1.0f});
        m_vehicle.DrawTo(m_view);
    }
    ASSERT_EQ(m_vehicle.GetLightTrail().GetCount(), 3);
    std::vector<DrawRequest> copies;
    for (const DrawRequest& request : m_view.m_requests)
        if (request.m_handle == tail && (request.m_flags & 0x80) != 0)
            copies.push_back(request);
    ASSERT_EQ(copies.size(), 8u) << "eight copies along the trail";
    EXPECT_FLOAT_EQ(copies[0].m_alpha, 0.375f);
    for (size_t k = 1; k < copies.size(); ++k)
    {
        EXPECT_LT(copies[k].m_alpha, copies[k - 1].m_alpha) << "fading in equal steps";
        EXPECT_LT(copies[k].m_world.m_rows[3].z, copies[k - 1].m_world.m_rows[3].z) << "back along the path";
    }
    EXPECT_GT(copies.back().m_world.m_rows[3].z, start.z - 0.01f) << "no further back than the oldest placement";

    // Standing still, the copies lie on the lamp itself.
    for (int32_t i = 0; i < 9; ++i)
        m_vehicle.DrawTo(m_view);
    m_view.m_requests.clear();
    m_vehicle.DrawTo(m_view);
    for (const DrawRequest& request : m_view.m_requests)
    {
        if (request.m_handle == tail && (request.m_flags & 0x80) != 0)
        {
            EXPECT_NEAR(request.m_world.m_rows[3].z, start.z + 0.4f, 1e-4f);
        }
    }
    VehicleDrawServices::Reset();
}

TEST_F(CarDrawFixture, ByDayNoLampIsLit)
{
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_view.m_requests.size(), 19u);
    EXPECT_EQ(m_effects.m_lightQuads, 0);
    EXPECT_EQ(m_glows.m_glows, 0);
}

TEST_F(CarDrawFixture, BrokenHeadlightsDrawNoBeamFlareOrLamp)
{
    NightWithDriver();
    Steps(4);
    m_vehicle.SetLightBroken(Record(50), true);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_view.CountHandle(Handle(8, 50)), 0);
    EXPECT_EQ(m_view.CountHandle(Handle(8, 51)), 1);
    EXPECT_EQ(m_glows.m_glows, 1);
    EXPECT_EQ(m_effects.m_lightQuads, 1) << "the other lamp still throws the beam";

    m_vehicle.SetLightBroken(Record(51), true);
    m_view.m_requests.clear();
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_view.CountHandle(Handle(8, 51)), 0);
    EXPECT_EQ(m_glows.m_glows, 1);
    EXPECT_EQ(m_effects.m_lightQuads, 1);
}

TEST_F(CarDrawFixture, ShapelessWreckDrawsItsThreeShellsBurnt)
{
    m_vehicle.SetWrecked(true, false);
    ViewAtSize(0.015f);
    m_vehicle.DrawTo(m_view);
    ASSERT_EQ(m_view.m_requests.size(), 3u);
    for (const DrawRequest& request : m_view.m_requests)
    {
        EXPECT_EQ(request.m_flags, 0x104u);
        EXPECT_EQ(request.m_extra[ModelDrawBatch::kBurntByte], 1);
    }
    EXPECT_EQ(m_view.CountHandle(Handle(1, 37)) + m_view.CountHandle(Handle(1, 38)) + m_view.CountHandle(Handle(1, 39)), 3);
}

TEST_F(CarDrawFixture, SpinningWheelsCarryTheirBlurLevel)
{
    HandlingBlock& handling = m_definition->GetHandlingForInitialisation();
    handling.SetFloat(161, 1.0f);
    handling.SetFloat(162, 2.0f);
    handling.SetFloat(163, 3.0f);
    m_dynamics.m_drivenSpin = 2.5f / (0.018f * 10.185916f);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    for (const DrawRequest& request : m_view.m_requests)
    {
        if (request.m_handle == Handle(2, 30) || request.m_handle == Handle(2, 29))
        {
            EXPECT_EQ(request.m_frame, 2u);
        }
        if (request.m_handle == Handle(2, 28) || request.m_handle == Handle(2, 27))
        {
            EXPECT_EQ(request.m_frame, 0u);
        }
    }
}

TEST_F(CarDrawFixture, TheGroundShadowSwitchLaysTheBlobShadowAtTheRestHeightUnderTheBody)
{
    ViewAtSize(0.05f);
    VehicleMessage message;
    message.m_kind = 58;
    m_vehicle.HandleMessage(message);
    m_vehicle.DrawTo(m_view);
    ASSERT_EQ(m_effects.m_blobShadows, 1) << "no ground is looked for";
    Matrix44 world;
    m_dynamics.GetInterpolatedMatrix(world, 0.0f);
    const float below = world.m_rows[3].y - m_effects.m_lastShadow.m_centre.y;
    EXPECT_NEAR(below, m_definition->GetRestHeight(false) - 0.05f, 1e-5f);
    EXPECT_EQ(m_effects.m_lastShadow.m_kind, 1) << "a vehicle's shadow goes to the vehicle batch";

    message.m_kind = 59;
    m_vehicle.HandleMessage(message);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_effects.m_blobShadows, 1) << "cleared: the shadow needs a ground frame again";
}

TEST_F(CarDrawFixture, AWheelOnAKerbIsDrawnRaisedByItsDropAndTheOthersStayAtRest)
{
    const HandlingBlock& handling = m_definition->GetHandling();
    const float rest = handling.GetFloat(3) * handling.GetFloat(25);
    constexpr float kKerb = 0.08f;
    ASSERT_LT(rest + kKerb, handling.GetFloat(188)) << "the kerb lies within the wheel's travel";
    // Wheel node ids of slots 0-3.
    const uint16_t ids[4] = {28, 30, 27, 29};
    auto drawnWheels = [&](float frontLeftDrop) {
        for (int32_t wheel = 0; wheel < 8; ++wheel)
            m_dynamics.m_drops[wheel] = rest;
        m_dynamics.m_drops[0] = frontLeftDrop;
        Steps(8); // two 30 Hz ticks: the drawn drops are the new ones whatever the blend
        m_view.m_requests.clear();
        ViewAtSize(0.05f);
        m_vehicle.DrawTo(m_view);
        std::array<Vector4, 4> places{};
        for (int32_t wheel = 0; wheel < 4; ++wheel)
        {
            int32_t found = 0;
            for (const DrawRequest& request : m_view.m_requests)
            {
                if (request.m_handle == Handle(2, ids[wheel]))
                {
                    places[size_t(wheel)] = request.m_world.m_rows[3];
                    ++found;
                }
            }
            EXPECT_EQ(found, 1) << "wheel " << wheel;
        }
        return places;
    };
    const std::array<Vector4, 4> level = drawnWheels(rest);
    const std::array<Vector4, 4> onKerb = drawnWheels(rest + kKerb);
    EXPECT_NEAR(onKerb[0].y - level[0].y, kKerb, 1e-4f) << "the compressed wheel rises into its arch";
    EXPECT_NEAR(onKerb[0].x, level[0].x, 1e-5f);
    EXPECT_NEAR(onKerb[0].z, level[0].z, 1e-5f);
    for (size_t wheel = 1; wheel < 4; ++wheel)
        EXPECT_NEAR(onKerb[wheel].y, level[wheel].y, 1e-5f) << "wheel " << wheel;
}

TEST_F(CarDrawFixture, DamagedCarDrawsItsGlassLevelAndSkipsHiddenParts)
{
    ASSERT_TRUE(m_vehicle.AcquireParts());
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    const uint32_t windscreen = Handle(1, 14);
    ASSERT_EQ(m_view.CountHandle(windscreen), 1);
    for (const DrawRequest& request : m_view.m_requests)
    {
        if (request.m_handle == windscreen)
        {
            EXPECT_EQ(request.m_frame, 0u) << "whole";
        }
    }
    // Shattered: the windscreen's request names the third glass variant.
    m_vehicle.SetPartGlassLevel(5, 2, true);
    // The left door hidden: it and its window go.
    m_vehicle.FindPart(1)->m_flags |= 1u;
    m_view.m_requests.clear();
    m_vehicle.DrawTo(m_view);
    for (const DrawRequest& request : m_view.m_requests)
    {
        if (request.m_handle == windscreen)
        {
            EXPECT_EQ(request.m_frame, 2u) << "shattered";
        }
    }
    // The left door (-x) is the passenger's, 32.
    EXPECT_EQ(m_view.CountHandle(Handle(1, 32)), 0);
    EXPECT_EQ(m_view.CountHandle(Handle(1, 90)), 0);
    EXPECT_EQ(m_view.CountHandle(Handle(1, 31)), 1);
}

TEST_F(CarDrawFixture, TintedGlassDrawsWholePanesAtTheTintedLevelAndBrokenOnesAsBroken)
{
    VehicleSetup setup;
    setup.SetFittedParts(1u << StandardVehicle::kTintedGlassFittedBit);
    m_vehicle.SetSetup(&setup, nullptr, {});
    ViewAtSize(0.05f);
    // The level the windscreen (node 14) and the left door's window (node 90) are drawn at.
    auto levelsOf = [this]() {
        m_view.m_requests.clear();
        m_vehicle.DrawTo(m_view);
        std::array<int64_t, 2> levels = {-1, -1};
        for (const DrawRequest& request : m_view.m_requests)
        {
            if (request.m_handle == Handle(1, 14))
                levels[0] = int64_t(request.m_frame);
            if (request.m_handle == Handle(1, 90))
                levels[1] = int64_t(request.m_frame);
        }
        return levels;
    };
    const int64_t tinted = StandardVehicle::kTintedGlassLevel;
    EXPECT_EQ(levelsOf(), (std::array<int64_t, 2>{tinted, tinted})) << "whole, without part records";
    ASSERT_TRUE(m_vehicle.AcquireParts());
    m_vehicle.SetPartGlassLevel(5, 2, true);
    EXPECT_EQ(levelsOf(), (std::array<int64_t, 2>{2, tinted})) << "the windscreen shattered";
    setup.SetFittedParts(0);
    EXPECT_EQ(levelsOf(), (std::array<int64_t, 2>{2, 0})) << "plain glass";
    m_vehicle.SetSetup(nullptr, nullptr, {});
}

// --- Switched nodes ---------------------------------------------------------------------------------

TEST_F(CarDrawFixture, RearDamageBreaksTheRearLampsOnce)
{
    m_definition->GetHandlingForInitialisation().SetFloat(39, 0.9f);
    NightWithDriver();
    Steps(4);
    m_vehicle.SetCornerDamage(2, 0.3f);
    m_vehicle.SetCornerDamage(3, 0.3f);
    Steps(4);
    for (const uint16_t id : {12, 13, 46, 47, 48, 49, 78, 79})
        EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(id)).m_broken, 1) << id;
    for (const uint16_t id : {50, 51, 20, 21})
        EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(id)).m_broken, 0) << id;
    EXPECT_EQ(m_effects.m_partEffects, 8);
    EXPECT_EQ(m_vehicle.GetGlassSound(), 1);
    Steps(8);
    EXPECT_EQ(m_effects.m_partEffects, 8);
}

TEST_F(CarDrawFixture, BlurDiscsShowFromTheirSpin)
{
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    m_dynamics.m_drivenSpin = 349.0f;
    Steps(4);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(20)).m_on, 0);
    m_dynamics.m_drivenSpin = 349.0659f;
    Steps(4);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(20)).m_on, 1);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(21)).m_on, 1);
}

TEST_F(CarDrawFixture, ParkedCarKeepsItsLampsAndADriverSwitchesThemOn)
{
    m_mood.SetNightTime(true);
    Steps(4);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(50)).m_on, 0);
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    for (const uint16_t id : {50, 51, 78, 79})
        EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(id)).m_on, 1) << id;
}

TEST(CarDrawSwitchedNodes, TwentyFirstLampGetsNoRecord)
{
    VehicleDataTestScope data;
    data.SetRows({DemoVehicleData::kVehicles[0]});
    VehicleModelSpec spec = DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow);
    int32_t lamps = 0;
    for (const VehicleModelNodeSpec& node : spec.m_nodes)
        lamps += node.m_kind == 8 ? 1 : 0;
    while (lamps < 21)
    {
        VehicleModelNodeSpec lamp;
        lamp.m_kind = 8;
        lamp.m_id = 20;
        lamp.m_parent = 0;
        spec.m_nodes.push_back(lamp);
        ++lamps;
    }
    VehicleDefinition& definition = data.Initialise(spec);
    EXPECT_EQ(definition.GetLightCount(), 20);
}

// --- Model-only cars --------------------------------------------------------------------------------

class CarDrawLodFixture : public CarDrawFixture
{
protected:
    Matrix44 At(float z) const
    {
        Matrix44 world = Matrix44::Identity();
        world.m_rows[3] = {0.0f, 0.0f, z, 1.0f};
        return world;
    }

    /// The tint of the one request of a far car drawn with the paint index.
    Vector4 FarTint(int32_t paint)
    {
        m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
        m_select.SetCamera(m_view);
        const float far = m_definition->GetBoundingRadius() / 0.015f;
        EXPECT_EQ(m_select.Draw(At(far), paint, m_view, *m_definition, nullptr, nullptr), 8);
        m_select.Finish();
        EXPECT_EQ(m_view.m_requests.size(), 1u);
        return m_view.m_requests.empty() ? Vector4{-1.0f, -1.0f, -1.0f, -1.0f} : m_view.m_requests[0].m_tint;
    }

    VehicleLodSelect m_select;
};

TEST_F(CarDrawLodFixture, NothingBeforeTheCamera)
{
    EXPECT_EQ(m_select.Draw(At(10.0f), 0, m_view, *m_definition, nullptr, nullptr), 0);
    m_select.Finish();
    EXPECT_TRUE(m_view.m_requests.empty());
}

TEST_F(CarDrawLodFixture, CarTwentyMetresBehindThrowsItsBeamButIsNotDrawn)
{
    m_mood.SetNightTime(true);
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    const uint16_t lit[] = {50, 51, VehicleLodSelect::kEndOfLitIds};
    EXPECT_EQ(m_select.Draw(At(-20.0f), 0, m_view, *m_definition, lit, nullptr), 0);
    m_select.Finish();
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_effects.m_lightQuads, 1);
}

TEST_F(CarDrawLodFixture, CarSevenMetresAwayIsDrawnWhateverItsDirection)
{
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    EXPECT_NE(m_select.Draw(At(-7.0f), 0, m_view, *m_definition, nullptr, nullptr), 0);
    m_select.Finish();
    EXPECT_FALSE(m_view.m_requests.empty());
}

TEST_F(CarDrawLodFixture, ThirtyThirdFarCarFlushesTheSharedBatch)
{
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    const float far = m_definition->GetBoundingRadius() / 0.015f;
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_EQ(m_select.Draw(At(far), 0, m_view, *m_definition, nullptr, nullptr), 8);
    EXPECT_TRUE(m_view.m_requests.empty());
    m_select.Draw(At(far), 0, m_view, *m_definition, nullptr, nullptr);
    EXPECT_EQ(m_view.m_requests.size(), 32u);
    m_select.Finish();
    EXPECT_EQ(m_view.m_requests.size(), 33u);
}

TEST_F(CarDrawLodFixture, PaintIndexNineUsesTheSecondColourWord)
{
    m_definition->GetHandlingForInitialisation().SetWord(143, 0x80402010u);
    const Vector4 tint = FarTint(9);
    ASSERT_EQ(m_view.m_requests.size(), 1u);
    EXPECT_FLOAT_EQ(tint.x, float(0x80) / 255.0f);
    EXPECT_FLOAT_EQ(tint.y, float(0x40) / 255.0f);
    EXPECT_FLOAT_EQ(tint.z, float(0x20) / 255.0f);
    EXPECT_FLOAT_EQ(tint.w, float(0x10) / 255.0f);
    EXPECT_EQ(m_view.m_requests[0].m_handle, Handle(1, 38));
}

TEST_F(CarDrawLodFixture, OnePaintGivesOneTintNodeByNodeAndAsOneModel)
{
    // Opaque red, as the demo's paints are written.
    constexpr uint32_t kRed = 0xC02828FFu;
    m_definition->GetHandlingForInitialisation().SetWord(StandardVehicle::kFirstPaintValue + 2, kRed);
    m_vehicle.SetPaint(2);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    ASSERT_FALSE(m_view.m_requests.empty());
    const Vector4 nodeByNode = m_view.m_requests.front().m_tint;
    m_view.m_requests.clear();
    const Vector4 oneModel = FarTint(2);
    EXPECT_FLOAT_EQ(nodeByNode.x, float(0xC0) / 255.0f) << "red";
    EXPECT_FLOAT_EQ(nodeByNode.w, 1.0f) << "opaque";
    EXPECT_FLOAT_EQ(oneModel.x, nodeByNode.x);
    EXPECT_FLOAT_EQ(oneModel.y, nodeByNode.y);
    EXPECT_FLOAT_EQ(oneModel.z, nodeByNode.z);
    EXPECT_FLOAT_EQ(oneModel.w, nodeByNode.w);
}

struct LodModeCase
{
    const char* m_name;
    float m_size;
    int32_t m_mode;
};

class CarDrawLodModeTable : public CarDrawLodFixture, public testing::WithParamInterface<LodModeCase>
{
};

TEST_P(CarDrawLodModeTable, ScreenSizeChoosesTheMode)
{
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    const float distance = m_definition->GetBoundingRadius() / GetParam().m_size;
    EXPECT_EQ(m_select.Draw(At(distance), 0, m_view, *m_definition, nullptr, nullptr), GetParam().m_mode);
    m_select.Finish();
    EXPECT_EQ(m_effects.m_blobShadows, GetParam().m_mode == 1 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CarDrawLodModeTable,
                         testing::Values(LodModeCase{"Full", 0.05f, 2}, LodModeCase{"Reduced", 0.02f, 4},
                                         LodModeCase{"Far", 0.015f, 8}, LodModeCase{"Farthest", 0.01f, 1}),
                         CarDrawCaseName<LodModeCase>);
} // namespace

TEST_F(CarDrawFixture, ACrackedWindscreenDrawsItsMarkOnTheWindscreen)
{
    // A shot from ahead at the windscreen's glass of the car standing at (0, 1, 0).
    const Vector4 pane = DecodePanePosition(m_definition->GetModel().GetPane(4)->m_position);
    const Vector4 hit{pane.x, pane.y + 1.0f, pane.z, 1.0f};
    m_vehicle.ApplyWeaponHit(hit, Vector4{0.0f, 0.0f, -1.0f, 0.0f}, 10.0f, 0, 0, 0);
    ASSERT_NE(m_vehicle.GetMarkStore(), nullptr);
    ASSERT_NE(m_vehicle.GetMarkStore()->GetPaneSlot(4), MarkStore::kUncracked) << "the windscreen did not crack";

    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    // One mark batch, the windows' group, holding the one crack.
    ASSERT_EQ(m_view.m_markRequests.size(), 1u);
    const DrawRequest& mark = m_view.m_markRequests[0].second;
    EXPECT_EQ(mark.m_handle, CarDrawLender::kCarDrawMarkHandle + 1u);
    EXPECT_EQ(mark.m_flags, 1u);
    // The crack's quad, in the part's frame, lands on the windscreen in the world: centred on the
    // pane, where the shot struck.
    const DynamicVertex* const corners = m_lender.m_markBatches[1].GetVertices();
    Vector4 centre{0.0f, 0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 4; ++corner)
    {
        const Vector4 local{corners[corner].m_position.x, corners[corner].m_position.y, corners[corner].m_position.z, 1.0f};
        centre = centre.Add3(mark.m_world.TransformPoint(local).Scale3(0.25f));
    }
    const Vector4 offset = centre.Subtract(Vector4{hit.x, hit.y, hit.z, 0.0f});
    EXPECT_LT(offset.Length3(), 0.01f) << centre.x << ", " << centre.y << ", " << centre.z;
}

// --- Paint through the renderer ------------------------------------------------------------------

namespace
{
/// Draws the fixture's car into the renderer's back-buffer view from the recording view's camera.
class CarPaintHook final : public RenderViewDrawHook
{
public:
    CarPaintHook(StandardVehicle& vehicle, const Matrix44& camera) : m_vehicle(vehicle), m_camera(camera) {}
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        view.SetCamera(m_camera);
        m_vehicle.Draw(view);
    }

private:
    StandardVehicle& m_vehicle;
    Matrix44 m_camera;
};

/// Whether a frame's calls hand an effect the colour (red, green, blue) as a four-float value.
bool HandsColour(const std::vector<RecordedCall>& calls, const Vector4& colour)
{
    constexpr double kTolerance = 1e-4;
    for (const RecordedCall& call : calls)
    {
        if (call.m_call == EGraphicsCall_SetEffectValue && call.m_argumentCount == 6 &&
            std::fabs(call.m_arguments[2] - colour.x) < kTolerance &&
            std::fabs(call.m_arguments[3] - colour.y) < kTolerance &&
            std::fabs(call.m_arguments[4] - colour.z) < kTolerance)
            return true;
    }
    return false;
}

Vector4 ColourOfBytes(uint8_t red, uint8_t green, uint8_t blue)
{
    return {float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f};
}
} // namespace

// The demo car's render model in the renderer on the recording backend: the body's colour, set
// by its setup record and changed by the colour-changed message (kind 42), is the colour the
// effect of its painted pieces is handed in the next frame.
TEST_F(CarDrawFixture, TheBodysSetupColourIsTheColourItsPaintedPiecesAreDrawnIn)
{
    std::string error;
    ASSERT_TRUE(PutPackedEffects(m_data.m_files, error)) << error;
    auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
    windows.RegisterWindowClass("CarPaint", 0, nullptr);
    SetRendererWindow(windows.CreateMainWindow("CarPaint", "Car paint", 320, 240));
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    std::vector<uint8_t> block;
    ASSERT_TRUE(ModelBlockWriter::Write(DemoVehicleData::CarRenderModel(DemoVehicleData::kPlayerCarNow), block, error))
        << error;
    ModelContainer model(GetRendererState(), &ResourceRegistry::Get());
    model.RequestId(int32_t(VehicleDrawRules::VehicleModelContainerId(m_definition->GetModelId())), -1);
    ASSERT_TRUE(model.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    ViewAtSize(0.05f);
    CarPaintHook hook(m_vehicle, m_view.m_camera);
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    RecordingCallLog& log = static_cast<NullGraphicsSystem&>(GetPlatform()->GetGraphics()).GetLog();

    VehicleSetup setup;
    setup.SetColourBytes(0x33, 0x66, 0x99);
    m_vehicle.SetSetup(&setup, nullptr, {});
    log.Clear();
    renderer.RenderFrame();
    EXPECT_TRUE(HandsColour(log.GetCalls(), ColourOfBytes(0x33, 0x66, 0x99))) << "the setup's colour";

    setup.SetColourBytes(0xCC, 0x11, 0x22);
    log.Clear();
    renderer.RenderFrame();
    EXPECT_FALSE(HandsColour(log.GetCalls(), ColourOfBytes(0xCC, 0x11, 0x22))) << "not before the message";
    VehicleMessage changed;
    changed.m_kind = 42;
    m_vehicle.HandleMessage(changed);
    log.Clear();
    renderer.RenderFrame();
    EXPECT_TRUE(HandsColour(log.GetCalls(), ColourOfBytes(0xCC, 0x11, 0x22))) << "the changed colour";

    m_vehicle.SetSetup(nullptr, nullptr, {});
    renderer.DestroyView(view);
    model.Unload(false);
    SetRendererWindow(nullptr);
}
