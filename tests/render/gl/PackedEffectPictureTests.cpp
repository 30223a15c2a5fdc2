#include "tests/support/gl/GlPictureFixture.h"

#include "core/files/ChunkArchive.h"
#include "platform/gl/GlEffect.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectArchive.h"
#include "render/effects/NameId.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>

namespace
{
/// The project's effect archive, packed from its sources once for the whole program.
struct PackedArchive
{
    std::vector<uint8_t> m_bytes;
    std::string m_error;
    ChunkArchive m_archive;
    bool m_ready = false;

    static const PackedArchive& Get()
    {
        static const PackedArchive archive;
        return archive;
    }
    bool Find(EffectKey key, EffectArchiveEntry& found) const
    {
        for (uint32_t index = 0; index < m_archive.EntryCount(); ++index)
        {
            EffectArchiveEntry entry;
            if (EffectArchiveFormat::ParseEntry(m_archive.EntryVersion(index), m_archive.EntryData(index),
                                                m_archive.EntrySize(index), entry) == EEffectEntryResult_Ok &&
                entry.m_key == key)
            {
                found = entry;
                return true;
            }
        }
        return false;
    }

private:
    PackedArchive()
    {
        EffectArchivePacker packer;
        const std::filesystem::path sources =
            std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder;
        m_ready = packer.Pack(sources, m_bytes, m_error) && m_archive.AttachImage(m_bytes.data(), m_bytes.size());
    }
};

/// One vertex of the screen quads: Direct3D clip position, colour, texture coordinate.
struct QuadVertex
{
    float m_x, m_y, m_z;
    uint32_t m_colour;
    float m_u, m_v;
};
static_assert(sizeof(QuadVertex) == 24);

/// The screen quad with texture coordinates 0 to 1 that the render commands draw passes with.
constexpr QuadVertex kQuad[6] = {
    {-1, -1, 0, 0xFFFFFFFF, 0, 1}, {-1, 1, 0, 0xFFFFFFFF, 0, 0}, {1, 1, 0, 0xFFFFFFFF, 1, 0},
    {1, -1, 0, 0xFFFFFFFF, 1, 1},  {1, 1, 0, 0xFFFFFFFF, 1, 0},  {-1, -1, 0, 0xFFFFFFFF, 0, 1},
};

constexpr uint32_t kEdge = 64;

/// The known source picture: red grows to the right, green downwards, blue falls to the right,
/// alpha falls downwards.
uint32_t SourceTexel(uint32_t x, uint32_t y)
{
    return Argb(255 - y * 2, x * 4, y * 4, 255 - x * 4);
}

/// A row-major 4 x 4 identity, the pass matrices' default.
struct Matrix16
{
    float m_values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

/// The texture matrix that reads `du`, `dv` texture sizes further on (the tap offsets of the
/// post-process passes go into the translation row).
Matrix16 Shifted(float du, float dv)
{
    Matrix16 matrix;
    matrix.m_values[12] = du;
    matrix.m_values[13] = dv;
    return matrix;
}

/// The three post-process effects of the packed archive drawn over a known 64 x 64 source into a
/// 64 x 64 target, on both of the device's clip-space paths. Each effect is made and its
/// technique chosen by the effect system's wrapper (Effect); values and textures then go to its
/// device effect as the post-process passes set them.
class PackedEffectPicture : public GlPictureTest, public testing::WithParamInterface<GlPath>
{
protected:
    void SetUp() override
    {
        const PackedArchive& archive = PackedArchive::Get();
        ASSERT_TRUE(archive.m_ready) << archive.m_error;
        MakeDevice(GetParam());
        std::vector<uint32_t> texels(kEdge * kEdge);
        for (uint32_t y = 0; y < kEdge; ++y)
            for (uint32_t x = 0; x < kEdge; ++x)
                texels[y * kEdge + x] = SourceTexel(x, y);
        m_source = MakeArgbTexture(kEdge, kEdge, texels);
        ASSERT_NE(m_source, nullptr);
        m_target = MakeTarget(kEdge, kEdge);
        ASSERT_NE(m_target, nullptr);

        const VertexElement elements[] = {
            {0, 0, EDeclType_Float3, EDeclMethod_Default, EDeclUsage_Position, 0},
            {0, 12, EDeclType_Colour, EDeclMethod_Default, EDeclUsage_Colour, 0},
            {0, 16, EDeclType_Float2, EDeclMethod_Default, EDeclUsage_TexCoord, 0},
            VertexElement::End(),
        };
        ASSERT_EQ(Factory().CreateVertexDeclaration(elements, m_quadDeclaration.Out()), kDeviceOk);
        ASSERT_EQ(Factory().CreateVertexBuffer(sizeof kQuad, EUsage_WriteOnly, EPool_Managed, m_quad.Out()),
                  kDeviceOk);
        void* data = nullptr;
        ASSERT_EQ(m_quad->Lock(0, sizeof kQuad, data, ELockFlags_None), kDeviceOk);
        std::memcpy(data, kQuad, sizeof kQuad);
        ASSERT_EQ(m_quad->Unlock(), kDeviceOk);
    }
    void TearDown() override
    {
        if (m_effect != nullptr)
            m_effect->Release();
        m_effect.reset();
        m_quadDeclaration.Reset();
        m_quad.Reset();
        GlPictureTest::TearDown();
    }

