/*
 * Tests the view alone and with a culler: projection, fog, light, shadow focus, view counts, and
 * its verdict on boxes, models and request batches. The culling tests place a cube ahead of or
 * behind a camera at the origin. State set by one call governs later ones: the lighting lock
 * decides whether a light is stored, the stored shadow direction stretches boxes in the shadow
 * test, and attaching a culler resets it. View counts and shared containers are static, so the
 * tests that count views first demand a count of zero.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"
#include "render/services/DrawRequest.h"
#include "render/services/DrawRequestBatch.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RendererState.h"
#include "render/core/RenderView.h"
#include "render/services/VisibilityCuller.h"
#include "tests/render/CubeViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
Matrix44 PlacedAt(float x, float y, float z)
{
    Matrix44 world = Matrix44::Identity();
    world.m_rows[3] = {x, y, z, 1.0f};
    return world;
}

/// A view whose camera sits at the origin looking down −z, with a culler fed from it.
class RenderViewCullingTests : public testing::Test
{
protected:
    void SetUp() override
    {
        m_view.SetCamera(Matrix44::Identity());
        m_view.SetOccluderSet(&m_culler);
        m_culler.EnableFrustum(true);
    }

    bool Visible(float x, float y, float z, bool shadowTest) const
    {
        return m_view.IsSubmodelVisible(&m_cube, PlacedAt(x, y, z), 1, shadowTest);
    }

    RenderView m_view{RenderView::kTypeScreen};
    VisibilityCuller m_culler;
    RenderSubmodel m_cube = UnitCube();
};
} // namespace

TEST(RenderViewTests, ProjectPutsTheViewAxisAtTheCentre)
{
    RenderView view(RenderView::kTypeScreen);
    Matrix44 camera;
    const Vector4 eye{12.0f, 3.0f, -7.0f, 1.0f};
    const Vector4 target{-4.0f, 1.0f, 9.0f, 1.0f};
    camera.MakeLookAt(eye, target, {0.0f, 1.0f, 0.0f, 0.0f});
    view.SetCamera(camera);
    for (float depth : {0.5f, 5.0f, 300.0f, 7000.0f})
    {
        // Row 2 of the camera matrix points backwards, so a negative scale walks ahead of the eye.
        // Each point on that axis must land at 0.5, 0.5 with its distance in w. The tolerance for
        // w grows with depth, to 0.7 at 7000, because float rounding does too.
        const Vector4 ahead = eye.Add3(camera.m_rows[2].Scale3(-depth));
        const Vector4 screen = view.Project({ahead.x, ahead.y, ahead.z, 1.0f});
        EXPECT_NEAR(screen.x, 0.5f, 1e-4f) << depth;
        EXPECT_NEAR(screen.y, 0.5f, 1e-4f) << depth;
        EXPECT_NEAR(screen.w, depth, depth * 1e-4f) << depth;
    }
    // Up on the screen is a smaller y, right a larger x.
    const Vector4 upRight = eye.Add3(camera.m_rows[2].Scale3(-10.0f)).Add3(camera.m_rows[1]).Add3(camera.m_rows[0]);
    const Vector4 screen = view.Project({upRight.x, upRight.y, upRight.z, 1.0f});
    EXPECT_GT(screen.x, 0.5f);
    EXPECT_LT(screen.y, 0.5f);
}

TEST(RenderViewTests, FogIsStoredWithTheViewAdjustments)
{
    RenderView view(RenderView::kTypeScreen);
    ViewFog fog;
    fog.m_nearDistance = 10.0f;
    fog.m_farDistance = 100.0f;
    fog.m_farValue = 100.0f;
    view.SetFog(fog);
    // The stored block does not hold the numbers passed in: distances of 10 and 100 went in, while
    // the start reads 38 and the end 16.7. Readers of the block must not expect the end to lie
    // beyond the start.
    EXPECT_FLOAT_EQ(view.GetParameters().GetFog().m_fogStart, 38.0f);
    EXPECT_NEAR(view.GetParameters().GetFog().m_fogEnd, 16.7f, 1e-4f);
    EXPECT_FLOAT_EQ(view.GetParameters().GetFog().m_fogClamp, 80.0f);
}

TEST(RenderViewTests, DirectionalLightWaitsForTheLockToOpen)
{
    RenderView view(RenderView::kTypeScreen);
    // Copied by value, since a reference into the block would change along with it and hide a
    // store.
    const Vector4 before = view.GetParameters().GetLighting().m_directionalColour;
    ViewLight light;
    light.m_direction = {0.0f, -2.0f, 0.0f, 0.0f};
    light.m_colour = {0.1f, 0.2f, 0.3f, 0.0f};
    // The view starts out locked, so this call must leave the colour as it was and the shadow axis
    // at 0.
    view.SetDirectionalLight(light, nullptr);
    EXPECT_FLOAT_EQ(view.GetParameters().GetLighting().m_directionalColour.x, before.x);
    EXPECT_EQ(view.GetShadowAxis().m_axis, 0u);

    view.SetLightingLock(0);
    // With no shadow direction given, the light's own is used and normalised: (0, -2, 0) becomes y
    // = -1, and y, as its largest part, becomes the shadow axis.
    view.SetDirectionalLight(light, nullptr);
    const LightingBlock& lighting = view.GetParameters().GetLighting();
    EXPECT_FLOAT_EQ(lighting.m_directionalColour.z, 0.3f);
    EXPECT_FLOAT_EQ(lighting.m_directionalFadeColour.w, 1.0f);
    EXPECT_FLOAT_EQ(view.GetParameters().GetShadow().m_direction.y, -1.0f);
    EXPECT_EQ(view.GetShadowAxis().m_axis, ShadowAxis::kY);
    EXPECT_EQ(view.GetShadowAxis().m_negative, 0u);

    // A separate shadow direction, normalised, decides the shadow axis.
    const Vector4 shadow{-4.0f, -1.0f, 0.0f, 0.0f};
    // (-4, -1, 0) has length 4.12 and becomes about (-0.97, -0.24, 0), so x now outweighs y and
    // the axis changes.
    view.SetDirectionalLight(light, &shadow);
    EXPECT_NEAR(view.GetParameters().GetShadow().m_direction.Length3(), 1.0f, 1e-5f);
    EXPECT_EQ(view.GetShadowAxis().m_axis, ShadowAxis::kX);
}

TEST(RenderViewTests, FieldOfViewAndAspectShapeTheCamerasProjection)
{
    RenderView view(RenderView::kTypeScreen);
    view.SetFieldOfView(1.1f);
    view.SetAspect(1.25f);
    view.SetCamera(Matrix44::Identity());
    // Half of the 1.1 radian field is 0.55. At depth 10 that reaches 6.13 to the side and, divided
    // by the aspect of 1.25, 4.9 up. Those two points must land on the right edge, x = 1, and the
    // top edge, y = 0.
    const float halfWidth = std::tan(0.55f) * 10.0f;
    EXPECT_NEAR(view.Project({halfWidth, 0.0f, -10.0f, 1.0f}).x, 1.0f, 1e-4f) << "the field of view spans the width";
    EXPECT_NEAR(view.Project({0.0f, halfWidth / 1.25f, -10.0f, 1.0f}).y, 0.0f, 1e-4f)
        << "the height is the width over the aspect";
}

TEST(RenderViewTests, TheThirdMainViewGetsThePostProcessing)
{
    // The count is static, so a main view left alive by another test would shift which one is
    // third.
    ASSERT_EQ(RenderView::GetMainViewCount(), 0u);
    std::vector<std::unique_ptr<RenderView>> views;
    for (int i = 0; i < 4; ++i)
        views.push_back(std::make_unique<RenderView>(RenderView::kTypeMain));
    const RenderView screen(RenderView::kTypeScreen);
    EXPECT_FALSE(views[0]->GetParameters().GetPostProcessing());
    EXPECT_FALSE(views[1]->GetParameters().GetPostProcessing());
    EXPECT_TRUE(views[2]->GetParameters().GetPostProcessing());
    EXPECT_FALSE(views[3]->GetParameters().GetPostProcessing());
    EXPECT_FALSE(screen.GetParameters().GetPostProcessing());
    EXPECT_EQ(RenderView::GetMainViewCount(), 4u);
    views.clear();
    EXPECT_EQ(RenderView::GetMainViewCount(), 0u);
}

TEST(RenderViewTests, ShadowFocusReaimsTheProjector)
{
    RenderView view(RenderView::kTypeScreen);
    view.GetParameters().BeginFrame();
    EXPECT_FLOAT_EQ(view.GetParameters().GetTextureProjection().m_projectorDepth, 0.0f);
    // One focus is enough to take the projector depth from 0 to 20. The next BeginFrame empties
    // the focus list, so a focus has to be added again in each frame.
    view.AddShadowFocus(PlacedAt(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(view.GetParameters().GetShadowFocus().m_count, 1u);
    EXPECT_FLOAT_EQ(view.GetParameters().GetTextureProjection().m_projectorDepth, 20.0f);
    view.GetParameters().BeginFrame();
    EXPECT_EQ(view.GetParameters().GetShadowFocus().m_count, 0u);
}

TEST_F(RenderViewCullingTests, FrustumKeepsWhatLiesAhead)
{
    EXPECT_TRUE(Visible(0.0f, 0.0f, -20.0f, false));
    EXPECT_TRUE(Visible(0.0f, 0.0f, -5000.0f, false));
    EXPECT_FALSE(Visible(0.0f, 0.0f, 20.0f, false));
    EXPECT_FALSE(Visible(500.0f, 0.0f, -20.0f, false));
    EXPECT_FALSE(Visible(0.0f, 500.0f, -20.0f, false));
    // A box straddling the camera is kept.
    EXPECT_TRUE(Visible(0.0f, 0.0f, 0.0f, false));
    EXPECT_FALSE(m_view.IsSubmodelVisible(nullptr, PlacedAt(0.0f, 0.0f, -20.0f), 1, true));
}

TEST_F(RenderViewCullingTests, ShadowTestKeepsModelsWhoseShadowReachesIn)
{
    m_view.SetLightingLock(0);
    ViewLight light;
    light.m_direction = {0.0f, 0.0f, 1.0f, 0.0f};
    m_view.SetDirectionalLight(light, nullptr);
    // The box is stretched 25 units along the negated shadow direction (towards −z).
    EXPECT_FALSE(Visible(0.0f, 0.0f, 20.0f, false));
    // At z = 20 the stretch of 25 carries the box to about -5, ahead of the camera. At 40 it ends
    // near 15, which is still behind.
    EXPECT_TRUE(Visible(0.0f, 0.0f, 20.0f, true));
    EXPECT_FALSE(Visible(0.0f, 0.0f, 40.0f, true));
}

TEST_F(RenderViewCullingTests, TestBoundsWithoutCullerOrFrustum)
{
    Vector4 corners[8];
    // Corners go in as world positions. The cube first stands at z = 30, behind the camera; taking
    // 60 from each corner then moves it to -30.
    for (int i = 0; i < 8; ++i)
        corners[i] = {m_cube.m_boxCorners[i][0], m_cube.m_boxCorners[i][1], m_cube.m_boxCorners[i][2] + 30.0f, 1.0f};
    EXPECT_FALSE(m_view.TestBounds(corners, true, true, 1));
    for (Vector4& corner : corners)
        corner.z -= 60.0f;
    EXPECT_TRUE(m_view.TestBounds(corners, true, true, 1));
    // With clip volumes tested, a mask the culler does not share counts as outside them.
    m_culler.SetMask(0);
    EXPECT_FALSE(m_view.TestBounds(corners, true, true, 1));
    // The second argument turns the clip volume test on; with it off, the mask of 0 no longer
    // rules the box out.
    EXPECT_TRUE(m_view.TestBounds(corners, false, true, 1));

    m_view.SetOccluderSet(nullptr);
    EXPECT_TRUE(m_view.TestBounds(corners, true, true, 1));
    EXPECT_TRUE(Visible(0.0f, 0.0f, 20.0f, false));
}

TEST_F(RenderViewCullingTests, AResetCullerCullsUntilItsFrustumIsOn)
{
    // SetUp already attached this culler and enabled its frustum. Attaching it once more undoes
    // that, so a cube that is visible at this place in FrustumKeepsWhatLiesAhead is now culled.
    m_view.SetOccluderSet(&m_culler);
    EXPECT_FALSE(Visible(0.0f, 0.0f, -20.0f, false));
}

namespace
{
class RenderViewSharedGeometryTests : public GpuDeviceTest
{
protected:
    RendererState m_state;
};
} // namespace

TEST_F(RenderViewSharedGeometryTests, FirstLiveViewMakesTheSharedContainersAndTheLastFreesThem)
{
    ASSERT_EQ(RenderView::GetLiveViewCount(), 0u);
    auto first = std::make_unique<RenderView>(RenderView::kTypeScreen);
    auto second = std::make_unique<RenderView>(RenderView::kTypeScreen);
    // The first view to be initialised makes both containers and registers them with the state
    // under their fixed handles. The second finds them there and must not replace them.
    first->Initialise(m_state);
    BufferContainer* vertices = RenderView::GetSharedVertexContainer();
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(RenderView::GetSharedIndexContainer(), nullptr);
    EXPECT_EQ(m_state.GetContainer(RenderView::kDynamicVertexHandle), vertices);
    EXPECT_EQ(m_state.GetContainer(RenderView::kDynamicIndexHandle), RenderView::GetSharedIndexContainer());
    EXPECT_EQ(vertices->GetElementCount(), 6000u);
    EXPECT_EQ(RenderView::GetSharedIndexContainer()->GetElementCount(), 600u);
    second->Initialise(m_state);
    EXPECT_EQ(RenderView::GetSharedVertexContainer(), vertices);
    EXPECT_EQ(RenderView::GetLiveViewCount(), 2u);

    // The first view of a frame starts the shared geometry again; a later view appends.
    const std::vector<uint8_t> quads(8 * 24, 0x22);
    // Eight vertices of 24 bytes each. The write moves the position to 8, Render with false keeps
    // it there, and Render with true puts it back to 0, so later writes go over the earlier
    // vertices.
    ASSERT_EQ(vertices->Write({8, quads.data(), RenderView::kDynamicVertexHandle}), 8u);
    second->Render(RenderViewport{}, false);
    EXPECT_EQ(vertices->GetWritePosition(0), 8u);
    first->Render(RenderViewport{}, true);
    EXPECT_EQ(vertices->GetWritePosition(0), 0u);

    // Release takes the first view off the live count though its object remains. The second view
    // keeps the containers alive; its destructor, with no Release before it, frees them and clears
    // the vertex handle from the state.
    first->Release();
    EXPECT_EQ(RenderView::GetSharedVertexContainer(), vertices);
    second.reset();
    EXPECT_EQ(RenderView::GetLiveViewCount(), 0u);
    EXPECT_EQ(RenderView::GetSharedVertexContainer(), nullptr);
    EXPECT_EQ(m_state.GetContainer(RenderView::kDynamicVertexHandle), nullptr);
}

namespace
{
class RenderViewModelTests : public CubeViewTest
{
protected:
    RenderViewModelTests() : CubeViewTest(0x0123) {}
};
} // namespace

TEST_F(RenderViewModelTests, ModelVisibilityResolvesTheHandle)
{
    EXPECT_TRUE(m_view.IsModelVisible(PlacedAt(0.0f, 0.0f, -30.0f), 0x01230000u, 1));
    EXPECT_FALSE(m_view.IsModelVisible(PlacedAt(0.0f, 0.0f, 300.0f), 0x01230000u, 1));
    // A handle that names no submodel is never visible, culler or not.
    EXPECT_FALSE(m_view.IsModelVisible(PlacedAt(0.0f, 0.0f, -30.0f), 0x01240000u, 1));
    // With no culler the position stops mattering but the handle does not: container 0x0124 is
    // still refused, while the cube 300 behind the camera is accepted.
    m_view.SetOccluderSet(nullptr);
    EXPECT_FALSE(m_view.IsModelVisible(PlacedAt(0.0f, 0.0f, -30.0f), 0x01240000u, 1));
    EXPECT_TRUE(m_view.IsModelVisible(PlacedAt(0.0f, 0.0f, 300.0f), 0x01230000u, 1));
}

namespace
{
/// Records the requests a batch hands on, in order.
class RecordingSink final : public DrawRequestBatchSink
{
public:
    // Keeps pointers and not copies, so a test can check that the batch hands on the caller's own
    // elements. Those have to outlive the comparison.
    void HandOn(const DrawRequest* const* requests, uint32_t count) override
    {
        m_calls.push_back(count);
        for (uint32_t i = 0; i < count; ++i)
            m_requests.push_back(requests[i]);
    }

    std::vector<const DrawRequest*> m_requests;
    std::vector<uint32_t> m_calls;
};

/// A batch element as callers lay them out: a request followed by data of their own (176 bytes).
struct BatchElement
{
    DrawRequest m_request;
    uint8_t m_own[48] = {};
};
// This is the stride the batch must step by: 128 bytes of request and 48 of the caller's own.
static_assert(sizeof(BatchElement) == 176);

constexpr uint32_t kCubeHandle = 0x01230000u;

class RenderViewRequestTests : public CubeViewTest
{
protected:
    RenderViewRequestTests() : CubeViewTest(uint16_t(kCubeHandle >> 16)) {}

    static DrawRequest Request(float z, uint32_t flags, uint32_t handle = kCubeHandle)
    {
        DrawRequest request{};
        request.m_world = PlacedAt(0.0f, 0.0f, z);
        request.m_handle = handle;
        request.m_occluderMask = 1;
        request.m_flags = flags;
        return request;
    }
};
} // namespace

TEST_F(RenderViewRequestTests, ModelRequestsFollowFlagsHandleAndCulling)
{
    struct Case
    {
        const char* m_name;
        DrawRequest m_request;
        bool m_accepted;
    };
    // Flag 0x100 skips culling, 0x20 asks for the shadow test, and a flags word of 0 is refused
    // even for a visible model. The 0x20 case is refused at 30 behind; it passes further down,
    // with a light stored and the cube 20 behind, within reach of the 25 unit stretch.
    const Case cases[] = {
        {"ahead", Request(-30.0f, 1), true},
        {"flags zero", Request(-30.0f, 0), false},
        {"unknown handle", Request(-30.0f, 1, 0x01240000u), false},
        {"behind", Request(30.0f, 1), false},
        {"behind, never culled", Request(30.0f, 0x100), true},
        {"behind, shadow reaches in", Request(30.0f, 0x20), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_view.AcceptModelRequest(c.m_request), c.m_accepted) << c.m_name;

    // With a shadow towards the camera the shadow test keeps the box behind it.
    m_view.SetLightingLock(0);
    ViewLight light;
    light.m_direction = {0.0f, 0.0f, 1.0f, 0.0f};
    m_view.SetDirectionalLight(light, nullptr);
    EXPECT_TRUE(m_view.AcceptModelRequest(Request(20.0f, 0x20)));
    EXPECT_FALSE(m_view.AcceptModelRequest(Request(20.0f, 0x01)));

    DrawRequestExtended extended;
    extended.m_world = PlacedAt(0.0f, 0.0f, -30.0f);
    extended.m_handle = kCubeHandle;
    EXPECT_TRUE(m_view.AcceptExtendedRequest(extended));
    extended.m_world = PlacedAt(0.0f, 0.0f, 300.0f);
    EXPECT_FALSE(m_view.AcceptExtendedRequest(extended));
}

TEST_F(RenderViewRequestTests, BatchKeepsSurvivorsInOrderAndShadowOnlyRequestsLoseTheirDrawBits)
{
    BatchElement elements[6];
    elements[0].m_request = Request(-30.0f, 0x1);
    elements[1].m_request = Request(-30.0f, 0);               // draws nothing
    elements[2].m_request = Request(30.0f, 0x1);              // out of view
    elements[3].m_request = Request(30.0f, 0x421 | 0x8);      // out of view, casts a shadow
    elements[4].m_request = Request(30.0f, 0x100);            // never culled
    elements[5].m_request = Request(-30.0f, 0x1, 0x01240000u);
    RecordingSink sink;
    DrawRequestBatch batch(sink);
    EXPECT_EQ(m_view.CullModelBatch(&elements[0].m_request, 6, sizeof(BatchElement), false, batch), 3u);
    ASSERT_EQ(sink.m_requests.size(), 3u);
    EXPECT_EQ(sink.m_requests[0], &elements[0].m_request);
    EXPECT_EQ(sink.m_requests[1], &elements[3].m_request);
    EXPECT_EQ(sink.m_requests[2], &elements[4].m_request);
    // The batch edits the caller's request in place: 0x429 loses 0x400, 0x8 and 0x1 and keeps the
    // shadow bit 0x20. AcceptModelRequest refuses a 0x20 request at this same distance, while the
    // batch keeps it as a caster.
    EXPECT_EQ(elements[3].m_request.m_flags, 0x20u);
    EXPECT_EQ(elements[0].m_request.m_flags, 0x1u);
}

TEST_F(RenderViewRequestTests, BatchLongerThanTheListHandsOnEveryRequest)
{
    constexpr uint32_t kCount = 150;
    // Every request is visible, so none may be dropped by culling; what is tested is that the
    // batch passes on its full list and carries on without losing or reordering requests.
    std::vector<DrawRequest> requests(kCount, Request(-30.0f, 0x1));
    RecordingSink sink;
    DrawRequestBatch batch(sink);
    EXPECT_EQ(m_view.CullModelBatch(requests.data(), kCount, sizeof(DrawRequest), false, batch), kCount);
    ASSERT_EQ(sink.m_requests.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        EXPECT_EQ(sink.m_requests[i], &requests[i]) << i;
}

TEST_F(RenderViewRequestTests, WithoutACullerOnlyTheUnculledBatchKeepsOrdinaryRequests)
{
    // IsModelVisible accepts a known model when no culler is set, but the batch then drops
    // ordinary requests and keeps the one flagged 0x100. Passing true as the fourth argument keeps
    // both.
    m_view.SetOccluderSet(nullptr);
    DrawRequest requests[2] = {Request(30.0f, 0x1), Request(30.0f, 0x100)};
    RecordingSink sink;
    DrawRequestBatch batch(sink);
    EXPECT_EQ(m_view.CullModelBatch(requests, 2, sizeof(DrawRequest), false, batch), 1u);
    EXPECT_EQ(sink.m_requests.back(), &requests[1]);
    EXPECT_EQ(m_view.CullModelBatch(requests, 2, sizeof(DrawRequest), true, batch), 2u);
}
