/*
 * Runs the renderer on a real OpenGL window and turns what it drew into pixel values that a test
 * can compare. SetUp fills the game folder and opens the window; a test then makes the device,
 * makes the dynamic rings if its passes need them, and reads back the presented frame or a single
 * target. The free functions index those pictures and map world points onto them. Device, rings,
 * queue and handle pools come from global accessors, so the helpers work on the same objects as
 * the Renderer under test.
 */
#include "tests/support/gl/RendererPictureFixture.h"

#include "tools/content/FontBankWriter.h"

#include "platform/gl/GlGraphicsDevice.h"
#include "render/device/DynamicRing.h"
#include "render/device/HandlePools.h"
#include "render/passes/PostProcessViewCommands.h"
#include "render/device/RenderDevice.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/device/Texture.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "tests/support/PackedEffectFiles.h"
#include "tests/support/SampleModelArchive.h"
#include "tools/content/DemoModelData.h"

#include <cstdlib>
#include <string>

RendererPictureTest::RendererPictureTest(const char* windowClass, int width, int height)
    : RendererPictureTest(windowClass, width, height, MakeChosenParts(GlWindowChoice()))
{
}

// Only the pointer to the class name is kept, so the string must outlive the fixture; a literal
// does.
RendererPictureTest::RendererPictureTest(const char* windowClass, int width, int height, PlatformParts parts)
    : m_files(std::move(parts)), m_windowClass(windowClass), m_width(width), m_height(height)
{
}

void RendererPictureTest::SetUp()
{
    ASSERT_TRUE(m_files.IsReady());
    std::string error;
    ASSERT_TRUE(PutPackedEffects(m_files, error)) << error;

    WindowSystem& windows = GetPlatform()->GetWindowSystem();
    ASSERT_TRUE(windows.RegisterWindowClass(m_windowClass, 0, nullptr)) << "no video: run under Xvfb";
    m_window = windows.CreateMainWindow(m_windowClass, m_windowClass, m_width, m_height);
    ASSERT_NE(m_window, nullptr);
    SetRendererWindow(m_window);
}

void RendererPictureTest::TearDown()
{
    // The renderer lets go of the handle before the window behind it is destroyed.
    SetRendererWindow(nullptr);
    WindowSystem& windows = GetPlatform()->GetWindowSystem();
    // TearDown also runs after a failed assertion in SetUp, when there may be no window yet.
    if (m_window != nullptr)
        windows.DestroyMainWindow(m_window);
    windows.UnregisterWindowClass(m_windowClass);
}

bool RendererPictureTest::CreateDevice(Renderer& renderer)
{
    if (!renderer.CreateDevice())
        return false;
    KeepGlDriverLoaded();
    return true;
}

bool RendererPictureTest::EnsureDynamicRings()
{
    DynamicBufferRings& rings = DynamicBufferRings::Instance();
    // The vertex ring stands for the whole set, so repeated calls cost nothing and never make the
    // rings twice.
    if (rings.GetVertexRing() != nullptr)
        return true;
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    return device != nullptr && rings.CreateRings(*device);
}

bool RendererPictureTest::ReadPresentedFrame(PresentedFrame& frame)
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    return device != nullptr && device->ReadPresentedFrame(frame);
}

PresentedFrame RendererPictureTest::ReadTarget(uint32_t id)
{
    PresentedFrame image;
    const PoolHandle target = RenderQueue::Instance().GetCommandList().GetTarget(id);
    const GpuTexture* texture = GpuHandlePools::Instance().GetTexture(target);
    if (texture == nullptr)
        return image;
    DeviceSurface* surface = texture->GetSurface();
    if (surface == nullptr)
        return image;
    // The cast relies on the graphics backend being the OpenGL one, which is why the fixture
    // requires real graphics.
    auto* device = static_cast<GlGraphicsDevice*>(GetRenderDevice().GetDevice());
    // A failed read is recorded without leaving the function, so the surface is still released
    // below.
    EXPECT_EQ(device->ReadSurface(surface, image), kDeviceOk);
    surface->Release();
    return image;
}

