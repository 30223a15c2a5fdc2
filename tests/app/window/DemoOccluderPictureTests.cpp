// The demo city's occluder on the OpenGL device: the box the demo stands behind its wall is not
// submitted while the occluder is fed to the view, and the picture is the same as when it is
// submitted, since the wall hides it anyway.
#include "app/DemoOccluders.h"
#include "app/DemoSceneView.h"
#include "core/ChunkArchive.h"
#include "core/EventDispatcher.h"
#include "core/FileSystem.h"
#include "core/ObjectPool.h"
#include "core/ObjectPoolIds.h"
#include "core/ServiceIds.h"
#include "core/ServiceTable.h"
#include "platform/GraphicsDevice.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "render/DrawRequest.h"
#include "render/ModelContainer.h"
#include "render/OcclusionCuller.h"
#include "render/RenderDevice.h"
#include "render/RenderParameters.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "render/RendererState.h"
#include "render/ResourceRegistry.h"
#include "render/ViewLighting.h"
#include "tests/core/FileSystemTestScope.h"
#include "tests/platform/gl/GlDriverPin.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoOccluderData.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The wall the demo draws is the one the city's occluder data was made for.
static_assert(std::string_view(DemoOccluders::kArchivePath) == DemoOccluderData::kArchivePath);
static_assert(DemoOccluders::kWallX == DemoOccluderData::kWallX && DemoOccluders::kWallZ == DemoOccluderData::kWallZ);
static_assert(DemoOccluders::kWallYaw == DemoOccluderData::kWallYaw);
static_assert(DemoOccluders::kWallHalfWidth == DemoOccluderData::kWallHalfWidth);
static_assert(DemoOccluders::kWallHeight == DemoOccluderData::kWallHeight);
static_assert(DemoOccluders::kWallHalfThickness == DemoOccluderData::kWallHalfThickness);

namespace
{
constexpr int kWindowWidth = 160;
constexpr int kWindowHeight = 120;
/// Largest difference of one colour component between the two pictures that still counts as the
/// same picture (0-255): the same draws, in a possibly different order, give the same pixels.
constexpr int kSameComponentTolerance = 2;
/// Smallest brightness (sum of the components, 0-765) of a pixel the lit box covers; the clear
/// colour is black.
constexpr int kLitMinimum = 60;

/// Draws the demo's wall and the box behind it from the demo's camera, with or without the culler.
class OccluderHook final : public RenderViewDrawHook
{
public:
    explicit OccluderHook(DemoOccluders& occluders) : m_occluders(occluders) {}

    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        view.SetFieldOfView(DemoSceneView::kFieldOfView);
        view.SetCamera(DemoSceneView::CameraFrame());
        view.SetLightingLock(0);
        view.SetAmbientColour({0.4f, 0.4f, 0.4f, 1.0f});
        view.SetDirectionalLight(ViewLight{{-0.6f, -0.7f, -0.4f, 0.0f}, {0.9f, 0.9f, 0.9f, 1.0f}}, nullptr);
        if (m_useOccluders)
            m_occluders.BeginView(view);
        if (m_drawWall)
            Draw(view, DemoOccluders::WallMatrix());
        m_hiddenAccepted = view.AcceptModelRequest(Request(DemoOccluders::HiddenBoxMatrix()));
        Draw(view, DemoOccluders::HiddenBoxMatrix());
        if (m_useOccluders)
            m_occluders.EndView(view);
        m_view = &view;
    }

    bool m_useOccluders = true;
    bool m_drawWall = true;
    bool m_hiddenAccepted = false;
    RenderView* m_view = nullptr;

private:
    static DrawRequest Request(const Matrix44& world)
    {
        DrawRequest request;
        request.m_world = world;
        request.m_handle = uint32_t(DemoSceneView::kBoxContainerId) << 16;
        request.m_flags = DrawRequestFlags::kLowDetail;
        return request;
    }
    static void Draw(RenderView& view, const Matrix44& world) { view.DrawModel(Request(world)); }

    DemoOccluders& m_occluders;
};

/// One rendered picture and what the view submitted for it.
struct Shot
{
    PresentedFrame m_frame;
    uint32_t m_packets = 0;
    bool m_hiddenAccepted = false;
};

