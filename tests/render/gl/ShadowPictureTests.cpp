// A stencil-shadowed frame through the whole renderer on the OpenGL device: the demo box with a
// shadow volume stands on the demo ground tile under a slanting sun. The shadow passes mark the
// ground the volume covers and the re-draw without the sun leaves it lit by the ambient light alone.
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/core/ViewLighting.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/ModelContainer.h"
#include "render/services/DrawRequest.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kGroundContainerId = 0x520;
constexpr int32_t kShadowBoxContainerId = 0x521;
constexpr int kShadowWindowEdge = 128;
/// The shadow list of a submodel (its flag mask selects shadow requests).
constexpr uint32_t kShadowList = 5;
constexpr uint32_t kShadowListMask = 0x20;

using Point = std::array<float, 3>;

/// One side of the box: its outward normal and its corners counter-clockwise seen from outside.
struct Side
{
    Point m_normal;
    std::array<Point, 4> m_corners;
};

/// The six sides of the box from (-h, 0, -h) to (h, 2h, h), each wound counter-clockwise from outside.
std::array<Side, 6> BoxSides(float h)
{
    // For each side: the normal n and two axes u, v with u x v = n.
    const Point axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    const float su[4] = {-1, 1, 1, -1};
    const float sv[4] = {-1, -1, 1, 1};
    std::array<Side, 6> sides{};
    for (int s = 0; s < 6; ++s)
    {
        const Point& n = axes[s][0];
        sides[s].m_normal = n;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 3; ++i)
                sides[s].m_corners[c][i] = h * (n[i] + su[c] * axes[s][1][i] + sv[c] * axes[s][2][i]) + (i == 1 ? h : 0.0f);
    }
    return sides;
}

/// Appends a quad as a triangle strip group of the shadow mesh, corners in winding order.
void AddQuad(ModelBlockSpec& spec, const std::array<Point, 4>& corners, const std::array<Point, 4>& normals)
{
    std::vector<uint8_t>& bytes = spec.m_vertexBuffers[0].m_vertices;
    const uint32_t base = uint32_t(bytes.size() / sizeof(ModelStaticVertex));
    for (int c = 0; c < 4; ++c)
    {
        // The shadow effect reads the position and the normal.
        ModelStaticVertex vertex{};
        std::memcpy(vertex.m_position, corners[c].data(), sizeof(vertex.m_position));
        std::memcpy(vertex.m_normal, normals[c].data(), sizeof(vertex.m_normal));
        vertex.m_colour = 0xFFFFFFFFu;
        const auto* raw = reinterpret_cast<const uint8_t*>(&vertex);
        bytes.insert(bytes.end(), raw, raw + sizeof(vertex));
    }
    ModelGroupSpec group;
    group.m_indexStart = uint32_t(spec.m_indices.size());
    group.m_indexCount = 4;
    group.m_materialHandle = ModelFormat::kHandleThisContainer << 16;
    // A strip 0, 1, 3, 2 covers the quad 0, 1, 2, 3 keeping its winding.
    for (uint32_t corner : {0u, 1u, 3u, 2u})
        spec.m_indices.push_back(uint16_t(base + corner));
    spec.m_groups.push_back(group);
}

/// The demo box with a closed shadow volume in its shadow list: its six sides, and on every edge
/// a quad of no area joining the two sides' corners, which the shadow effect stretches into a
/// wall when it pushes one side away from the light and not the other.
ModelBlockSpec BoxWithShadowVolume()
{
    ModelBlockSpec spec = DemoModelData::BoxSpec();
    const uint32_t first = uint32_t(spec.m_groups.size());
    const std::array<Side, 6> sides = BoxSides(0.5f);
    for (const Side& side : sides)
        AddQuad(spec, side.m_corners, {side.m_normal, side.m_normal, side.m_normal, side.m_normal});
    // Each edge runs P -> Q round one side and Q -> P round its neighbour: the quad Q P P' Q' (primes
    // on the neighbour) keeps the winding of both.
    for (size_t a = 0; a < sides.size(); ++a)
        for (int i = 0; i < 4; ++i)
        {
            const Point& p = sides[a].m_corners[i];
            const Point& q = sides[a].m_corners[(i + 1) % 4];
            for (size_t b = a + 1; b < sides.size(); ++b)
                for (int j = 0; j < 4; ++j)
                    if (sides[b].m_corners[j] == q && sides[b].m_corners[(j + 1) % 4] == p)
                        AddQuad(spec, {q, p, p, q},
                                {sides[a].m_normal, sides[a].m_normal, sides[b].m_normal, sides[b].m_normal});
        }
    ModelSubmodelSpec& submodel = spec.m_submodels[0];
    submodel.m_drawLists[kShadowList].push_back({first, uint32_t(spec.m_groups.size()) - first, 0});
    submodel.m_listMasks[kShadowList] = kShadowListMask;
    return spec;
}