    /// Makes the effect of that type from the packed archive; false (with a failure) when it
    /// cannot.
    bool MakeEffect(EEffectType type)
    {
        EffectArchiveEntry entry;
        if (!PackedArchive::Get().Find(PlainEffectKey(type), entry))
        {
            ADD_FAILURE() << "no effect of type " << type << " in the archive";
            return false;
        }
        m_effect = std::make_unique<Effect>(entry.m_key);
        if (!m_effect->CreateFromCompiled(Factory(), entry.m_code, entry.m_codeBytes) ||
            m_effect->SelectTechnique(2) != kDeviceOk)
        {
            ADD_FAILURE() << "effect of type " << type << " refused: " << m_effect->GetErrors();
            return false;
        }
        return true;
    }
    DeviceEffect& Fx() { return *m_effect->GetDeviceEffect(); }

    /// Sets a matrix, or an array of them element after element.
    void SetMatrices(const char* name, std::initializer_list<Matrix16> matrices)
    {
        const EffectHandle handle = Fx().GetParameterByName(name);
        ASSERT_TRUE(handle.IsValid()) << name;
        std::vector<float> values;
        for (const Matrix16& matrix : matrices)
            values.insert(values.end(), std::begin(matrix.m_values), std::end(matrix.m_values));
        ASSERT_EQ(Fx().SetValue(handle, values.data(), uint32_t(values.size() * sizeof(float))), kDeviceOk) << name;
    }
    void SetVector(const char* name, const Vector4& value)
    {
        const EffectParameterRef parameter = m_effect->FindParameter(NameId(name));
        ASSERT_TRUE(parameter.m_handle.IsValid()) << name;
        ASSERT_EQ(m_effect->SetVector(parameter.m_handle, value), kDeviceOk) << name;
    }
    void SetSource(const char* name)
    {
        const EffectHandle handle = Fx().GetParameterByName(name);
        ASSERT_TRUE(handle.IsValid()) << name;
        ASSERT_EQ(Fx().SetTexture(handle, m_source), kDeviceOk) << name;
    }