/// The null platform except for the SDL window system, its OpenGL graphics and the real clock,
/// with the demo's effects, models and occluders in a game folder in memory.
class DemoOccluderPictureTest : public testing::Test
{
protected:
    static PlatformChoice Choice()
    {
        PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Null);
        choice.m_clock = EPlatformBackend_Real;
        choice.m_windowSystem = EPlatformBackend_Real;
        choice.m_graphics = EPlatformBackend_Real;
        return choice;
    }

    void SetUp() override
    {
        std::vector<uint8_t> effects;
        std::vector<uint8_t> occluders;
        std::string error;
        EffectArchivePacker packer;
        ASSERT_TRUE(packer.Pack(std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder,
                                effects, error))
            << error;
        ASSERT_TRUE(DemoOccluderData::BuildArchive(occluders, error)) << error;
        auto& memory = static_cast<MemoryHostFileSystem&>(m_platform.GetFileSystem());
        for (const char* folder : {"/game", "/game/GPUPrograms", "/game/Cities", "/game/Cities/Demo"})
            memory.AddFolder(folder);
        memory.AddFile("/game/GPUPrograms/AllShaders.chunk", effects);
        memory.AddFile("/game/Cities/Demo/DemoOccluders.chunk", occluders);
        m_previousFiles = ServiceTable[EService_FileSystem];
        m_previousEvents = ServiceTable[EService_EventDispatcher];
        ServiceTable[EService_FileSystem] = &m_files;
        ServiceTable[EService_EventDispatcher] = &m_events;
        ASSERT_TRUE(m_files.Init("/game/"));
        ASSERT_NE(ObjectPool::Reserve(EObjectPool_FileDevices, FileSystemTestScope::kReservedDevices), nullptr);
        ASSERT_TRUE(DemoModelData::BuildArchive(m_modelBytes, error)) << error;
        ASSERT_TRUE(m_models.AttachImage(m_modelBytes.data(), m_modelBytes.size()));

        ASSERT_TRUE(m_platform.GetWindowSystem().RegisterWindowClass("DemoOccluderPicture", 0, nullptr))
            << "no video: run under Xvfb";
        m_window = m_platform.GetWindowSystem().CreateMainWindow("DemoOccluderPicture", "occluders", kWindowWidth,
                                                                  kWindowHeight);
        ASSERT_NE(m_window, nullptr);
        SetRendererWindow(m_window);
    }
    void TearDown() override
    {
        SetRendererWindow(nullptr);
        if (m_window != nullptr)
            m_platform.GetWindowSystem().DestroyMainWindow(m_window);
        m_platform.GetWindowSystem().UnregisterWindowClass("DemoOccluderPicture");
        for (int slot = 0; slot < kFileSlotCount; ++slot)
            FileSlotClose(slot);
        ObjectPool::Release(EObjectPool_FileDevices);
        ServiceTable[EService_FileSystem] = m_previousFiles;
        ServiceTable[EService_EventDispatcher] = m_previousEvents;
        InstallFileSystemLocale(m_previousLocale);
        InstallPlatform(m_previousPlatform);
    }

    /// Renders two frames (the second with every state settled) and keeps the second.
    static void Take(Renderer& renderer, OccluderHook& hook, Shot& shot)
    {
        renderer.RenderFrame();
        renderer.RenderFrame();
        ASSERT_NE(hook.m_view, nullptr);
        shot.m_packets = hook.m_view->GetSubmission().GetPacketsCreated();
        shot.m_hiddenAccepted = hook.m_hiddenAccepted;
        ASSERT_NE(GetRenderDevice().GetDevice(), nullptr);
        ASSERT_TRUE(GetRenderDevice().GetDevice()->ReadPresentedFrame(shot.m_frame));
        ASSERT_EQ(shot.m_frame.m_rgba.size(), size_t(shot.m_frame.m_width) * shot.m_frame.m_height * 4u);
    }

    PlatformBackends m_platform{Choice()};
    PlatformBackends* m_previousPlatform = InstallPlatform(&m_platform);
    FakeFileSystemLocale m_locale;
    const FileSystemLocale* m_previousLocale = InstallFileSystemLocale(&m_locale);
    FileSystem m_files;
    EventDispatcher m_events;
    void* m_previousFiles = nullptr;
    void* m_previousEvents = nullptr;
    std::vector<uint8_t> m_modelBytes;
    ChunkArchive m_models;
    WindowHandle m_window = nullptr;
};

