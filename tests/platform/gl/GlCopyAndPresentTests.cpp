#include "tests/support/gl/GlPictureFixture.h"
#include "tests/support/PngTestReader.h"
#include "platform/gl/GlPresenter.h"
#include "platform/png/PngWriter.h"
#include "tests/support/TempFolder.h"

#include <cmath>

namespace
{
uint32_t SourceColour(uint32_t x, uint32_t y)
{
    return Argb(0xFF, x * 5, y * 10, 0x80 + (x + y) % 64);
}

class GlCopyTest : public GlPictureTest
{
protected:
    /// A render-target texture filled texel for pixel with SourceColour.
    DeviceSurface* MakeFilledTarget(uint32_t width, uint32_t height)
    {
        std::vector<uint32_t> texels;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                texels.push_back(SourceColour(x, y));
        DeviceTexture* texture = MakeArgbTexture(width, height, texels);
        DeviceSurface* target = MakeTarget(width, height);
        EXPECT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
        EXPECT_EQ(Device().UseTestProgram(EGlTestProgram_Texture2D), kDeviceOk);
        EXPECT_EQ(Draw().SetTexture(0, texture), kDeviceOk);
        FillRect(0, 0, float(width), float(height), Argb(0xFF, 0xFF, 0xFF, 0xFF));
        EXPECT_EQ(Draw().SetTexture(0, nullptr), kDeviceOk);
        return target;
    }
    /// A render-target texture cleared to a colour, as a surface.
    DeviceSurface* MakeClearedTarget(uint32_t width, uint32_t height, uint32_t colour)
    {
        DeviceSurface* target = MakeTarget(width, height);
        EXPECT_EQ(Device().Clear(EClearFlags_Target, colour, 1.0f, 0), kDeviceOk);
        return target;
    }
};

/// The source pixel a destination pixel takes under a nearest-texel stretch: its centre mapped
/// back into the source rectangle.
uint32_t NearestSource(uint32_t destination, uint32_t destinationStart, uint32_t destinationSize, uint32_t sourceStart,
                       uint32_t sourceSize)
{
    const double centre = (double(destination - destinationStart) + 0.5) * sourceSize / destinationSize;
    return sourceStart + uint32_t(std::floor(centre));
}
} // namespace

