// The demo box drawn through the whole renderer on the OpenGL device: a view with a fixed camera,
// a sun straight overhead and blue fog, read back from the presented frame.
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
#include "render/RenderDevice.h"
#include "render/RenderParameters.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "render/RendererState.h"
#include "render/ResourceRegistry.h"
#include "render/ViewFog.h"
#include "render/ViewLighting.h"
#include "tests/core/FileSystemTestScope.h"
#include "tests/platform/gl/GlDriverPin.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kBoxContainerId = 0x500;
constexpr int kWindowEdge = 128;
/// The crate texture's colour (R5G6B5 0xA3E8) as 0-1 components.
constexpr float kCrateRed = 20.0f / 31.0f;
constexpr float kCrateGreen = 31.0f / 63.0f;
constexpr float kCrateBlue = 8.0f / 31.0f;
/// How far the big copy of the box stands, metres, and its size in boxes.
constexpr float kFarDistance = 45.0f;
constexpr float kFarScale = 6.0f;

using Rgb = std::array<float, 3>;

/// Draws the box near the camera and a big copy far behind it, in blue fog under an overhead sun.
class PictureHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        Matrix44 camera;
        camera.MakeLookAt({1.2f, 1.8f, 3.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        view.SetCamera(camera);
        view.SetLightingLock(0);
        view.SetAmbientColour({0.3f, 0.3f, 0.3f, 1.0f});
        view.SetDirectionalLight(ViewLight{{0.0f, -1.0f, 0.0f, 0.0f}, {0.7f, 0.7f, 0.7f, 1.0f}}, nullptr);
        ViewFog fog;
        fog.m_farDistance = 300.0f;    // fog from 28 m, thickest from about 50 m
        fog.m_farValue = 100.0f;       // where it hides up to 80 %
        fog.m_colour = {0.0f, 0.0f, 1.0f, 1.0f};
        view.SetFog(fog);
        Draw(view, Near());
        Draw(view, Far());
        m_view = &view;
    }
    static Matrix44 Near() { return Matrix44::Identity(); }
    static Matrix44 Far()
    {
        Matrix44 world = Matrix44::Identity();
        for (int axis = 0; axis < 3; ++axis)
            world.m_rows[axis] = world.m_rows[axis].Scale3(kFarScale);
        world.m_rows[3] = {-6.0f, 0.0f, -kFarDistance, 1.0f};
        return world;
    }
    RenderView* m_view = nullptr;

private:
    static void Draw(RenderView& view, const Matrix44& world)
    {
        DrawRequest request;
        request.m_world = world;
        request.m_handle = uint32_t(kBoxContainerId) << 16;
        request.m_flags = DrawRequestFlags::kLowDetail;
        view.DrawModel(request);
    }
};

