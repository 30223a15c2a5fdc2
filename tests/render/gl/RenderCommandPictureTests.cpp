// Render commands carried out on the OpenGL device through the renderer's own frame: a view's
// draw hook makes the commands, the render queue translates, sorts and executes them with the
// packed post-process effects, and the list's targets are read back afterwards.
#include "core/EventDispatcher.h"
#include "core/FileSystem.h"
#include "core/ObjectPool.h"
#include "core/ObjectPoolIds.h"
#include "core/ServiceIds.h"
#include "core/ServiceTable.h"
#include "platform/GraphicsDevice.h"
#include "platform/PlatformBackends.h"
#include "platform/gl/GlGraphicsDevice.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "render/DynamicRing.h"
#include "render/HandlePools.h"
#include "render/RenderCommand.h"
#include "render/RenderDevice.h"
#include "render/RenderQueue.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "tests/core/FileSystemTestScope.h"
#include "tests/platform/gl/GlDriverPin.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kWindowEdge = 128;
/// Where the commands run in the view's draw order (a bin the view's last range executes).
constexpr uint32_t kCommandBin = 60;
/// Component values read back may be one step off the exact product.
constexpr int kTolerance = 1;

using Rgb = std::array<int, 3>;

/// Makes the frame's commands when the view draws; `m_make` gets the view's index.
class CommandHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        if (m_make)
            m_make(view.GetId());
    }
    std::function<void(uint32_t)> m_make;
};

/// Appends commands to the render queue's list under consecutive keys of one view and bin, the way
/// the post-process producers do.
class CommandWriter
{
public:
    CommandWriter(uint32_t view, uint32_t bin) : m_view(view), m_key(SortKey(view, bin)) {}

    SetTargetCommand* SetTarget(uint32_t colour, uint32_t depth)
    {
        SetTargetCommand* command = NewSetTargetCommand(m_key++);
        command->m_viewIndex = m_view;
        command->m_colourTargetId = colour;
        command->m_depthTargetId = depth;
        command->m_setViewport =
            colour == ERenderCommandTarget_BackBuffer || depth == ERenderCommandTarget_DepthStencil;
        Add(command);
        return command;
    }
    ClearCommand* ClearColour(uint32_t colour)
    {
        ClearCommand* command = NewClearCommand(m_key++);
        command->m_clearDepth = false;
        command->m_clearStencil = false;
        command->m_colour = colour;
        Add(command);
        return command;
    }
    PassCommand* Pass(uint32_t source)
    {
        PassCommand* command = NewPassCommand(m_key++);
        command->m_viewIndex = m_view;
        command->m_source = source;
        Add(command);
        return command;
    }
    FourTapPass* FourTap(const std::array<uint32_t, 4>& sources)
    {
        FourTapPass* command = NewFourTapPass(m_key++);
        command->m_viewIndex = m_view;
        std::copy(sources.begin(), sources.end(), command->m_sources);
        Add(command);
        return command;
    }
    CopyCommand* Copy(uint32_t destination, float x0, float y0, float x1, float y1)
    {
        CopyCommand* command = NewCopyCommand(m_key++);
        command->m_source = ERenderCommandTarget_BackBuffer;
        command->m_destination = destination;
        command->m_sourceRect[0] = x0;
        command->m_sourceRect[1] = y0;
        command->m_sourceRect[2] = x1;
        command->m_sourceRect[3] = y1;
        Add(command);
        return command;
    }

private:
    static void Add(RenderCommand* command)
    {
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(RenderQueue::Instance().GetCommandList().Add(command));
    }

    uint32_t m_view;
    RenderSortKey m_key;
};

/// The null platform except for the SDL window system, its OpenGL graphics and the real clock, with
/// the packed effect archive in a game folder in memory and the file system over it.
class RenderCommandPictureTest : public testing::Test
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

        ASSERT_TRUE(m_platform.GetWindowSystem().RegisterWindowClass("RenderCommandPicture", 0, nullptr))
            << "no video: run under Xvfb";
        m_window = m_platform.GetWindowSystem().CreateMainWindow("RenderCommandPicture", "picture", kWindowEdge,
                                                                  kWindowEdge);
        ASSERT_NE(m_window, nullptr);
        SetRendererWindow(m_window);
    }
    void TearDown() override
    {
        SetRendererWindow(nullptr);
        if (m_window != nullptr)
            m_platform.GetWindowSystem().DestroyMainWindow(m_window);
        m_platform.GetWindowSystem().UnregisterWindowClass("RenderCommandPicture");
        for (int slot = 0; slot < kFileSlotCount; ++slot)
            FileSlotClose(slot);
        ObjectPool::Release(EObjectPool_FileDevices);
        ServiceTable[EService_FileSystem] = m_previousFiles;
        ServiceTable[EService_EventDispatcher] = m_previousEvents;
        InstallFileSystemLocale(m_previousLocale);
        InstallPlatform(m_previousPlatform);
    }

    /// The pixels of a target of the command list, read from the device; empty when it cannot be.
    static PresentedFrame ReadTarget(uint32_t id)
    {
        PresentedFrame image;
        const PoolHandle target = RenderQueue::Instance().GetCommandList().GetTarget(id);
        const GpuTexture* texture = GpuHandlePools::Instance().GetTexture(target);
        if (texture == nullptr)
            return image;
        DeviceSurface* surface = texture->GetSurface();
        if (surface == nullptr)
            return image;
        auto* device = static_cast<GlGraphicsDevice*>(GetRenderDevice().GetDevice());
        EXPECT_EQ(device->ReadSurface(surface, image), kDeviceOk);
        surface->Release();
        return image;
    }
    static Rgb PixelAt(const PresentedFrame& image, uint32_t x, uint32_t y)
    {
        const size_t at = (size_t(y) * image.m_width + x) * 4;
        return {image.m_rgba[at], image.m_rgba[at + 1], image.m_rgba[at + 2]};
    }
    /// Every pixel of the columns [x0, x1) is the colour (within the tolerance); the first miss is reported.
    static void ExpectColumns(const PresentedFrame& image, uint32_t x0, uint32_t x1, const Rgb& colour,
                              const char* what)
    {
        for (uint32_t y = 0; y < image.m_height; ++y)
            for (uint32_t x = x0; x < x1; ++x)
            {
                const Rgb pixel = PixelAt(image, x, y);
                for (int c = 0; c < 3; ++c)
                {
                    if (std::abs(pixel[c] - colour[c]) > kTolerance)
                    {
                        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << pixel[0] << ","
                                      << pixel[1] << "," << pixel[2] << ", expected " << colour[0] << ","
                                      << colour[1] << "," << colour[2];
                        return;
                    }
                }
            }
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
} // namespace

