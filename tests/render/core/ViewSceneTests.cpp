// A lit, fogged scene through the whole renderer on the null (recording) backend: the packed effect
// archive, one demo model attached directly, a view with a fixed camera, a directional light and
// fog, and one frame.
#include "core/files/ChunkArchive.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullWindowSystem.h"
#include "render/services/DrawRequest.h"
#include "render/device/HandlePools.h"
#include "render/resources/ModelContainer.h"
#include "render/device/RenderDevice.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewLighting.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PackedEffectFiles.h"
#include "tests/support/SampleModelArchive.h"
#include "tools/content/DemoModelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
/// The container id the test gives the demo box.
constexpr int32_t kBoxContainerId = 0x500;
constexpr uint32_t kBoxHandle = uint32_t(kBoxContainerId) << 16;

/// Looks at the box from 6 m behind and 3 m above, down its -z axis, under a low sun and in fog.
class BoxSceneHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        Matrix44 camera = Matrix44::Identity();
        camera.m_rows[3] = {0.0f, 3.0f, 6.0f, 1.0f};
        view.SetCamera(camera);
        view.SetLightingLock(0);
        ViewLight sun;
        sun.m_direction = {-0.5f, -1.0f, -0.3f, 0.0f};
        sun.m_colour = {1.0f, 0.95f, 0.8f, 1.0f};
        view.SetDirectionalLight(sun, nullptr);
        ViewFog fog;
        fog.m_nearDistance = 10.0f;
        fog.m_farDistance = 300.0f;
        fog.m_farValue = 1.0f;
        fog.m_colour = {0.6f, 0.7f, 0.8f, 1.0f};
        view.SetFog(fog);

        DrawRequest request;
        request.m_world = Matrix44::Identity();
        request.m_handle = kBoxHandle;
        request.m_flags = DrawRequestFlags::kLowDetail;
        view.DrawModel(request);
        ++m_draws;
    }
    int m_draws = 0;
};

class ViewSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        std::string error;
        ASSERT_TRUE(PutPackedEffects(m_files, error)) << error;
        ASSERT_TRUE(BuildSampleModelArchive(m_modelBytes, error)) << error;
        ASSERT_TRUE(m_models.AttachImage(m_modelBytes.data(), m_modelBytes.size()));

        Windows().RegisterWindowClass("ViewScene", 0, nullptr);
        SetRendererWindow(Windows().CreateMainWindow("ViewScene", "View scene", 800, 600));
    }
    void TearDown() override { SetRendererWindow(nullptr); }

    static NullWindowSystem& Windows() { return static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem()); }
    static RecordingCallLog& Log() { return static_cast<NullGraphicsSystem&>(GetPlatform()->GetGraphics()).GetLog(); }

    /// The demo archive's entry of that name, or -1.
    int32_t ModelEntry(const char* name) const
    {
        for (uint32_t i = 0; i < m_models.EntryCount(); ++i)
            if (m_models.EntryName(i) == name)
                return int32_t(i);
        return -1;
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    std::vector<uint8_t> m_modelBytes;
    ChunkArchive m_models;
};

/// The id of the one object the log shows made by `call`, or 0 when it shows none or several.
uint32_t OnlyMade(const RecordingCallLog& log, EGraphicsCall call)
{
    const std::vector<RecordedCall> made = log.Filter(call);
    return made.size() == 1 ? made[0].m_object : 0;
}

/// Whether some SetEffectValue call between `first` and `last` hands the effect these four floats.
bool SetsVector(const std::vector<RecordedCall>& calls, size_t first, size_t last, const Vector4& value)
{
    constexpr double kTolerance = 1e-4;
    for (size_t i = first; i < last; ++i)
    {
        const RecordedCall& call = calls[i];
        if (call.m_call == EGraphicsCall_SetEffectValue && call.m_argumentCount == 6 &&
            std::fabs(call.m_arguments[2] - value.x) < kTolerance && std::fabs(call.m_arguments[3] - value.y) < kTolerance &&
            std::fabs(call.m_arguments[4] - value.z) < kTolerance && std::fabs(call.m_arguments[5] - value.w) < kTolerance)
            return true;
    }
    return false;
}
} // namespace

TEST_F(ViewSceneTest, AFrameDrawsTheLitFoggedModelWithItsBuffersAndTextureInsideTheScene)
{
    BoxSceneHook hook;
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    const int32_t entry = ModelEntry(DemoModelData::kBoxName);
    ASSERT_GE(entry, 0);
    Log().Clear();
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    box.RequestId(kBoxContainerId, -1);
    ASSERT_TRUE(box.Load(m_models.EntryData(uint32_t(entry)), m_models.EntrySize(uint32_t(entry)), true, 0, -1, -1));
    const uint32_t vertices = OnlyMade(Log(), EGraphicsCall_CreateVertexBuffer);
    const uint32_t indices = OnlyMade(Log(), EGraphicsCall_CreateIndexBuffer);
    const uint32_t texture = OnlyMade(Log(), EGraphicsCall_CreateTexture);
    ASSERT_NE(vertices * indices * texture, 0u) << "the box makes one buffer of each kind and one texture";
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    Log().Clear();

    renderer.RenderFrame();

    EXPECT_EQ(hook.m_draws, 1);
    const std::vector<RecordedCall>& calls = Log().GetCalls();
    const auto at = [&](EGraphicsCall call, size_t from) {
        return size_t(std::find_if(calls.begin() + std::ptrdiff_t(from), calls.end(),
                                   [call](const RecordedCall& c) { return c.m_call == call; }) -
                      calls.begin());
    };
    const size_t begin = at(EGraphicsCall_BeginScene, 0);
    const size_t present = at(EGraphicsCall_Present, begin);
    const size_t draw = at(EGraphicsCall_DrawIndexedPrimitive, begin);
    ASSERT_LT(draw, present) << "the model is drawn inside the frame's scene";
    // The whole box in one strip (its six faces joined by triangles of no area), from its own
    // buffers with its own texture.
    size_t boxes = 0;
    size_t draws = 0;
    for (size_t i = draw; i < present; ++i)
    {
        const bool drawn = calls[i].m_call == EGraphicsCall_DrawIndexedPrimitive;
        draws += drawn ? 1 : 0;
        boxes += drawn && calls[i].Word(5) == DemoModelData::kIndicesOfBoxStrip - 2 ? 1 : 0;
    }
    EXPECT_EQ(boxes, 1u);
    EXPECT_EQ(draws, 1u);
    const size_t stream = at(EGraphicsCall_SetStreamSource, begin);
    const size_t bound = at(EGraphicsCall_SetIndices, begin);
    const size_t textured = at(EGraphicsCall_SetEffectTexture, begin);
    ASSERT_LT(std::max({stream, bound, textured}), draw);
    EXPECT_EQ(calls[stream].Word(1), vertices);
    EXPECT_EQ(calls[bound].Word(0), indices);
    EXPECT_EQ(calls[textured].Word(1), texture);
    // The view's sun (times the ambient bias of 1.1) and its fog colour reach the effect.
    EXPECT_TRUE(SetsVector(calls, begin, draw, {1.1f, 1.045f, 0.88f, 1.1f}));
    EXPECT_TRUE(SetsVector(calls, begin, draw, {0.6f, 0.7f, 0.8f, 1.0f}));

    renderer.DestroyView(view);
    EXPECT_TRUE(box.Unload(false));
}