/// The null platform except for the SDL window system, its OpenGL graphics and the real clock, with
/// the packed effect archive in a game folder in memory and the file system over it.
class ViewScenePictureTest : public testing::Test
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
        EffectArchivePacker packer;
        std::vector<uint8_t> effects;
        std::string error;
        ASSERT_TRUE(packer.Pack(std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder,
                                effects, error))
            << error;
        auto& memory = static_cast<MemoryHostFileSystem&>(m_platform.GetFileSystem());
        memory.AddFolder("/game");
        memory.AddFile("/game/GPUPrograms/AllShaders.chunk", effects);
        m_previousFiles = ServiceTable[EService_FileSystem];
        m_previousEvents = ServiceTable[EService_EventDispatcher];
        ServiceTable[EService_FileSystem] = &m_files;
        ServiceTable[EService_EventDispatcher] = &m_events;
        ASSERT_TRUE(m_files.Init("/game/"));
        ASSERT_NE(ObjectPool::Reserve(EObjectPool_FileDevices, FileSystemTestScope::kReservedDevices), nullptr);
        ASSERT_TRUE(DemoModelData::BuildArchive(m_modelBytes, error)) << error;
        ASSERT_TRUE(m_models.AttachImage(m_modelBytes.data(), m_modelBytes.size()));

        ASSERT_TRUE(m_platform.GetWindowSystem().RegisterWindowClass("ViewScenePicture", 0, nullptr))
            << "no video: run under Xvfb";
        m_window = m_platform.GetWindowSystem().CreateMainWindow("ViewScenePicture", "picture", kWindowEdge,
                                                                  kWindowEdge);
        ASSERT_NE(m_window, nullptr);
        SetRendererWindow(m_window);
    }
    void TearDown() override
    {
        SetRendererWindow(nullptr);
        if (m_window != nullptr)
            m_platform.GetWindowSystem().DestroyMainWindow(m_window);
        m_platform.GetWindowSystem().UnregisterWindowClass("ViewScenePicture");
        for (int slot = 0; slot < kFileSlotCount; ++slot)
            FileSlotClose(slot);
        ObjectPool::Release(EObjectPool_FileDevices);
        ServiceTable[EService_FileSystem] = m_previousFiles;
        ServiceTable[EService_EventDispatcher] = m_previousEvents;
        InstallFileSystemLocale(m_previousLocale);
        InstallPlatform(m_previousPlatform);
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

/// The colour of the presented pixel where a world point lands, as 0-1 components.
Rgb PixelAt(const PresentedFrame& frame, const RenderView& view, const Vector4& point)
{
    const Vector4 screen = view.Project(point);
    const uint32_t x = uint32_t(screen.x * float(frame.m_width));
    const uint32_t y = uint32_t(screen.y * float(frame.m_height));
    if (x >= frame.m_width || y >= frame.m_height)
        return {-1.0f, -1.0f, -1.0f};
    const size_t at = (size_t(y) * frame.m_width + x) * 4;
    return {frame.m_rgba[at] / 255.0f, frame.m_rgba[at + 1] / 255.0f, frame.m_rgba[at + 2] / 255.0f};
}

float Sum(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}
} // namespace

TEST_F(ViewScenePictureTest, TheBoxShowsItsTextureLitFromAboveAndItsFarCopyFadesIntoTheFog)
{
    PictureHook hook;
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    KeepGlDriverLoaded();
    ModelContainer box(GetRendererState(), &ResourceRegistry::Get());
    box.RequestId(kBoxContainerId, -1);
    ASSERT_TRUE(box.Load(m_models.EntryData(0), m_models.EntrySize(0), true, 0, -1, -1));
    ASSERT_EQ(m_models.EntryName(0), DemoModelData::kBoxName);
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);

    // Matte: no road shine (the renderer's default tints every highlight red from the second frame on).
    const Vector4 shine = GetRenderParameterBlock().GetVector(ERenderParameter_ShinyRoadTint);
    const Vector4 noShine{0.0f, 0.0f, 0.0f, 0.0f};
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &noShine);
    renderer.RenderFrame();
    renderer.RenderFrame();

    PresentedFrame frame;
    ASSERT_NE(GetRenderDevice().GetDevice(), nullptr);
    ASSERT_TRUE(GetRenderDevice().GetDevice()->ReadPresentedFrame(frame));
    ASSERT_NE(hook.m_view, nullptr);
    const Rgb top = PixelAt(frame, *view, {0.0f, 1.0f, 0.0f, 1.0f});
    const Rgb front = PixelAt(frame, *view, {0.0f, 0.5f, 0.5f, 1.0f});
    const Rgb farFront = PixelAt(frame, *view, PictureHook::Far().TransformPoint({0.0f, 0.5f, 0.5f, 1.0f}));

    // The top takes the sun and the ambient light (1.0 with the ambient bias): the texture's own colour.
    EXPECT_NEAR(top[0], kCrateRed, 0.08f);
    EXPECT_NEAR(top[1], kCrateGreen, 0.08f);
    EXPECT_NEAR(top[2], kCrateBlue, 0.08f);
    // The front faces away from the sun: darker, the same hue.
    EXPECT_LT(Sum(front), 0.6f * Sum(top));
    EXPECT_GT(front[0], front[2]);
    // The far copy's front is lit alike but lies deep in the fog: most of it is the fog's blue.
    EXPECT_GT(farFront[2] - farFront[0], front[2] - front[0] + 0.5f)
        << "near " << front[0] << "," << front[1] << "," << front[2] << " far " << farFront[0] << ","
        << farFront[1] << "," << farFront[2];
    EXPECT_LT(farFront[0], front[0]);

    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &shine);
    renderer.DestroyView(view);
    EXPECT_TRUE(box.Unload(false));
}
