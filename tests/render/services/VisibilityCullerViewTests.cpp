// A view's model cull through its culler: the frustum from its near rectangle, an occluder ahead of
// the camera and a clip volume, for single requests and for a batch.
#include "render/services/DrawRequest.h"
#include "render/services/DrawRequestBatch.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/services/VisibilityCuller.h"
#include "tests/render/CubeViewFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr uint32_t kCubeHandle = 0x02310000u;
constexpr uint32_t kDrawNothing = 0;
constexpr uint32_t kDraw = 0x1;

class CountingSink final : public DrawRequestBatchSink
{
public:
    void HandOn(const DrawRequest* const*, uint32_t count) override { m_count += count; }
    uint32_t m_count = 0;
};

/// The default view at the origin looking down −z, its culler's frustum on and one occluder,
/// 6 across, 10 ahead.
class VisibilityCullerViewTests : public CubeViewTest
{
protected:
    VisibilityCullerViewTests() : CubeViewTest(uint16_t(kCubeHandle >> 16)) {}

    void SetUp() override
    {
        CubeViewTest::SetUp();
        m_culler.AddOccluder({-3.0f, -3.0f, -10.0f, 1.0f}, {3.0f, -3.0f, -10.0f, 1.0f}, {3.0f, 3.0f, -10.0f, 1.0f},
                             {-3.0f, 3.0f, -10.0f, 1.0f});
    }
    void TearDown() override
    {
        SetOccluderSwitch(true);
        CubeViewTest::TearDown();
    }

    static DrawRequest Request(float x, float z, uint32_t flags)
    {
        DrawRequest request{};
        request.m_world = Matrix44::Identity();
        request.m_world.m_rows[3] = {x, 0.0f, z, 1.0f};
        request.m_handle = kCubeHandle;
        request.m_occluderMask = 1;
        request.m_flags = flags;
        return request;
    }
    bool Batched(DrawRequest request)
    {
        CountingSink sink;
        DrawRequestBatch batch(sink);
        return m_view.CullModelBatch(&request, 1, sizeof(DrawRequest), false, batch) == 1;
    }
};

struct CullCase
{
    const char* m_name;
    float m_x, m_z;
    uint32_t m_flags;
    bool m_drawn;
    bool m_drawnWithoutOccluders;
};

const CullCase kCullCases[] = {
    {"draws nothing", 15.0f, -30.0f, kDrawNothing, false, false},
    {"behind the occluder", 0.0f, -30.0f, kDraw, false, true},
    {"behind the occluder, never culled", 0.0f, -30.0f, DrawRequestFlags::kNoCulling, true, true},
    {"beside the occluder", 15.0f, -30.0f, kDraw, true, true},
    {"in front of the occluder", 0.0f, -5.0f, kDraw, true, true},
    {"behind the camera", 0.0f, 30.0f, kDraw, false, false},
    {"behind the camera, never culled", 0.0f, 30.0f, DrawRequestFlags::kNoCulling, true, true},
};
} // namespace

TEST_F(VisibilityCullerViewTests, TheViewCullsByFrustumAndOccluder)
{
    ASSERT_EQ(m_culler.GetVolumeCount(), 2);
    for (const CullCase& c : kCullCases)
    {
        EXPECT_EQ(m_view.AcceptModelRequest(Request(c.m_x, c.m_z, c.m_flags)), c.m_drawn) << c.m_name;
        EXPECT_EQ(Batched(Request(c.m_x, c.m_z, c.m_flags)), c.m_drawn) << c.m_name;
    }
    // With the occluder switch off only the frustum culls.
    SetOccluderSwitch(false);
    for (const CullCase& c : kCullCases)
    {
        EXPECT_EQ(m_view.AcceptModelRequest(Request(c.m_x, c.m_z, c.m_flags)), c.m_drawnWithoutOccluders) << c.m_name;
        EXPECT_EQ(Batched(Request(c.m_x, c.m_z, c.m_flags)), c.m_drawnWithoutOccluders) << c.m_name;
    }
}

TEST_F(VisibilityCullerViewTests, TestBoundsAppliesTheClipVolumesOfTheMask)
{
    Vector4 beside[8];
    for (int i = 0; i < 8; ++i)
        beside[i] = {15.0f + ((i & 1) != 0 ? 1.0f : -1.0f), (i & 2) != 0 ? 1.0f : -1.0f,
                     -30.0f + ((i & 4) != 0 ? 1.0f : -1.0f), 1.0f};
    // A portal straight ahead, through which the box beside the occluder is not seen.
    m_culler.SetMask(0);
    m_culler.AddClipVolume({-2.0f, -2.0f, -20.0f, 1.0f}, {2.0f, -2.0f, -20.0f, 1.0f}, {2.0f, 2.0f, -20.0f, 1.0f},
                           {-2.0f, 2.0f, -20.0f, 1.0f}, 1);
    EXPECT_FALSE(m_view.TestBounds(beside, true, true, 1));
    EXPECT_TRUE(m_view.TestBounds(beside, true, false, 1));
    EXPECT_TRUE(m_view.TestBounds(beside, false, true, 1));
    // A zone with no portal in view is not seen at all; a masked zone is not tested.
    EXPECT_FALSE(m_view.TestBounds(beside, true, true, 2));
    m_culler.SetMask(1);
    EXPECT_TRUE(m_view.TestBounds(beside, true, true, 1));
    EXPECT_FALSE(m_view.AcceptModelRequest(Request(0.0f, -30.0f, kDraw)));
}