/// The brightness of the pixel where a world point lands (sum of the components), or -1 off the picture.
int BrightnessAt(const PresentedFrame& frame, const RenderView& view, const Vector4& point)
{
    const Vector4 screen = view.Project(point);
    const int x = int(screen.x * float(frame.m_width));
    const int y = int(screen.y * float(frame.m_height));
    if (x < 0 || y < 0 || x >= int(frame.m_width) || y >= int(frame.m_height))
        return -1;
    const size_t at = (size_t(y) * frame.m_width + size_t(x)) * 4;
    return frame.m_rgba[at] + frame.m_rgba[at + 1] + frame.m_rgba[at + 2];
}
} // namespace

TEST_F(DemoOccluderPictureTest, TheBoxBehindTheWallIsNotSubmittedAndThePictureStaysTheSame)
{
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    KeepGlDriverLoaded();
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    box.RequestId(DemoSceneView::kBoxContainerId, -1);
    ASSERT_EQ(m_models.EntryName(0), DemoModelData::kBoxName);
    ASSERT_TRUE(box.Load(m_models.EntryData(0), m_models.EntrySize(0), true, 0, -1, -1));
    DemoOccluders occluders;
    ASSERT_TRUE(occluders.Start()) << "the demo's occluder set loads through its chunk loader";
    ASSERT_EQ(ServiceTable[EService_OcclusionCuller], occluders.GetCuller());
    OccluderHook hook(occluders);
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    const Vector4 shine = GetRenderParameterBlock().GetVector(ERenderParameter_ShinyRoadTint);
    const Vector4 noShine{0.0f, 0.0f, 0.0f, 0.0f};
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &noShine);

    Shot occluded;
    Take(renderer, hook, occluded);
    hook.m_useOccluders = false;
    Shot unoccluded;
    Take(renderer, hook, unoccluded);
    hook.m_drawWall = false;
    Shot boxAlone;
    Take(renderer, hook, boxAlone);
    ASSERT_FALSE(HasFatalFailure());

    // With the occluder fed, the box behind the wall is culled: fewer packets reach the queue.
    EXPECT_FALSE(occluded.m_hiddenAccepted);
    EXPECT_TRUE(unoccluded.m_hiddenAccepted);
    EXPECT_LT(occluded.m_packets, unoccluded.m_packets);
    EXPECT_GT(occluded.m_packets, 0u) << "the wall itself is drawn";

    // Yet the picture is the same: the wall hid the box all along.
    ASSERT_EQ(occluded.m_frame.m_rgba.size(), unoccluded.m_frame.m_rgba.size());
    int largest = 0;
    for (size_t i = 0; i < occluded.m_frame.m_rgba.size(); ++i)
        largest = std::max(largest, std::abs(int(occluded.m_frame.m_rgba[i]) - int(unoccluded.m_frame.m_rgba[i])));
    EXPECT_LE(largest, kSameComponentTolerance);

    // And the box does lie where the wall stands on the screen: without the wall it shows there,
    // as the wall does in its place.
    const Vector4 boxCentre = DemoOccluders::HiddenBoxMatrix().TransformPoint({0.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_GT(BrightnessAt(boxAlone.m_frame, *view, boxCentre), kLitMinimum);
    EXPECT_GT(BrightnessAt(occluded.m_frame, *view, boxCentre), kLitMinimum);
    // One wall's width to its left, where nothing is drawn, the clear colour shows.
    const Vector4 beside = DemoOccluders::WallMatrix().TransformPoint({-1.0f, 0.5f, 0.0f, 1.0f});
    const int besideBrightness = BrightnessAt(boxAlone.m_frame, *view, beside);
    EXPECT_GE(besideBrightness, 0) << "on the picture";
    EXPECT_LT(besideBrightness, kLitMinimum);

    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &shine);
    renderer.DestroyView(view);
    occluders.Stop();
    EXPECT_EQ(ServiceTable[EService_OcclusionCuller], nullptr);
    EXPECT_TRUE(box.Unload(false));
}
