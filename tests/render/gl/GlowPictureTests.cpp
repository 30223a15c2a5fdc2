// The glow chain drawn through the whole renderer on the OpenGL device: a small white square on a
// dark back buffer, read back from the presented frame without and with the glow.
#include "core/EventDispatcher.h"
#include "core/FileSystem.h"
#include "core/ObjectPool.h"
#include "core/ObjectPoolIds.h"
#include "core/ServiceIds.h"
#include "core/ServiceTable.h"
#include "platform/GraphicsDevice.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "render/DynamicRing.h"
#include "render/PostProcessCommands.h"
#include "render/PostProcessProducers.h"
#include "render/PostProcessViewCommands.h"
#include "render/RenderDevice.h"
#include "render/RenderQueue.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "tests/core/FileSystemTestScope.h"
#include "tests/platform/gl/GlDriverPin.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kWindowEdge = 128;
/// The square's half edge in clip space: 8 pixels across in the middle of the window.
constexpr float kSquareHalfEdge = 0.0625f;
/// The bin the dark picture is drawn in, among the opaque bins before the glow's.
constexpr uint32_t kPictureBin = 20;
/// The dark background (A8R8G8B8), well below the glow threshold.
constexpr uint32_t kBackground = 0xFF101010u;

/// Draws the picture with render commands: the back buffer cleared dark and a white square from
/// the white texture; with `m_glow` set, the glow chain over it.
class GlowHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        PostProcessCommands commands(view.GetId(), ViewportFractionsOf(view.GetParameters()));
        commands.StartBin(kPictureBin);
        commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
        if (ClearCommand* const clear = commands.AddClear(true, true, true))
            clear->m_colour = kBackground;
        if (PassCommand* const square = commands.AddPass(ERenderCommandTarget_White))
        {
            square->m_objectMatrix.m_rows[0].x = kSquareHalfEdge;
            square->m_objectMatrix.m_rows[1].y = kSquareHalfEdge;
        }
        m_made = commands.GetCount() == 3;
        if (m_glow)
            m_made = m_made && BuildGlowChain(commands, m_settings);
        m_count = commands.GetCount();
        m_appended = RenderQueue::Instance().GetCommandList().AppendAll(commands.GetCommands(), m_count);
    }

    bool m_glow = false;
    GlowSettings m_settings;
    bool m_made = false;
    uint32_t m_count = 0;
    uint32_t m_appended = 0;
};

/// The null platform except for the SDL window system, its OpenGL graphics and the real clock, with
/// the packed effect archive in a game folder in memory and the file system over it.
class GlowPictureTest : public testing::Test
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
        ASSERT_TRUE(m_platform.GetWindowSystem().RegisterWindowClass("GlowPicture", 0, nullptr))
            << "no video: run under Xvfb";
        m_window = m_platform.GetWindowSystem().CreateMainWindow("GlowPicture", "glow", kWindowEdge, kWindowEdge);
        ASSERT_NE(m_window, nullptr);
        SetRendererWindow(m_window);
    }
    void TearDown() override
    {
        SetRendererWindow(nullptr);
        if (m_window != nullptr)
            m_platform.GetWindowSystem().DestroyMainWindow(m_window);
        m_platform.GetWindowSystem().UnregisterWindowClass("GlowPicture");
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
    WindowHandle m_window = nullptr;
};

/// Red + green + blue of a presented pixel, 0-765.
int Brightness(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * frame.m_width + x) * 4;
    return int(frame.m_rgba[at]) + int(frame.m_rgba[at + 1]) + int(frame.m_rgba[at + 2]);
}

PresentedFrame Present(Renderer& renderer)
{
    renderer.RenderFrame();
    PresentedFrame frame;
    EXPECT_TRUE(GetRenderDevice().GetDevice() != nullptr && GetRenderDevice().GetDevice()->ReadPresentedFrame(frame));
    return frame;
}

/// Glow settings and how far out from the square, and by how much at least (red + green + blue),
/// the glow brightens the picture.
struct GlowCase
{
    const char* m_name;
    GlowSettings m_settings;
    uint32_t m_reach;    ///< pixels out from the square's edge that are checked
    int m_minimumGain;   ///< 0-765
};