TEST_F(GlCopyTest, StretchRectScalesWithTheNearestTexel)
{
    MakeDevice(kNativePath);
    DeviceSurface* source = MakeFilledTarget(48, 24);
    const uint32_t grey = Argb(0xFF, 0x33, 0x33, 0x33);
    struct Case
    {
        const char* m_name;
        DeviceRect m_source;
        DeviceRect m_destination;
    };
    // Ratios chosen so that no destination centre falls on a source pixel's edge.
    const Case cases[] = {
        {"down by 1.5", {0, 0, 48, 24}, {0, 0, 32, 16}},
        {"up by 2 from a part", {8, 4, 24, 12}, {0, 0, 32, 16}},
        {"down by 3 into a part", {0, 0, 48, 24}, {4, 2, 20, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        DeviceSurface* destination = MakeClearedTarget(32, 16, grey);
        ASSERT_EQ(Device().StretchRect(source, &c.m_source, destination, &c.m_destination), kDeviceOk);
        const PresentedFrame image = Read(destination);
        int mismatches = 0;
        for (uint32_t y = 0; y < 16; ++y)
        {
            for (uint32_t x = 0; x < 32; ++x)
            {
                const DeviceRect& d = c.m_destination;
                const bool inside = int32_t(x) >= d.m_left && int32_t(x) < d.m_right && int32_t(y) >= d.m_top &&
                                    int32_t(y) < d.m_bottom;
                uint32_t expected = grey;
                if (inside)
                {
                    const uint32_t sx =
                        NearestSource(x, d.m_left, d.GetWidth(), c.m_source.m_left, c.m_source.GetWidth());
                    const uint32_t sy =
                        NearestSource(y, d.m_top, d.GetHeight(), c.m_source.m_top, c.m_source.GetHeight());
                    expected = SourceColour(sx, sy);
                }
                if (Pixel(image, x, y) != RgbaOf(expected) && ++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << Text(Pixel(image, x, y)) << ", expected "
                                  << Text(RgbaOf(expected));
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // Whole surfaces when no rectangles are given; refusals for what cannot be copied.
    DeviceSurface* whole = MakeClearedTarget(32, 16, grey);
    ASSERT_EQ(Device().StretchRect(source, nullptr, whole, nullptr), kDeviceOk);
    EXPECT_EQ(Pixel(Read(whole), 5, 3),
              RgbaOf(SourceColour(NearestSource(5, 0, 32, 0, 48), NearestSource(3, 0, 16, 0, 24))));
    const DeviceRect outside{40, 0, 56, 8};
    EXPECT_EQ(Device().StretchRect(source, &outside, whole, nullptr), kDeviceInvalidCall);
    EXPECT_EQ(Device().StretchRect(source, nullptr, source, nullptr), kDeviceInvalidCall);
    DeviceSurface* depth = MakeDepth(48, 24);
    EXPECT_EQ(Device().StretchRect(depth, nullptr, whole, nullptr), kDeviceInvalidCall);
}

TEST_F(GlCopyTest, AMultisampledBackBufferIsResolvedBeforeItIsScaled)
{
    MakeDevice(kNativePath, EMultisampleType_4Samples);
    DeviceRef<DeviceSurface> backBuffer;
    ASSERT_EQ(Device().GetBackBuffer(backBuffer.Out()), kDeviceOk);
    ASSERT_EQ(backBuffer->GetDesc().m_multisampleType, EMultisampleType_4Samples);
    // Left half red, right half blue, through viewport clears of the back buffer.
    const uint32_t red = Argb(0xFF, 0xFF, 0, 0);
    const uint32_t blue = Argb(0xFF, 0, 0, 0xFF);
    ASSERT_EQ(Device().Clear(EClearFlags_Target, red, 1.0f, 0), kDeviceOk);
    SetViewport(Viewport{32, 0, 32, 64, 0.0f, 1.0f});
    ASSERT_EQ(Device().Clear(EClearFlags_Target, blue, 1.0f, 0), kDeviceOk);

    // A single-sample target goes without the multisampled depth buffer.
    ASSERT_EQ(Device().SetDepthStencilSurface(nullptr), kDeviceOk);
    DeviceSurface* destination = MakeClearedTarget(16, 16, 0);
    ASSERT_EQ(Device().StretchRect(backBuffer.Get(), nullptr, destination, nullptr), kDeviceOk);
    const PresentedFrame image = Read(destination);
    EXPECT_PIXEL(image, 2, 8, RgbaOf(red), 0);
    EXPECT_PIXEL(image, 13, 8, RgbaOf(blue), 0);
    // The back buffer reads back resolved, too.
    const PresentedFrame back = Read(backBuffer.Get());
    EXPECT_PIXEL(back, 0, 63, RgbaOf(red), 0);
    EXPECT_PIXEL(back, 63, 0, RgbaOf(blue), 0);
}

TEST_F(GlCopyTest, OcclusionQueriesCountThePixelsThatPassed)
{
    MakeDevice(kNativePath);
    DeviceSurface* target = MakeTarget(32, 16);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    DeviceRef<DeviceQuery> visible;
    DeviceRef<DeviceQuery> hidden;
    ASSERT_EQ(Factory().CreateOcclusionQuery(visible.Out()), kDeviceOk);
    ASSERT_EQ(Factory().CreateOcclusionQuery(hidden.Out()), kDeviceOk);
    uint32_t samples = 99;
    EXPECT_EQ(visible->GetData(samples), kDeviceInvalidCall) << "never issued";

    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    ASSERT_EQ(visible->Issue(EQueryIssue_Begin), kDeviceOk);
    EXPECT_EQ(hidden->Issue(EQueryIssue_Begin), kDeviceInvalidCall) << "one query counts at a time";
    EXPECT_EQ(visible->GetData(samples), kDeviceFalse) << "still counting";
    FillRect(2, 3, 12, 9, white, 0.2f);   // 10 x 6 pixels
    ASSERT_EQ(visible->Issue(EQueryIssue_End), kDeviceOk);
    // Behind what was just drawn: nothing passes.
    ASSERT_EQ(hidden->Issue(EQueryIssue_Begin), kDeviceOk);
    FillRect(4, 4, 8, 8, white, 0.7f);
    ASSERT_EQ(hidden->Issue(EQueryIssue_End), kDeviceOk);
    Read(target);   // the draws are finished once their pixels have been read

    // Results never block; poll as the game does.
    DeviceResult result = kDeviceFalse;
    for (int poll = 0; poll < 1000 && result == kDeviceFalse; ++poll)
        result = visible->GetData(samples);
    ASSERT_EQ(result, kDeviceOk);
    EXPECT_EQ(samples, 60u);
    result = kDeviceFalse;
    for (int poll = 0; poll < 1000 && result == kDeviceFalse; ++poll)
        result = hidden->GetData(samples);
    ASSERT_EQ(result, kDeviceOk);
    EXPECT_EQ(samples, 0u);
}

TEST_F(GlCopyTest, PresentShowsTheBackBufferUprightThroughTheGammaRamp)
{
    MakeDevice(kNativePath);
    Device().SetKeepPresentedWindow(true);
    PresentedFrame frame;
    EXPECT_FALSE(Device().ReadPresentedFrame(frame)) << "nothing presented yet";

    // The top-left quarter in one colour, the rest in another.
    const uint32_t corner = Argb(0xFF, 200, 100, 40);
    const uint32_t rest = Argb(0xFF, 20, 240, 128);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, rest, 1.0f, 0), kDeviceOk);
    SetViewport(Viewport{0, 0, 32, 32, 0.0f, 1.0f});
    ASSERT_EQ(Device().Clear(EClearFlags_Target, corner, 1.0f, 0), kDeviceOk);

    // Red inverted, green as it is, blue at half strength.
    GammaRamp ramp;
    for (uint32_t i = 0; i < kGammaRampEntries; ++i)
    {
        ramp.m_red[i] = uint16_t((255 - i) * 257);
        ramp.m_green[i] = uint16_t(i * 257);
        ramp.m_blue[i] = uint16_t(i * 257 / 2);
    }
    ASSERT_EQ(Device().SetGammaRamp(ramp), kDeviceOk);
    ASSERT_EQ(Device().Present(), kDeviceOk);

    auto throughRamp = [](uint32_t argb) {
        const Rgba c = RgbaOf(argb);
        return Rgba{uint8_t(255 - c[0]), c[1], uint8_t(std::lround(c[2] * 257 / 2 / 257.0)), 255};
    };
    const PresentedFrame& window = Device().ReadPresentedWindow();
    ASSERT_EQ(window.m_width, kWindowEdge);
    EXPECT_PIXEL(window, 0, 0, throughRamp(corner), 1) << " the window's top-left";
    EXPECT_PIXEL(window, 31, 31, throughRamp(corner), 1);
    EXPECT_PIXEL(window, 32, 31, throughRamp(rest), 1);
    EXPECT_PIXEL(window, 0, 63, throughRamp(rest), 1) << " the window's bottom-left";

    // The screenshot hook sees the frame before the ramp, even after the next frame began.
    ASSERT_EQ(Device().Clear(EClearFlags_Target, 0, 1.0f, 0), kDeviceOk);
    ASSERT_TRUE(Device().ReadPresentedFrame(frame));
    ASSERT_EQ(frame.m_width, kWindowEdge);
    ASSERT_EQ(frame.m_height, kWindowEdge);
    EXPECT_PIXEL(frame, 0, 0, RgbaOf(corner), 0);
    EXPECT_PIXEL(frame, 40, 40, RgbaOf(rest), 0);

    // The screenshot file holds that frame, top row first.
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/shot.png";
    std::string error;
    ASSERT_TRUE(PngWriter::WriteFrame(path, frame, &error)) << error;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = true;
    const std::vector<uint8_t> pixels = ReadPngForTest(path, width, height, hasAlpha);
    ASSERT_EQ(width, kWindowEdge);
    ASSERT_EQ(height, kWindowEdge);
    EXPECT_FALSE(hasAlpha);
    EXPECT_EQ((Rgba{pixels[0], pixels[1], pixels[2], pixels[3]}), RgbaOf(corner));
    const size_t last = pixels.size() - 4;
    EXPECT_EQ((Rgba{pixels[last], pixels[last + 1], pixels[last + 2], pixels[last + 3]}), RgbaOf(rest));
}

TEST_F(GlCopyTest, ObjectsReleasedAfterTheirDeviceAreHarmless)
{
    MakeDevice(kNativePath);
    // Held past the device's last reference, against the ownership rule, as a careless caller
    // might: their release must not reach the context that is gone.
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(Factory().CreateTexture(8, 8, 1, EUsage_RenderTarget, EFormat_A8R8G8B8, EPool_Default, texture),
              kDeviceOk);
    DeviceSurface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level), kDeviceOk);
    DeviceVertexBuffer* buffer = nullptr;
    ASSERT_EQ(Factory().CreateVertexBuffer(64, EUsage_None, EPool_Managed, buffer), kDeviceOk);
    DeviceQuery* query = nullptr;
    ASSERT_EQ(Factory().CreateOcclusionQuery(query), kDeviceOk);
    ASSERT_EQ(query->Issue(EQueryIssue_Begin), kDeviceOk);
    DeviceSurface* backBuffer = nullptr;
    ASSERT_EQ(Device().GetBackBuffer(backBuffer), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, texture), kDeviceOk);
    m_declaration.Reset();
    m_vertices.Reset();
    m_device->Release();
    m_device = nullptr;

    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, data, 0), kDeviceOk);
    EXPECT_EQ(buffer->Unlock(), kDeviceOk);
    uint32_t samples = 0;
    EXPECT_EQ(query->GetData(samples), kDeviceLost);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, locked, 0), kDeviceInvalidCall);
    EXPECT_EQ(level->GetDesc().m_width, 8u);
    level->Release();
    texture->Release();
    buffer->Release();
    query->Release();
    backBuffer->Release();
}

