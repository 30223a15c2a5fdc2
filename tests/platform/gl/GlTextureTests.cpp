/*
 * Draws with textures through the GL device and compares the pixels read back with colours worked
 * out on the CPU. A test makes the device, fills a texture through a lock or from a DDS image in
 * memory, binds it to stage 0, draws white quads into a small target and reads that back. The
 * helpers before the tests model DXT1 decoding and cube face selection on their own, so the
 * expected colours do not come from the device. Lock rules, the busy state and sampler states are
 * checked on the same path.
 */
#include "tests/support/DdsTestFiles.h"
#include "tests/support/gl/GlPictureFixture.h"

#include <cmath>

namespace
{
class GlTextureTest : public GlPictureTest, public testing::WithParamInterface<GlPath>
{
protected:
    /// Draws the texture of stage 0 over the whole of a target of its size, texel for pixel.
    PresentedFrame DrawTexelForPixel(DeviceTexture* texture, uint32_t width, uint32_t height)
    {
        DeviceSurface* target = MakeTarget(width, height);
        // The clear has alpha 0x55 as well, so a transparent black texel must arrive as 0, 0, 0, 0
        // and blending with the target would show. The checks are EXPECT because a gtest ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0x55, 0x55, 0x55, 0x55), 1.0f, 0),
                  kDeviceOk);
        EXPECT_EQ(Device().UseTestProgram(EGlTestProgram_Texture2D), kDeviceOk);
        EXPECT_EQ(Draw().SetTexture(0, texture), kDeviceOk);
        FillRect(0, 0, float(width), float(height), Argb(0xFF, 0xFF, 0xFF, 0xFF));
        return Read(target);
    }
};

std::string TexturePathName(const testing::TestParamInfo<GlPath>& info)
{
    return info.param.m_name;
}

/// One DXT1 block: two 5:6:5 colours and a 2-bit index per texel, row by row.
struct Dxt1Block
{
    uint16_t m_colour0;
    uint16_t m_colour1;
    std::array<uint8_t, 16> m_indices;
};

// Writes exactly 8 bytes at out. Both colours go low byte first, byte by byte, so the result does
// not depend on the byte order of the host.
void WriteBlock(uint8_t* out, const Dxt1Block& block)
{
    out[0] = uint8_t(block.m_colour0);
    out[1] = uint8_t(block.m_colour0 >> 8);
    out[2] = uint8_t(block.m_colour1);
    out[3] = uint8_t(block.m_colour1 >> 8);
    // Texel 0 takes the lowest two bits, so a first row of 0, 1, 2, 3 becomes the byte 0xE4. An
    // index above 3 would spill into the bits of the next texel.
    uint32_t packed = 0;
    for (int texel = 0; texel < 16; ++texel)
        packed |= uint32_t(block.m_indices[texel]) << (2 * texel);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(packed >> (8 * i));
}

/// The colour of a palette entry, worked out from the S3TC rules: the 5:6:5 ends widened to 8
/// bits, the four-colour mode (first colour larger) at thirds, the three-colour mode at the
/// half with index 3 transparent black.
Rgba ExpectedTexel(const Dxt1Block& block, uint32_t texel)
{
    // The ends stay doubles, so the blend is rounded once, at the end, and not a second time on
    // top of rounded ends.
    auto widen = [](uint16_t c) {
        const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        return std::array<double, 3>{r * 255.0 / 31.0, g * 255.0 / 63.0, b * 255.0 / 31.0};
    };
    const auto c0 = widen(block.m_colour0);
    const auto c1 = widen(block.m_colour1);
    const uint8_t index = block.m_indices[texel];
    // The mode comes from comparing the raw 16-bit values, not the brightness; equal values fall
    // into the three-colour mode.
    const bool fourColours = block.m_colour0 > block.m_colour1;
    // The weight of the first colour; the second gets the rest. For red 0xF800 and blue 0x001F,
    // index 2 weighs red by 2/3 and gives 170, 0, 85, while index 3 gives 85, 0, 170.
    double w0 = 1.0;
    if (index == 1)
        w0 = 0.0;
    else if (index == 2)
        w0 = fourColours ? 2.0 / 3.0 : 0.5;
    else if (index == 3)
    {
        if (!fourColours)
            return Rgba{0, 0, 0, 0};
        w0 = 1.0 / 3.0;
    }
    Rgba colour{0, 0, 0, 255};
    for (int c = 0; c < 3; ++c)
        colour[c] = uint8_t(std::lround(c0[c] * w0 + c1[c] * (1.0 - w0)));
    return colour;
}

