/*
 * Exercises the per-view record that gathers camera, lighting, fog, shadow and projector data for
 * drawing. Setters and update calls derive matrices, normalised directions and colours, and the
 * tests read the results back from the record's blocks. Some tests add a renderer state, through
 * which projector materials and registered views are found by index. The device test instead reads
 * the recorded graphics calls, and the last test reads a record through the binder source.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"
#include "platform/graphics/GraphicsRenderStates.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderParameters.h"
#include "render/core/RendererState.h"
#include "render/core/RenderView.h"
#include "render/core/ViewParameters.h"
#include "render/effects/binders/ViewParametersBinderSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The tolerance is absolute and applies to w as well, so a stray w fails the comparison.
void ExpectParametersVector(const Vector4& actual, const Vector4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

/// A container under the reserved high word 0x0800 whose material lists hold one material each,
/// told apart by their texture word (0x100 + list index).
class ReservedListContainer : public RenderContainer
{
public:
    static constexpr uint32_t kLists = 8;

    // The lists point into this object's own m_materials, so a copied container would still refer
    // to the original's materials. Tests build it in place and register it by reference.
    ReservedListContainer()
    {
        SetId(0x0800);
        for (uint32_t i = 0; i < kLists; ++i)
        {
            m_materials[i].m_texture = 0x100 + i;
            m_lists[i].m_materials = &m_materials[i];
            m_lists[i].m_count = 1;
        }
    }
    // An index of 8 or more gives null instead of reading past the array.
    RenderMaterialList* GetMaterialList(uint32_t index) override { return index < kLists ? &m_lists[index] : nullptr; }

    RenderMaterial m_materials[kLists];
    RenderMaterialList m_lists[kLists];
};

// The axes stay those of the identity and only row 3, the position, changes. Callers pass w = 1 so
// that the result remains a valid frame.
Matrix44 FocusAt(const Vector4& position)
{
    Matrix44 focus = Matrix44::Identity();
    focus.m_rows[3] = position;
    return focus;
}
} // namespace

TEST(ViewParametersTests, InitialiseSetsTheDefaults)
{
    // No call follows the construction, so the defaults must already be in place when the
    // constructor returns.
    ViewParameters record;
    // The viewport starts empty although the target has a size; ApplyViewportAndFog sends nothing
    // while that is so.
    EXPECT_FLOAT_EQ(record.GetViewportWidth(), 0.0f);
    EXPECT_FLOAT_EQ(record.GetTargetWidthPixels(), 1280.0f);
    EXPECT_FLOAT_EQ(record.GetTargetHeightPixels(), 720.0f);
    EXPECT_FLOAT_EQ(record.GetFieldOfView(), 1.308f);
    EXPECT_FLOAT_EQ(record.GetAspect(), 1.777f);
    EXPECT_FALSE(record.GetPostProcessing());
    const LightingBlock& lighting = record.GetLighting();
    ExpectParametersVector(lighting.m_ambientColour, {1.5f, 1.5f, 0.0f, 1.0f});
    EXPECT_NEAR(lighting.m_ambientDirection.Length3(), 1.0f, 1e-5f);
    ExpectParametersVector(lighting.m_directionalDirection, {-1.0f, -1.0f, 0.0f, 0.0f});
    // These are the linear curve for a range of 10 to 50 with clamp 1: 1 / 40 = 0.025, 50 / 40 =
    // 1.25 and 1 - 1 / 100 = 0.99.
    ExpectParametersVector(lighting.m_directionalFadeParams, {-0.025f, 1.25f, 0.99f, 0.78f});
    EXPECT_FLOAT_EQ(lighting.m_ambientDirectionIntensity, 0.35f);
    EXPECT_FLOAT_EQ(record.GetFog().m_fogStart, 175.0f);
    EXPECT_FLOAT_EQ(record.GetFog().m_fogEnd, 200.0f);
    EXPECT_FLOAT_EQ(record.GetFog().m_fogClamp, 1200.0f);
    ExpectParametersVector(record.GetShadow().m_direction, {0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_EQ(record.GetEnvmap().m_material, nullptr);
}

TEST(ViewParametersTests, ComponentBlockAnswersTheLowestBitsBlock)
{
    ViewParameters record;
    struct Case
    {
        uint32_t m_mask;
        const void* m_expected;
    };
    // Addresses are compared, so the record must answer with its own block and not a copy. Where
    // two bits are set the lower one decides: fog with camera gives the fog block. A lowest bit
    // the record does not hold gives null, without falling through to the next bit, as transform
    // with shadow shows.
    const Case cases[] = {
        {PacketComponentBit(EPacketComponent_Lighting), &record.GetLighting()},
        {PacketComponentBit(EPacketComponent_Fog) | PacketComponentBit(EPacketComponent_Camera), &record.GetFog()},
        {PacketComponentBit(EPacketComponent_Camera), &record.GetCamera()},
        {PacketComponentBit(EPacketComponent_Shadow), &record.GetShadow()},
        {PacketComponentBit(EPacketComponent_Envmap), &record.GetEnvmap()},
        {PacketComponentBit(EPacketComponent_TextureProjection), &record.GetTextureProjection()},
        // Components the record does not hold, and no component at all.
        {PacketComponentBit(EPacketComponent_Transform), nullptr},
        {PacketComponentBit(EPacketComponent_Transform) | PacketComponentBit(EPacketComponent_Shadow), nullptr},
        {PacketComponentBit(EPacketComponent_Bones), nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record.ComponentBlock(c.m_mask), c.m_expected) << std::hex << c.m_mask;
    // For these three components only the presence of a block is checked, not which one it is.
    EXPECT_NE(record.ComponentBlock(PacketComponentBit(EPacketComponent_AM2)), nullptr);
    EXPECT_NE(record.ComponentBlock(PacketComponentBit(EPacketComponent_UVScaleTransform)), nullptr);
    EXPECT_NE(record.ComponentBlock(PacketComponentBit(EPacketComponent_FadingSpecular)), nullptr);
}

TEST(ViewParametersTests, EmissivePairsAreNumberedFromOne)
{
    ViewParameters record;
    // Numbers outside 1 to 4 must give null, including the negative one, which would otherwise
    // index before the first pair.
    EXPECT_EQ(record.EmissivePair(0), nullptr);
    EXPECT_EQ(record.EmissivePair(5), nullptr);
    EXPECT_EQ(record.EmissivePair(-1), nullptr);
    const Vector4 expected[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
    for (int i = 1; i <= 4; ++i)
    {
        // The fatal assertion ends the test before the next line would dereference null.
        ASSERT_NE(record.EmissivePair(i), nullptr);
        // Pairs count from 1 and the table from 0, so pair 2 is compared with expected[1], {1, 0,
        // 0, 0}.
        ExpectParametersVector(*record.EmissivePair(i), expected[i - 1]);
    }
}

TEST(ViewParametersTests, SetCameraDerivesTheMatrices)
{
    ViewParameters record;
    Matrix44 camera;
    // An eye off all three axes gives the rotation and the translation non-zero parts, so a
    // missing transpose or sign would show.
    camera.MakeLookAt({10.0f, 5.0f, -3.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    record.SetCamera(camera);
    const CameraBlock& block = record.GetCamera();
    // The camera's own position lands at the camera-space origin.
    const Vector4 origin = block.m_worldToCamera.TransformPoint(camera.m_rows[3]);
    EXPECT_NEAR(origin.Length3(), 0.0f, 1e-4f);
    // A point at the near plane straight ahead has depth 0, one at the far plane depth 1.
    for (const auto& [distance, depth] : {std::pair{record.NearPlane(), 0.0f}, std::pair{8000.0f, 1.0f}})
    {
        // Row 2 of the camera frame points backwards, away from the target, so a point ahead is
        // reached by a negative step along it.
        const Vector4 ahead = camera.m_rows[3].Add3(camera.m_rows[2].Scale3(-distance));
        // Setting w to 1 makes the matrix translation apply; depth is then read after the divide
        // by p.w.
        const Vector4 p = block.m_worldToScreen.TransformPoint({ahead.x, ahead.y, ahead.z, 1.0f});
        EXPECT_NEAR(p.z / p.w, depth, 1e-3f) << distance;
        EXPECT_NEAR(p.x / p.w, 0.0f, 1e-4f);
    }
    // The camera direction is row 2 as stored, that is, the backward axis and not the line of
    // sight.
    ExpectParametersVector(record.CameraDirection(), camera.m_rows[2]);
}

TEST(ViewParametersTests, SetDirectionalLightNormalisesTheDirectionAndOpensTheColour)
{
    ViewParameters record;
    ViewLight light;
    // The length is 5, from 3 and 4, so the unit direction is -3 / 5 = -0.6 and 4 / 5 = 0.8.
    light.m_direction = {0.0f, -3.0f, 4.0f, 0.0f};
    light.m_colour = {0.5f, 0.25f, 0.125f, 0.0f};
    record.SetDirectionalLight(light);
    ExpectParametersVector(record.GetDirectionalLight().m_direction, {0.0f, -0.6f, 0.8f, 0.0f});
    // The colour went in with alpha 0 and must come out with alpha 1.
    ExpectParametersVector(record.GetDirectionalLight().m_colour, {0.5f, 0.25f, 0.125f, 1.0f});
    // One call fills two places, the kept light and the lighting block, and both must hold the
    // adjusted values.
    ExpectParametersVector(record.GetLighting().m_directionalDirection, {0.0f, -0.6f, 0.8f, 0.0f});
    ExpectParametersVector(record.GetLighting().m_directionalColour, {0.5f, 0.25f, 0.125f, 1.0f});
}

TEST(ViewParametersTests, ShadowFocusAverageKeepsAnOrthonormalFrame)
{
    ShadowFocusAccumulator focus;
    focus.Reset();
    // With nothing added there is no count to divide by, so the average must fall back to the
    // origin with w = 1.
    ExpectParametersVector(focus.Average().m_rows[3], {0.0f, 0.0f, 0.0f, 1.0f});
    focus.Add(FocusAt({10.0f, 0.0f, 0.0f, 1.0f}));
    focus.Add(FocusAt({20.0f, 4.0f, 0.0f, 1.0f}));
    const Matrix44 mean = focus.Average();
    // Positions are averaged per component: (10 + 20) / 2 = 15 and (0 + 4) / 2 = 2.
    ExpectParametersVector(mean.m_rows[3], {15.0f, 2.0f, 0.0f, 1.0f});
    // Averaging matrices can shrink or skew their axes, so unit length and right angles are
    // checked apart from the position.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(mean.m_rows[axis].Length3(), 1.0f, 1e-5f) << axis;
    EXPECT_NEAR(mean.m_rows[0].Dot3(mean.m_rows[1]), 0.0f, 1e-5f);
    EXPECT_NEAR(mean.m_rows[1].Dot3(mean.m_rows[2]), 0.0f, 1e-5f);
}

TEST(ViewParametersTests, ProjectorIsDarkWithoutAFocus)
{
    ViewParameters record;
    RenderParameterBlock parameters;
    const Vector4 colour{0.9f, 0.8f, 0.7f, 1.0f};
    parameters.SetRenderParameter(ERenderParameter_ProjectedHeadlightColour, &colour);
    // The accumulator is emptied first so that the update sees a focus count of zero.
    record.GetShadowFocus().Reset();
    // A null state is allowed here: colour and depth do not depend on a material lookup.
    record.UpdateProjector(parameters, nullptr);
    // The headlight colour is set in the parameters, yet without a focus it must not reach the
    // block.
    ExpectParametersVector(record.GetTextureProjection().m_lightColour, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(record.GetTextureProjection().m_projectorDepth, 0.0f);

    record.GetShadowFocus().Add(FocusAt({0.0f, 1.0f, 0.0f, 1.0f}));
    record.UpdateProjector(parameters, nullptr);
    ExpectParametersVector(record.GetTextureProjection().m_lightColour, colour);
    EXPECT_FLOAT_EQ(record.GetTextureProjection().m_projectorDepth, 20.0f);
    EXPECT_NEAR(record.GetTextureProjection().m_lightDirection.Length4(), 1.0f, 1e-5f);
}

TEST(ViewParametersTests, ProjectorAimsAtTheFocusAndTakesItsMaterialByFocusCount)
{
    RendererState state;
    ReservedListContainer container;
    // The projector material is looked up through the state, so the container has to be registered
    // before UpdateProjector runs.
    state.RegisterContainer(container);
    ViewParameters record;
    RenderParameterBlock parameters;
    record.GetShadowFocus().Reset();
    record.GetShadowFocus().Add(FocusAt({0.0f, 0.0f, 0.0f, 1.0f}));
    record.UpdateProjector(parameters, &state);
    ASSERT_NE(record.GetTextureProjection().m_projectorMaterial, nullptr);
    // Texture 0x105 identifies list 5, the one used for a single focus.
    EXPECT_EQ(record.GetTextureProjection().m_projectorMaterial->m_texture, 0x105u);

    // A point 50 units along the focus's z axis lies in the middle of the projected texture.
    const Vector4 p = record.GetTextureProjection().m_textureToWorld.TransformPoint({0.0f, 0.0f, 50.0f, 1.0f});
    EXPECT_NEAR(p.x / p.w, 0.5f, 1e-4f);
    EXPECT_NEAR(p.y / p.w, 0.5f, 1e-4f);

    // The second focus equals the first, so the average stays put and only the count changes,
    // which moves the choice to list 6.
    record.GetShadowFocus().Add(FocusAt({0.0f, 0.0f, 0.0f, 1.0f}));
    record.UpdateProjector(parameters, &state);
    ASSERT_NE(record.GetTextureProjection().m_projectorMaterial, nullptr);
    EXPECT_EQ(record.GetTextureProjection().m_projectorMaterial->m_texture, 0x106u);
    // The container was declared after the state and is destroyed before it, so it is taken out of
    // the state while both still exist.
    state.UnregisterContainer(container);
}

TEST(ViewParametersTests, RenderTargetTakesTheGivenSizeForTheScreenAndUnknownPairs)
{
    ViewParameters record;
    // Both keys in this test must end with the size passed in. The record offers it as floats and
    // as integers, and the two calls check one form each.
    record.SetRenderTarget(0x5555555555555555ull, 800, 600);
    EXPECT_EQ(record.GetRenderTargetKey(), 0x5555555555555555ull);
    EXPECT_FLOAT_EQ(record.GetTargetWidthPixels(), 800.0f);
    EXPECT_FLOAT_EQ(record.GetTargetHeightPixels(), 600.0f);
    record.SetRenderTarget(0x1234, 256, 256);
    EXPECT_EQ(record.GetTargetWidth(), 256u);
    EXPECT_EQ(record.GetTargetHeight(), 256u);
}

namespace
{
// The base fixture supplies the device and the call log; the class exists to give these tests
// their own suite name.
class ViewParametersDeviceTests : public GpuDeviceTest
{
};
} // namespace

TEST_F(ViewParametersDeviceTests, ViewportAndFogColourGoToTheDevice)
{
    // The state cache is a shared instance, so it is bound to this test's device first. Clearing
    // the log afterwards drops calls made during that setup, which keeps the zero counts below
    // meaningful.
    RenderStateCache::Instance().Initialise(Device());
    Log().Clear();
    ViewParameters record;
    record.SetTargetSize(640.0f, 480.0f);
    record.GetFog().m_colour = {1.0f, 0.5f, 0.0f, 0.2f};
    // An empty viewport sets nothing at all.
    record.ApplyViewportAndFog();
    EXPECT_EQ(Log().Count(EGraphicsCall_SetViewport), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetRenderState), 0u);

    record.SetViewportSize(0.5f, 0.5f);
    record.SetViewportOrigin(0.25f, 0.1f);
    record.ApplyViewportAndFog();
    const std::vector<RecordedCall> viewports = Log().Filter(EGraphicsCall_SetViewport);
    ASSERT_EQ(viewports.size(), 1u);
    // Fractions are scaled by the 640 x 480 target: x is 0.25 * 640 = 160, y is 0.1 * 480 = 48,
    // and the size is 320 x 240.
    EXPECT_EQ(viewports[0].Word(0), 160u);
    EXPECT_EQ(viewports[0].Word(1), 48u);
    EXPECT_EQ(viewports[0].Word(2), 320u);
    EXPECT_EQ(viewports[0].Word(3), 240u);
    bool fogColourSent = false;
    // The flag is overwritten at each fog colour call, so the last one sent decides. In 0xFFFF7F00
    // alpha is full although the fog's own is 0.2, and green 0.5 * 255 = 127.5 is cut to 0x7F.
    for (const RecordedCall& call : Log().Filter(EGraphicsCall_SetRenderState))
        if (call.Word(0) == ERenderState_FogColour)
            fogColourSent = call.Word(1) == 0xFFFF7F00u;
    EXPECT_TRUE(fogColourSent);
}

TEST(ViewParametersBinderSourceTests, AnswersFromTheRegisteredViewsRecord)
{
    RendererState state;
    DrawSubmitter submitter;
    ViewParameters record;
    state.RegisterView(submitter, record, 1);
    // The queries below use index 0, so the test stops here if registration gave the view another
    // id.
    ASSERT_EQ(submitter.GetViewId(), 0u);
    Matrix44 camera = Matrix44::Identity();
    camera.m_rows[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    record.SetCamera(camera);

    const ViewParametersBinderSource source(state);
    // The source is asked after SetCamera and must answer with the record's current matrices.
    ExpectParametersVector(source.GetCameraToWorld(0).m_rows[3], {1.0f, 2.0f, 3.0f, 1.0f});
    ExpectParametersVector(source.GetWorldToScreen(0).m_rows[3], record.GetCamera().m_worldToScreen.m_rows[3]);
    ExpectParametersVector(source.GetCameraToScreen(0).m_rows[2], record.GetCamera().m_cameraToScreen.m_rows[2]);
    Vector4 params;
    Vector4 colour;
    source.GetFogParams(0, params, colour);
    ExpectParametersVector(colour, record.GetFog().m_colour);
    // An index no view holds answers like the default source.
    ExpectParametersVector(source.GetCameraToWorld(7).m_rows[3], {0.0f, 0.0f, 0.0f, 1.0f});
    source.GetFogParams(7, params, colour);
    ExpectParametersVector(colour, {0.0f, 0.0f, 0.0f, 0.0f});
    // The record is destroyed before the state, so the view is unregistered while the record still
    // exists.
    state.UnregisterView(submitter);
}