GlowSettings Settings(float multiply, uint8_t threshold, uint8_t finalBlend)
{
    GlowSettings settings;
    settings.m_initialCopyRadius = 0.0055f;
    settings.m_glowMultiply = multiply;
    settings.m_thresholdRed = settings.m_thresholdGreen = settings.m_thresholdBlue = threshold;
    settings.m_filterPassCount = 4;
    settings.m_perPassBlend = 100;
    settings.m_filterInitialRadius = 2;
    settings.m_filterRadiusIncrement = 4;
    settings.m_finalBlend = finalBlend;
    return settings;
}

class GlowPictureCases : public GlowPictureTest, public testing::WithParamInterface<GlowCase>
{
};
} // namespace

TEST_P(GlowPictureCases, TheGlowBrightensThePixelsAroundABrightSquareAndLeavesTheRestDark)
{
    GlowHook hook;
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    KeepGlDriverLoaded();
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    // The view covers the whole back buffer: the target switches set that as the viewport and the
    // glow's copy reads all of it.
    view->SetViewportSize(1.0f, 1.0f);
    // Passes draw from the quads' memory through the dynamic rings, which the renderer puts on the
    // device's lists only at a reset after making the device.
    if (DynamicBufferRings::Instance().GetVertexRing() == nullptr)
    {
        ASSERT_TRUE(DynamicBufferRings::Instance().CreateRings(*GetRenderDevice().GetDevice()));
    }

    const PresentedFrame before = Present(renderer);
    ASSERT_TRUE(hook.m_made);
    ASSERT_EQ(before.m_width, uint32_t(kWindowEdge));
    ASSERT_EQ(before.m_height, uint32_t(kWindowEdge));

    hook.m_glow = true;
    hook.m_settings = GetParam().m_settings;
    const PresentedFrame after = Present(renderer);
    ASSERT_TRUE(hook.m_made);
    EXPECT_EQ(hook.m_appended, hook.m_count);

    const uint32_t centre = kWindowEdge / 2;
    const uint32_t squareEdge = uint32_t(kSquareHalfEdge * kWindowEdge / 2.0f);   // pixels from the centre
    // The square itself is white in both pictures.
    EXPECT_GT(Brightness(before, centre, centre), 700);
    EXPECT_GT(Brightness(after, centre, centre), 700);
    // Just outside the square, on all four sides: dark before, brighter with the glow.
    const uint32_t near = squareEdge + GetParam().m_reach - 1;
    const uint32_t around[4][2] = {
        {centre + near, centre}, {centre - near - 1, centre}, {centre, centre + near}, {centre, centre - near - 1}};
    for (const auto& at : around)
    {
        const int dark = Brightness(before, at[0], at[1]);
        EXPECT_LT(dark, 3 * 0x20) << at[0] << "," << at[1];
        EXPECT_GE(Brightness(after, at[0], at[1]), dark + GetParam().m_minimumGain) << at[0] << "," << at[1];
    }
    // Far from it nothing changes.
    const uint32_t far[3][2] = {{8, 8}, {kWindowEdge - 8, kWindowEdge - 8}, {centre + squareEdge + 20, centre}};
    for (const auto& at : far)
    {
        EXPECT_NEAR(Brightness(after, at[0], at[1]), Brightness(before, at[0], at[1]), 3) << at[0] << "," << at[1];
        EXPECT_LT(Brightness(after, at[0], at[1]), 3 * 0x20) << at[0] << "," << at[1];
    }

    renderer.DestroyView(view);
}

// The starting tweakables (threshold 230, multiply 1, final blend 20) give a faint glow right at
// the square's edge; a lower threshold, a doubled multiply and the full final blend a strong one
// a few pixels wide.
INSTANTIATE_TEST_SUITE_P(Settings, GlowPictureCases,
                         testing::Values(GlowCase{"StartingTweakables", Settings(1.0f, 230, 20), 1, 3 * 4},
                                         GlowCase{"Strong", Settings(2.0f, 128, 100), 3, 3 * 40}),
                         [](const testing::TestParamInfo<GlowCase>& info) { return std::string(info.param.m_name); });