    /// Draws the quad with the effect over a cleared target and reads the target back. The
    /// render commands move a pass's quad by half a pixel of the target (Direct3D's pixel
    /// centres) and the device moves it back, so each pixel reads its own texel's centre.
    PresentedFrame DrawPass()
    {
        Matrix16 object;
        object.m_values[12] -= 1.0f / kEdge;
        object.m_values[13] += 1.0f / kEdge;
        SetMatrices("g_ObjectToWorld", {object});
        EXPECT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0, 9, 9, 9), 1.0f, 0), kDeviceOk);
        // The quad's two triangles turn opposite ways; the pass states draw both.
        EXPECT_EQ(Draw().SetRenderState(ERenderState_CullMode, ECullMode_None), kDeviceOk);
        EXPECT_EQ(Draw().SetRenderState(ERenderState_ZEnable, EZBuffer_Off), kDeviceOk);
        EXPECT_EQ(Draw().SetVertexDeclaration(m_quadDeclaration.Get()), kDeviceOk);
        EXPECT_EQ(Draw().SetStreamSource(0, m_quad.Get(), 0, sizeof(QuadVertex)), kDeviceOk);
        uint32_t passes = 0;
        EXPECT_EQ(Fx().Begin(EEffectBegin_DoNotSaveState, passes), kDeviceOk);
        EXPECT_EQ(passes, 1u);
        EXPECT_EQ(Fx().BeginPass(0), kDeviceOk);
        EXPECT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleList, 0, 2), kDeviceOk);
        EXPECT_EQ(Fx().EndPass(), kDeviceOk);
        EXPECT_EQ(Fx().End(), kDeviceOk);
        const PresentedFrame image = Read(m_target);
        EXPECT_EQ(image.m_width, kEdge);
        EXPECT_EQ(image.m_height, kEdge);
        return image;
    }

    /// Checks a spread of pixels, edges included, against `expected`(x, y).
    template <class Function>
    void ExpectPixels(const PresentedFrame& image, Function&& expected)
    {
        for (const uint32_t y : {0u, 1u, 17u, 40u, 55u, 56u, 63u})
            for (const uint32_t x : {0u, 1u, 30u, 55u, 56u, 63u})
                EXPECT_PIXEL(image, x, y, expected(x, y), 1);
    }

    /// One channel of the source (0 red ... 3 alpha) at (x, y), wrapping round.
    static float Channel(uint32_t x, uint32_t y, int channel)
    {
        const uint32_t texel = SourceTexel(x % kEdge, y % kEdge);
        const int shift[] = {16, 8, 0, 24};
        return float((texel >> shift[channel]) & 0xFF) / 255.0f;
    }
    static uint8_t Byte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

    DeviceTexture* m_source = nullptr;
    DeviceSurface* m_target = nullptr;
    DeviceRef<DeviceVertexDeclaration> m_quadDeclaration;
    DeviceRef<DeviceVertexBuffer> m_quad;
    std::unique_ptr<Effect> m_effect;
};

struct SinglePassCase
{
    const char* m_name;
    Vector4 m_multiplier;
    Vector4 m_offset;
    float m_shiftU;   ///< texture widths the read moves to the right
};