/// The cube texel a direction samples, by the face and coordinate table both Direct3D and
/// OpenGL use: the major axis picks the face; (sc, tc) / |ma| map to s, t in 0-1, t = 0 on the
/// face's first row.
struct CubeTexel
{
    // Faces run from 0 to 5 as +X, -X, +Y, -Y, +Z, -Z, which is also their order in a DDS cube
    // file.
    uint32_t m_face;
    double m_s;
    double m_t;
};
// Works for any direction but the zero vector, which would divide by zero; the length does not
// matter, because the major axis is divided out. A tie goes to x before y and to y before z. For
// example (1, 0.7, 0.3) picks face 0 with s = 0.35 and t = 0.15, which on a 4 x 4 face is column
// 1, row 0.
CubeTexel CubeLookup(double x, double y, double z)
{
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az)
        return x > 0 ? CubeTexel{0, (-z / ax + 1) / 2, (-y / ax + 1) / 2}
                     : CubeTexel{1, (z / ax + 1) / 2, (-y / ax + 1) / 2};
    if (ay >= az)
        return y > 0 ? CubeTexel{2, (x / ay + 1) / 2, (z / ay + 1) / 2}
                     : CubeTexel{3, (x / ay + 1) / 2, (-z / ay + 1) / 2};
    return z > 0 ? CubeTexel{4, (x / az + 1) / 2, (-y / az + 1) / 2}
                 : CubeTexel{5, (-x / az + 1) / 2, (-y / az + 1) / 2};
}

/// Texel colours of the test cube: the face in blue, the column in green, the row in red.
uint32_t CubeColour(uint32_t face, uint32_t x, uint32_t y)
{
    // With faces 0 to 5 and coordinates 0 to 3 the largest channels are 0xD8 and 0xE0, so none
    // overflows and no two texels of the cube share a colour. A wrong pixel therefore tells which
    // face, column and row was sampled instead.
    return Argb(0xFF, 0x20 + y * 0x40, 0x20 + x * 0x40, 0x10 + face * 0x28);
}
} // namespace

TEST_P(GlTextureTest, Dxt1TexelsAreSampledAsTheBlocksDescribe)
{
    MakeDevice(GetParam());
    // 8 x 8: four blocks, two in each mode, across the whole 5:6:5 range.
    const std::array<Dxt1Block, 4> blocks = {{
        {0xF800, 0x001F, {0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0}},   // red to blue, four colours
        {0x07E0, 0xFFFF, {0, 1, 2, 3, 1, 1, 2, 2, 3, 3, 0, 0, 2, 3, 0, 1}},   // green to white, three colours
        {0xFFE0, 0x0000, {2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 0, 0, 1, 1, 1, 1}},   // yellow to black
        {0x8410, 0x8410, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},   // equal ends: three colours
    }};
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(Factory().CreateTexture(8, 8, 1, EUsage_None, EFormat_Dxt1, EPool_Managed, texture), kDeviceOk);
    Hold(texture);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, 0), kDeviceOk);
    ASSERT_EQ(locked.m_pitch, 16) << "a row of two 8-byte blocks";
    // Blocks are stored row by row, and the pitch spans one row of blocks, not one row of texels:
    // block 3 starts at 1 * 16 + 1 * 8 = 24.
    for (uint32_t block = 0; block < 4; ++block)
        WriteBlock(static_cast<uint8_t*>(locked.m_bits) + (block / 2) * locked.m_pitch + (block % 2) * 8,
                   blocks[block]);
    // Copied while the level is still locked, since the pointer belongs to the lock; the later
    // lock is compared with this copy.
    const std::vector<uint8_t> written(static_cast<uint8_t*>(locked.m_bits), static_cast<uint8_t*>(locked.m_bits) + 32);
    ASSERT_EQ(texture->UnlockRect(0), kDeviceOk);

    const PresentedFrame image = DrawTexelForPixel(texture, 8, 8);
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 8; ++x)
        {
            // Pixel (6, 5) falls in block 1 * 2 + 1 = 3 and is texel 1 * 4 + 2 = 6 inside it.
            const Dxt1Block& block = blocks[(y / 4) * 2 + x / 4];
            // Decoders round the thirds differently by a step or two.
            EXPECT_PIXEL(image, x, y, ExpectedTexel(block, (y % 4) * 4 + x % 4), 3);
        }
    }

    // A later lock that keeps the contents hands back the blocks as they were written.
    ASSERT_EQ(texture->LockRect(0, locked, 0), kDeviceOk);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(locked.m_bits), static_cast<uint8_t*>(locked.m_bits) + 32),
              written);
    // The refused lock must leave the first one in force: the unlock after it still succeeds, and
    // only the one after that fails for want of a lock.
    EXPECT_EQ(texture->LockRect(0, locked, 0), kDeviceInvalidCall) << "a level locked twice";
    ASSERT_EQ(texture->UnlockRect(0), kDeviceOk);
    EXPECT_EQ(texture->UnlockRect(0), kDeviceInvalidCall);
}