namespace
{
/// A back buffer shown in a window of another size (a window, or a full screen that a window
/// manager left at another size): coloured squares at the picture's four corners.
class GlWindowFitTest : public GlPictureTest
{
protected:
    static constexpr uint32_t kMarkerEdge = 8;
    static constexpr uint32_t kMarkers[4] = {Argb(0xFF, 230, 30, 30), Argb(0xFF, 30, 230, 30), Argb(0xFF, 30, 30, 230),
                                             Argb(0xFF, 230, 230, 30)};

    /// Presents the marked frame of `backWidth` x `backHeight` in a shown window of the given size.
    void PresentMarkedFrame(int windowWidth, int windowHeight, uint32_t backWidth, uint32_t backHeight)
    {
        PresentParameters parameters = DefaultParameters();
        parameters.m_backBufferWidth = backWidth;
        parameters.m_backBufferHeight = backHeight;
        MakeDeviceIn(kNativePath, windowWidth, windowHeight, parameters);
        ASSERT_NE(m_device, nullptr);
        // As the game does: the device first, then the window is shown.
        m_windows.ShowMainWindow(m_window);
        Device().SetKeepPresentedWindow(true);
        ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0xFF, 128, 128, 128), 1.0f, 0),
                  kDeviceOk);
        const uint32_t right = backWidth - kMarkerEdge;
        const uint32_t bottom = backHeight - kMarkerEdge;
        const uint32_t corners[4][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
        for (int i = 0; i < 4; ++i)
        {
            SetViewport(Viewport{corners[i][0], corners[i][1], kMarkerEdge, kMarkerEdge, 0.0f, 1.0f});
            ASSERT_EQ(Device().Clear(EClearFlags_Target, kMarkers[i], 1.0f, 0), kDeviceOk);
        }
        ASSERT_EQ(Device().Present(), kDeviceOk);
    }

    /// Each marker shows just inside its corner of the picture's place (left, top, width and
    /// height in window pixels, top row first), and the bars outside it are black.
    void ExpectMarkersAt(int left, int top, int width, int height)
    {
        const PresentedFrame& window = Device().ReadPresentedWindow();
        const uint32_t x[4] = {uint32_t(left + 1), uint32_t(left + width - 2), uint32_t(left + 1),
                               uint32_t(left + width - 2)};
        const uint32_t y[4] = {uint32_t(top + 1), uint32_t(top + 1), uint32_t(top + height - 2),
                               uint32_t(top + height - 2)};
        for (int i = 0; i < 4; ++i)
            EXPECT_PIXEL(window, x[i], y[i], RgbaOf(kMarkers[i]), 2) << " marker " << i;
        const Rgba black{0, 0, 0, 255};
        if (left > 0)
        {
            EXPECT_PIXEL(window, 0, uint32_t(top + 1), black, 0) << " left bar";
            EXPECT_PIXEL(window, window.m_width - 1, uint32_t(top + 1), black, 0) << " right bar";
        }
        if (top > 0)
        {
            EXPECT_PIXEL(window, uint32_t(left + 1), 0, black, 0) << " top bar";
            EXPECT_PIXEL(window, uint32_t(left + 1), window.m_height - 1, black, 0) << " bottom bar";
        }
    }
};
} // namespace