std::array<int, 3> PixelRgb(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    // Rows are packed without padding, four bytes a pixel: in a picture 640 wide, pixel (3, 2)
    // starts at (2 * 640 + 3) * 4 = 5132. The caller must keep x and y inside the picture.
    const size_t at = (size_t(y) * frame.m_width + x) * 4;
    return {frame.m_rgba[at], frame.m_rgba[at + 1], frame.m_rgba[at + 2]};
}

testing::AssertionResult PixelNear(const PresentedFrame& frame, uint32_t x, uint32_t y,
                                   const std::array<int, 3>& colour, int tolerance)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    for (size_t c = 0; c < 3; ++c)
    {
        // The bound is inclusive: with a tolerance of 8, a wanted 100 accepts 92 to 108.
        if (std::abs(rgb[c] - colour[c]) > tolerance)
            return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of " << frame.m_width << " x "
                                               << frame.m_height << " is " << rgb[0] << "," << rgb[1] << "," << rgb[2]
                                               << ", not " << colour[0] << "," << colour[1] << "," << colour[2];
    }
    return testing::AssertionSuccess();
}

int PixelBrightness(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return rgb[0] + rgb[1] + rgb[2];
}

bool ProjectToPixel(const PresentedFrame& frame, const RenderView& view, const Vector4& point, uint32_t& x, uint32_t& y)
{
    const Vector4 screen = view.Project(point);
    // Projected positions are fractions of the picture: at a width of 640, 0.5 gives column 320,
    // while 1.0 gives 640 and is rejected below. On rejection x and y keep their old values.
    const int column = int(screen.x * float(frame.m_width));
    const int row = int(screen.y * float(frame.m_height));
    if (column < 0 || row < 0 || column >= int(frame.m_width) || row >= int(frame.m_height))
        return false;
    x = uint32_t(column);
    y = uint32_t(row);
    return true;
}

int BrightnessAt(const PresentedFrame& frame, const RenderView& view, const Vector4& point)
{
    uint32_t x = 0;
    uint32_t y = 0;
    // Black gives 0, so -1 cannot be mistaken for a dark pixel.
    return ProjectToPixel(frame, view, point, x, y) ? PixelBrightness(frame, x, y) : -1;
}

bool RendererPictureTest::WriteAsciiFontBank(uint32_t pixelHeight, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<char16_t> characters;
    // Runs from the space to the tilde, 95 characters; 0x7F is a control character and stays out.
    for (char16_t c = 0x20; c < 0x7F; ++c)
        characters.push_back(c);
    FontBankSource font;
    return FontBankWriter::Render(FontBankWriter::kDemoFontPath, pixelHeight, characters, font, error) &&
           FontBankWriter::WriteFile(font, out, error);
}

void RendererPictureTest::LoadDemoBox(ModelContainer& box, int32_t containerId)
{
    std::string error;
    ASSERT_TRUE(BuildSampleModelArchive(m_modelBytes, error)) << error;
    // The archive is given a pointer into a member of the fixture, so the bytes stay in place
    // after this function returns.
    ASSERT_TRUE(m_models.AttachImage(m_modelBytes.data(), m_modelBytes.size()));
    box.RequestId(containerId, -1);
    // Pins the first entry to the box, so a reordered archive fails here instead of loading
    // another model.
    ASSERT_EQ(m_models.EntryName(0), DemoModelData::kBoxName);
    ASSERT_TRUE(box.Load(m_models.EntryData(0), m_models.EntrySize(0), true, 0, -1, -1));
}

void CommandListHook::Draw(RenderView& view, const RenderViewport&, bool)
{
    PostProcessCommands commands(view.GetId(), ViewportFractionsOf(view.GetParameters()));
    m_made = Make(commands);
    // Commands are counted and appended even when Make reports a failure, so a test should check
    // m_made as well as compare m_count with m_appended.
    m_count = commands.GetCount();
    m_appended = RenderQueue::Instance().GetCommandList().AppendAll(commands.GetCommands(), m_count);
}

// The old tint is saved in the initialiser, before the body overwrites it; nested scopes therefore
// unwind correctly.
MatteRoadScope::MatteRoadScope() : m_previousTint(GetRenderParameterBlock().GetVector(ERenderParameter_ShinyRoadTint))
{
    const Vector4 noShine{0.0f, 0.0f, 0.0f, 0.0f};
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &noShine);
}

MatteRoadScope::~MatteRoadScope()
{
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &m_previousTint);
}