/// Looks at the box on the ground from above and in front, the sun slanting down towards +x.
class ShadowHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        Matrix44 camera;
        camera.MakeLookAt({0.5f, 6.0f, 5.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        view.SetCamera(camera);
        view.SetLightingLock(0);
        view.SetAmbientColour({0.3f, 0.3f, 0.3f, 1.0f});
        view.SetDirectionalLight(ViewLight{{1.0f, -1.0f, 0.0f, 0.0f}, {0.7f, 0.7f, 0.7f, 1.0f}}, nullptr);
        Draw(view, kGroundContainerId, DrawRequestFlags::kLowDetail);
        Draw(view, kShadowBoxContainerId, DrawRequestFlags::kLowDetail | DrawRequestFlags::kCastShadow);
        m_view = &view;
    }
    RenderView* m_view = nullptr;

private:
    static void Draw(RenderView& view, int32_t container, uint32_t flags)
    {
        DrawRequest request;
        request.m_world = Matrix44::Identity();
        request.m_handle = uint32_t(container) << 16;
        request.m_flags = flags;
        view.DrawModel(request);
    }
};

class ShadowPictureTest : public RendererPictureTest
{
protected:
    ShadowPictureTest() : RendererPictureTest("ShadowPicture", kShadowWindowEdge, kShadowWindowEdge) {}

    void Load(ModelContainer& container, int32_t id, const ModelBlockSpec& spec, std::vector<uint8_t>& block)
    {
        std::string error;
        ASSERT_TRUE(ModelBlockWriter::Write(spec, block, error)) << error;
        container.RequestId(id, -1);
        ASSERT_TRUE(container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    }
};
} // namespace

TEST_F(ShadowPictureTest, TheBoxsShadowOnTheGroundIsDarkerThanTheLitGroundBesideIt)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    ModelContainer ground(GetRendererState(), &ResourceRegistry::Get());
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    std::vector<uint8_t> groundBlock;
    std::vector<uint8_t> boxBlock;
    ASSERT_NO_FATAL_FAILURE(Load(ground, kGroundContainerId, DemoModelData::GroundTileSpec(), groundBlock));
    ASSERT_NO_FATAL_FAILURE(Load(box, kShadowBoxContainerId, BoxWithShadowVolume(), boxBlock));
    ShadowHook hook;
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);

    const MatteRoadScope matte;
    renderer.RenderFrame();
    renderer.RenderFrame();
    PresentedFrame frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    ASSERT_NE(hook.m_view, nullptr);
    // The sun comes down at 45 degrees towards +x: the box's shadow covers the ground from x 0.5
    // to 1.5 behind it; the ground in front of the box and beyond the shadow takes the sun.
    const int shadowed = BrightnessAt(frame, *view, {1.0f, 0.0f, 0.0f, 1.0f});
    const int litBeside = BrightnessAt(frame, *view, {1.0f, 0.0f, 1.2f, 1.0f});
    const int litBeyond = BrightnessAt(frame, *view, {2.2f, 0.0f, 0.0f, 1.0f});
    ASSERT_GE(shadowed, 0);
    ASSERT_GE(litBeside, 0);
    ASSERT_GE(litBeyond, 0);
    EXPECT_LT(shadowed * 10, litBeside * 7) << "shadow " << shadowed << ", lit ground beside " << litBeside;
    EXPECT_LT(shadowed * 10, litBeyond * 7) << "shadow " << shadowed << ", lit ground beyond " << litBeyond;
    EXPECT_GT(shadowed, 0) << "the ambient light still reaches the shadowed ground";

    renderer.DestroyView(view);
    EXPECT_TRUE(box.Unload(false));
    EXPECT_TRUE(ground.Unload(false));
}