TEST_F(GlWindowFitTest, AFrameLargerThanTheWindowShowsWholeBetweenBarsAboveAndBelow)
{
    PresentMarkedFrame(64, 64, 128, 96);
    const PresentedFrame& window = Device().ReadPresentedWindow();
    ASSERT_EQ(window.m_width, 64u) << "the window as the display server has it";
    ASSERT_EQ(window.m_height, 64u);
    // Half size: 64 x 48, with bars of 8 above and below.
    ExpectMarkersAt(0, 8, 64, 48);
}

TEST_F(GlWindowFitTest, AFrameSmallerThanTheWindowShowsWholeBetweenBarsLeftAndRight)
{
    PresentMarkedFrame(160, 120, 64, 64);
    const PresentedFrame& window = Device().ReadPresentedWindow();
    ASSERT_EQ(window.m_width, 160u) << "the window as the display server has it";
    ASSERT_EQ(window.m_height, 120u);
    // 120 x 120, with bars of 20 left and right.
    ExpectMarkersAt(20, 0, 120, 120);
}

TEST(GlPresentArea, KeepsThePictureShapeCentredWithEqualBars)
{
    struct Case
    {
        uint32_t m_pictureWidth, m_pictureHeight;
        int m_windowWidth, m_windowHeight;
        GlPresentArea m_area;
    };
    const Case cases[] = {
        {1024, 768, 640, 480, {0, 0, 640, 480}},       // the same shape fills the window
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080}}, // a wider window: bars left and right
        {1024, 768, 640, 640, {0, 80, 640, 480}},      // a taller window: bars above and below
        {1024, 768, 641, 480, {0, 0, 640, 480}},       // one spare column: the bar is on the right
        {1024, 768, 0, 480, {0, 0, 0, 480}},           // a minimised window: nothing to fit
    };
    for (const Case& c : cases)
    {
        const GlPresentArea area =
            FitPresentArea(c.m_pictureWidth, c.m_pictureHeight, c.m_windowWidth, c.m_windowHeight);
        EXPECT_EQ(area.m_x, c.m_area.m_x) << c.m_windowWidth << "x" << c.m_windowHeight;
        EXPECT_EQ(area.m_y, c.m_area.m_y) << c.m_windowWidth << "x" << c.m_windowHeight;
        EXPECT_EQ(area.m_width, c.m_area.m_width) << c.m_windowWidth << "x" << c.m_windowHeight;
        EXPECT_EQ(area.m_height, c.m_area.m_height) << c.m_windowWidth << "x" << c.m_windowHeight;
    }
}