// Runs the DXT1 test once for each path. The generator puts the path's name into the test name, so
// it must be unique and hold only characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Paths, GlTextureTest, testing::Values(kNativePath, kDecodePath), TexturePathName);

TEST_F(GlPictureTest, CubeMapsFromDdsFaceTheDirectionsTheyAreLookedUpIn)
{
    MakeDevice(kNativePath);
    // 4 x 4 faces, one level, every texel its own colour.
    DdsCubeFile file;
    file.m_format = EFormat_A8R8G8B8;
    file.m_edge = 4;
    file.m_levels = 1;
    // The writer asks for one byte at a time by its offset in the level. Offset 22 is byte 2 of
    // texel 5, so it returns the red of column 1, row 1.
    file.m_fill = [](uint32_t face, uint32_t, size_t offset) {
        const uint32_t texel = uint32_t(offset / 4);
        const uint32_t colour = CubeColour(face, texel % 4, texel / 4);
        return uint8_t(colour >> (8 * (offset % 4)));   // B, G, R, A
    };
    const std::vector<uint8_t> dds = file.Build();
    DeviceTexture* cube = nullptr;
    ASSERT_EQ(Factory().CreateCubeTextureFromDds(dds.data(), uint32_t(dds.size()), 0, cube), kDeviceOk);
    Hold(cube);
    EXPECT_EQ(cube->GetKind(), EResourceType_CubeTexture);
    LockedRect locked;
    EXPECT_EQ(cube->LockRect(0, locked, 0), kDeviceInvalidCall) << "cube faces cannot be locked";

    // Directions into every face, off the texel borders; one pixel each.
    const double k = 0.7, m = 0.3;
    // Each face gets two directions. With 0.7 and 0.3 as the minor parts, the texel coordinates
    // can only be 0.6, 1.4, 2.6 or 3.4, each 0.4 away from a border.
    const std::vector<std::array<double, 3>> directions = {
        {1, k, m},  {1, -m, -k}, {-1, k, m},  {-1, -m, -k}, {k, 1, m},  {-m, 1, -k},
        {k, -1, m}, {-m, -1, -k}, {k, m, 1},  {-m, -k, 1},  {k, m, -1}, {-m, -k, -1},
    };
    const uint32_t count = uint32_t(directions.size());
    DeviceSurface* target = MakeTarget(count, 1);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    ASSERT_EQ(Device().UseTestProgram(EGlTestProgram_TextureCube), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, cube), kDeviceOk);
    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::vector<TestVertex> quad = PixelRect(float(i), 0, float(i + 1), 1, 0.5f, white);
        // All four corners carry the same direction, so interpolation cannot change it and the
        // whole pixel samples one point. The third component travels in m_s.
        for (TestVertex& vertex : quad)
        {
            vertex.m_u = float(directions[i][0]);
            vertex.m_v = float(directions[i][1]);
            vertex.m_s = float(directions[i][2]);
        }
        DrawVertices(EPrimitiveType_TriangleStrip, quad, 2);
    }
    const PresentedFrame image = Read(target);
    for (uint32_t i = 0; i < count; ++i)
    {
        const CubeTexel texel = CubeLookup(directions[i][0], directions[i][1], directions[i][2]);
        const uint32_t x = uint32_t(texel.m_s * 4);
        const uint32_t y = uint32_t(texel.m_t * 4);
        // Guards the test's own data: near a border, a small rounding difference on the GPU could
        // pick the neighbouring texel, and the exact comparison below would fail for no fault of
        // the cube.
        ASSERT_GT(std::fabs(texel.m_s * 4 - std::round(texel.m_s * 4)), 0.1) << "direction on a texel border";
        ASSERT_GT(std::fabs(texel.m_t * 4 - std::round(texel.m_t * 4)), 0.1) << "direction on a texel border";
        EXPECT_PIXEL(image, i, 0, RgbaOf(CubeColour(texel.m_face, x, y)), 0)
            << " direction " << i << " face " << texel.m_face << " texel " << x << "," << y;
    }

    // A DXT1 cube with a solid colour per face samples the same faces.
    DdsCubeFile dxt;
    dxt.m_format = EFormat_Dxt1;
    dxt.m_edge = 4;
    dxt.m_levels = 1;
    // Colour 0 = face * 0x0841 + 0x1000 and colour 1 = 0, every index 0: a solid block.
    dxt.m_fill = [](uint32_t face, uint32_t, size_t offset) {
        const uint16_t colour = uint16_t(0x1000 + face * 0x0841);
        return offset == 0 ? uint8_t(colour) : offset == 1 ? uint8_t(colour >> 8) : uint8_t(0);
    };
    const std::vector<uint8_t> dxtBytes = dxt.Build();
    DeviceTexture* dxtCube = nullptr;
    ASSERT_EQ(Factory().CreateCubeTextureFromDds(dxtBytes.data(), uint32_t(dxtBytes.size()), 0, dxtCube), kDeviceOk);
    Hold(dxtCube);
    ASSERT_EQ(Draw().SetTexture(0, dxtCube), kDeviceOk);
    // The target is not cleared in between, but the first cube's colours differ from the ones
    // expected now, so a quad that failed to draw would still be noticed.
    for (uint32_t i = 0; i < count; ++i)
    {
        std::vector<TestVertex> quad = PixelRect(float(i), 0, float(i + 1), 1, 0.5f, white);
        for (TestVertex& vertex : quad)
        {
            vertex.m_u = float(directions[i][0]);
            vertex.m_v = float(directions[i][1]);
            vertex.m_s = float(directions[i][2]);
        }
        DrawVertices(EPrimitiveType_TriangleStrip, quad, 2);
    }
    const PresentedFrame solid = Read(target);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t face = CubeLookup(directions[i][0], directions[i][1], directions[i][2]).m_face;
        const uint16_t colour = uint16_t(0x1000 + face * 0x0841);
        const Rgba expected{uint8_t(std::lround(((colour >> 11) & 31) * 255.0 / 31)),
                            uint8_t(std::lround(((colour >> 5) & 63) * 255.0 / 63)),
                            uint8_t(std::lround((colour & 31) * 255.0 / 31)), 255};
        EXPECT_PIXEL(solid, i, 0, expected, 1) << " direction " << i << " face " << face;
    }

    // Damaged images are refused.
    std::vector<uint8_t> cut = dds;
    cut.resize(cut.size() - 1);
    DeviceTexture* refused = nullptr;
    EXPECT_EQ(Factory().CreateCubeTextureFromDds(cut.data(), uint32_t(cut.size()), 0, refused), kDeviceInvalidCall);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(GlPictureTest, ATextureIsBusyWhileALevelIsLockedAndItsWritesShowAfterTheUnlock)
{
    MakeDevice(kNativePath);
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(Factory().CreateTexture(1, 1, 1, EUsage_None, EFormat_A8R8G8B8, EPool_Managed, texture), kDeviceOk);
    Hold(texture);
    EXPECT_FALSE(texture->IsBusy());
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, 0), kDeviceOk);
    // Busy must follow the lock exactly: false before it, true while it is held, false again after
    // the unlock.
    EXPECT_TRUE(texture->IsBusy());
    const uint32_t green = Argb(0xFF, 0, 0xFF, 0);
    std::memcpy(locked.m_bits, &green, sizeof(green));
    ASSERT_EQ(texture->UnlockRect(0), kDeviceOk);
    EXPECT_FALSE(texture->IsBusy());

    DeviceSurface* target = MakeTarget(1, 1);
    // Magenta has no green, so a target the quad did not reach, or a texture whose write was lost,
    // cannot pass for the green texel.
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0xFF, 0xFF, 0, 0xFF), 1.0f, 0), kDeviceOk);
    ASSERT_EQ(Device().UseTestProgram(EGlTestProgram_Texture2D), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, texture), kDeviceOk);
    FillRect(0, 0, 1, 1, Argb(0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_PIXEL(Read(target), 0, 0, RgbaOf(green), 1);
}

TEST_F(GlPictureTest, SamplerStatesChooseAddressingFilteringAndLevels)
{
    MakeDevice(kNativePath);
    // Level 0: black then white; level 1: one green texel.
    DeviceTexture* texture = nullptr;
    // The second level of a 2 x 1 texture is 1 x 1, because a side stops halving at 1.
    ASSERT_EQ(Factory().CreateTexture(2, 1, 2, EUsage_None, EFormat_A8R8G8B8, EPool_Managed, texture), kDeviceOk);
    Hold(texture);
    const uint32_t black = Argb(0xFF, 0, 0, 0);
    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    const uint32_t green = Argb(0xFF, 0, 0xFF, 0);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, 0), kDeviceOk);
    const uint32_t top[] = {black, white};
    std::memcpy(locked.m_bits, top, sizeof(top));
    ASSERT_EQ(texture->UnlockRect(0), kDeviceOk);
    ASSERT_EQ(texture->LockRect(1, locked, 0), kDeviceOk);
    std::memcpy(locked.m_bits, &green, sizeof(green));
    ASSERT_EQ(texture->UnlockRect(1), kDeviceOk);

    struct Case
    {
        const char* m_name;
        ETextureAddress m_address;
        ETextureFilter m_filter;
        uint32_t m_maxMipLevel;
        float m_u;
        Rgba m_expected;
    };
    // At u = 1.25, wrap samples 0.25 and finds black, clamp stays at the right edge and finds
    // white, and mirror folds back to 0.75 and finds white. Linear at 0.5 lies midway between the
    // texel centres at 0.25 and 0.75, hence 128 within one step. The last row samples where level
    // 0 is black, so green can only come from level 1.
    const Case cases[] = {
        {"wrap", ETextureAddress_Wrap, ETextureFilter_Point, 0, 1.25f, RgbaOf(black)},
        {"clamp", ETextureAddress_Clamp, ETextureFilter_Point, 0, 1.25f, RgbaOf(white)},
        {"mirror", ETextureAddress_Mirror, ETextureFilter_Point, 0, 1.25f, RgbaOf(white)},
        {"linear between the texels", ETextureAddress_Clamp, ETextureFilter_Linear, 0, 0.5f, Rgba{128, 128, 128, 255}},
        {"most detailed level 1", ETextureAddress_Clamp, ETextureFilter_Point, 1, 0.25f, RgbaOf(green)},
    };
    const uint32_t count = uint32_t(std::size(cases));
    DeviceSurface* target = MakeTarget(count, 1);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0xFF, 0xFF, 0, 0xFF), 1.0f, 0), kDeviceOk);
    ASSERT_EQ(Device().UseTestProgram(EGlTestProgram_Texture2D), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, texture), kDeviceOk);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        // Every state that varies is set again for each case, so none inherits from the one
        // before. Only U needs an address mode, as v stays at 0.5 in a texture one texel high.
        ASSERT_EQ(Draw().SetSamplerState(0, ESamplerState_AddressU, c.m_address), kDeviceOk);
        ASSERT_EQ(Draw().SetSamplerState(0, ESamplerState_MagFilter, c.m_filter), kDeviceOk);
        ASSERT_EQ(Draw().SetSamplerState(0, ESamplerState_MinFilter, c.m_filter), kDeviceOk);
        ASSERT_EQ(Draw().SetSamplerState(0, ESamplerState_MipFilter, ETextureFilter_Point), kDeviceOk);
        // The coordinate is constant across the quad, so its rate of change is zero and the most
        // detailed level allowed is sampled; raising this limit is what moves the last case to
        // level 1.
        ASSERT_EQ(Draw().SetSamplerState(0, ESamplerState_MaxMipLevel, c.m_maxMipLevel), kDeviceOk);
        // One pixel, the same coordinate at every corner.
        std::vector<TestVertex> quad = PixelRect(float(i), 0, float(i + 1), 1, 0.5f, white);
        for (TestVertex& vertex : quad)
        {
            vertex.m_u = c.m_u;
            vertex.m_v = 0.5f;
        }
        DrawVertices(EPrimitiveType_TriangleStrip, quad, 2);
    }
    const PresentedFrame image = Read(target);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_PIXEL(image, i, 0, cases[i].m_expected, 1) << " " << cases[i].m_name;
}