const SinglePassCase kSinglePassCases[] = {
    {"ScaleAndOffset", {0.5f, 1.0f, 0.25f, 1.0f}, {0.25f, 0.0f, 0.5f, 0.0f}, 0.0f},
    // The texture matrix moves what is read: eight texels to the right, wrapping round.
    {"ShiftedRead", {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 8.0f / kEdge},
    // The fill the post-processing makes: colour multiplier (0, 0, 0, 1) over a source.
    {"AlphaOnly", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
};

TEST_P(PackedEffectPicture, SingleTransformPassScalesAndOffsetsTheSource)
{
    ASSERT_TRUE(MakeEffect(EEffectType_PostProcessSingleTransform));
    for (const SinglePassCase& pass : kSinglePassCases)
    {
        SCOPED_TRACE(pass.m_name);
        SetMatrices("s_TexToWorld", {Shifted(pass.m_shiftU, 0.0f)});
        SetVector("g_v4DiffuseMultiplier", pass.m_multiplier);
        SetVector("g_v4DiffuseOffset", pass.m_offset);
        SetSource("g_samDiffuse");
        const PresentedFrame image = DrawPass();
        const uint32_t shift = uint32_t(std::lround(pass.m_shiftU * kEdge));
        const float multiplier[] = {pass.m_multiplier.x, pass.m_multiplier.y, pass.m_multiplier.z, pass.m_multiplier.w};
        const float offset[] = {pass.m_offset.x, pass.m_offset.y, pass.m_offset.z, pass.m_offset.w};
        ExpectPixels(image, [&](uint32_t x, uint32_t y) {
            Rgba expected{};
            for (int c = 0; c < 4; ++c)
                expected[c] = Byte(Channel(x + shift, y, c) * multiplier[c] + offset[c]);
            return expected;
        });
    }
}

TEST_P(PackedEffectPicture, ThresholdPassKeepsWhatLiesAboveTheThreshold)
{
    ASSERT_TRUE(MakeEffect(EEffectType_PostProcessColourThres));
    SetMatrices("s_TexToWorld", {Matrix16()});
    const float threshold[] = {0.5f, 0.25f, 0.0f, 0.0f};
    const float multiplier[] = {2.0f, 1.0f, 0.5f, 1.0f};
    SetVector("g_ColourThreshold", Vector4(threshold[0], threshold[1], threshold[2], threshold[3]));
    SetVector("g_v4DiffuseMultiplier", Vector4(multiplier[0], multiplier[1], multiplier[2], multiplier[3]));
    SetVector("g_v4DiffuseOffset", Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    SetSource("g_samDiffuse");
    const PresentedFrame image = DrawPass();
    ExpectPixels(image, [&](uint32_t x, uint32_t y) {
        Rgba expected{};
        for (int c = 0; c < 4; ++c)
            expected[c] = Byte(std::max(Channel(x, y, c) - threshold[c], 0.0f) * multiplier[c]);
        return expected;
    });
}

TEST_P(PackedEffectPicture, FourTapPassSumsItsTapsEachThroughItsOwnMatrix)
{
    ASSERT_TRUE(MakeEffect(EEffectType_PostProcess4xTransform));
    // Each tap reads one channel from its own place (red 8 texels right, green 8 down, blue 16
    // right, alpha 16 down), where that channel changes.
    const char* textures[] = {"g_Texture0", "g_Texture1", "g_Texture2", "g_Texture3"};
    const char* modulations[] = {"g_Tex4ColourMod0", "g_Tex4ColourMod1", "g_Tex4ColourMod2", "g_Tex4ColourMod3"};
    const Vector4 only[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const uint32_t tapX[] = {8, 0, 16, 0};
    const uint32_t tapY[] = {0, 8, 0, 16};
    for (uint32_t tap = 0; tap < 4; ++tap)
    {
        SetSource(textures[tap]);
        SetVector(modulations[tap], only[tap]);
    }
    SetMatrices("g_Tex4TexToWorld", {Shifted(8.0f / kEdge, 0), Shifted(0, 8.0f / kEdge), Shifted(16.0f / kEdge, 0),
                                     Shifted(0, 16.0f / kEdge)});
    const PresentedFrame image = DrawPass();
    ExpectPixels(image, [&](uint32_t x, uint32_t y) {
        Rgba expected{};
        for (int c = 0; c < 4; ++c)
            expected[c] = Byte(Channel(x + tapX[c], y + tapY[c], c));
        return expected;
    });
}

INSTANTIATE_TEST_SUITE_P(Paths, PackedEffectPicture, testing::Values(kNativePath, kClipFallbackPath),
                         [](const testing::TestParamInfo<GlPath>& entry) { return entry.param.m_name; });

/// Every variant of the archive compiles and links on the device: the preprocessing of each
/// component combination leaves valid GLSL.
class PackedEffectLink : public GlPictureTest
{
};

TEST_F(PackedEffectLink, EveryEntryLinksOnTheDevice)
{
    const PackedArchive& archive = PackedArchive::Get();
    ASSERT_TRUE(archive.m_ready) << archive.m_error;
    MakeDevice(kNativePath);
    ASSERT_GT(archive.m_archive.EntryCount(), 0u);
    for (uint32_t index = 0; index < archive.m_archive.EntryCount(); ++index)
    {
        EffectArchiveEntry entry;
        const ChunkArchive& chunks = archive.m_archive;
        ASSERT_EQ(EffectArchiveFormat::ParseEntry(chunks.EntryVersion(index), chunks.EntryData(index),
                                                  chunks.EntrySize(index), entry),
                  EEffectEntryResult_Ok);
        DeviceRef<DeviceEffect> effect;
        std::string errors;
        ASSERT_EQ(Factory().CreateEffect(entry.m_code, entry.m_codeBytes, errors, effect.Out()), kDeviceOk) << errors;
        // The program is linked when the technique's pass first begins.
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("t_2x")), kDeviceOk);
        uint32_t passes = 0;
        ASSERT_EQ(effect->Begin(0, passes), kDeviceOk);
        const DeviceResult begun = effect->BeginPass(0);
        ASSERT_EQ(effect->End(), kDeviceOk);
        if (begun != kDeviceOk)
        {
            ADD_FAILURE() << archive.m_archive.EntryName(index) << ":\n"
                          << static_cast<GlEffect*>(effect.Get())->GetTechniqueLog(0);
        }
    }
}
}