TEST_F(RenderCommandPictureTest, PassesFromFilledTargetsAndCopiesGiveTheExpectedPixels)
{
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    KeepGlDriverLoaded();
    for (uint32_t id : {8u, 9u, 11u, 12u})
        ASSERT_NE(RenderQueue::Instance().GetCommandList().GetTarget(id), kNoHandle) << "target " << id;

    // Target 8 is filled with one colour; target 9 is cleared to another, then its left half takes a
    // pass that reads target 8 scaled by the colour multiplier. The two halves of target 9 are then
    // copied into targets 11 (64 x 64) and 12 (32 x 32).
    constexpr uint32_t kSourceColour = 0xFF204080u;
    constexpr uint32_t kClearColour = 0xFFC0A060u;
    const Rgb cleared{0xC0, 0xA0, 0x60};
    const Rgb passed{0x10, 0x40, 0x20};   // (0x20, 0x40, 0x80) x (0.5, 1, 0.25)
    CommandHook hook;
    hook.m_make = [&](uint32_t view) {
        CommandWriter writer(view, kCommandBin);
        writer.SetTarget(8, 0);
        writer.ClearColour(kSourceColour);
        writer.SetTarget(9, 0);
        writer.ClearColour(kClearColour);
        PassCommand* pass = writer.Pass(8);
        pass->m_objectMatrix.m_rows[0] = {0.5f, 0.0f, 0.0f, 0.0f};   // x from [-1, 1] to [-1, 0]
        pass->m_objectMatrix.m_rows[3] = {-0.5f, 0.0f, 0.0f, 1.0f};
        pass->m_colourMultiplier = {0.5f, 1.0f, 0.25f, 1.0f};
        writer.Copy(11, 0.0f, 0.0f, 0.5f, 1.0f);
        writer.Copy(12, 0.5f, 0.0f, 1.0f, 1.0f);
        // Target 13 sums the two copies and two constant textures, each through its modulation.
        writer.SetTarget(13, 0);
        FourTapPass* taps = writer.FourTap({11, 12, 5, 4});
        taps->m_colourModulations[0] = {0.5f, 0.5f, 0.5f, 0.5f};
        taps->m_colourModulations[1] = {0.25f, 0.25f, 0.25f, 0.25f};
        taps->m_colourModulations[2] = {0.0f, 0.0f, 0.0f, 0.0f};
        taps->m_colourModulations[3] = {1.0f, 1.0f, 1.0f, 0.0f};
        writer.SetTarget(1, 2);
    };
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    ASSERT_NE(RenderQueue::Instance().GetEffectSlot(EEffectType_PostProcessSingleTransform), nullptr);
    // Passes draw from the quads' memory through the dynamic rings. The renderer puts the rings on
    // the device's lists only after making the device, so they would first appear at a reset.
    if (DynamicBufferRings::Instance().GetVertexRing() == nullptr)
    {
        ASSERT_TRUE(DynamicBufferRings::Instance().CreateRings(*GetRenderDevice().GetDevice()));
    }
    renderer.RenderFrame();

    const PresentedFrame half = ReadTarget(9);
    ASSERT_EQ(half.m_width, 128u);
    ASSERT_EQ(half.m_height, 128u);
    ExpectColumns(half, 0, 63, passed, "target 9, left");
    ExpectColumns(half, 65, 128, cleared, "target 9, right");
    const PresentedFrame left = ReadTarget(11);
    ASSERT_EQ(left.m_width, 64u);
    ExpectColumns(left, 0, 64, passed, "target 11");
    const PresentedFrame right = ReadTarget(12);
    ASSERT_EQ(right.m_width, 32u);
    ExpectColumns(right, 0, 32, cleared, "target 12");
    const PresentedFrame sum = ReadTarget(13);
    ASSERT_EQ(sum.m_width, 16u);
    ExpectColumns(sum, 0, 16, Rgb{0x10 / 2 + 0xC0 / 4, 0x40 / 2 + 0xA0 / 4, 0x20 / 2 + 0x60 / 4}, "target 13");
    EXPECT_EQ(static_cast<GlGraphicsDevice*>(GetRenderDevice().GetDevice())->DrainGlErrors(), 0u);

    renderer.DestroyView(view);
}
