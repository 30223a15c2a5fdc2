/*
 * Draws small pictures through effects built from GLSL texts and checks the pixels, return codes,
 * technique logs and program counts that follow. A test fills an EffectPayloadWriter with
 * parameters and techniques, has the factory make an effect from the bytes, draws inside a pass
 * and reads the 16 x 16 target back. Parameter values travel from the effect into a GL program,
 * which techniques with the same texts share through the device's program cache. The later tests
 * check that the alpha test states in force at a draw choose between a program that can discard
 * and one that cannot.
 */
#include "tests/support/gl/GlPictureFixture.h"

#include "platform/effects/EffectPayloadWriter.h"
#include "platform/gl/GlEffect.h"

#include <epoxy/gl.h>

#include <array>

namespace
{
constexpr uint32_t kBlack = Argb(0xFF, 0, 0, 0);
constexpr uint32_t kEdge = 16;
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// The text has no version line and uses QFX_ names and QfxFinishVertex without defining them, so
// it needs other text put in front before it can compile.
constexpr const char* kPassThroughVertex = R"(
layout(location = QFX_POSITION0) in vec4 a_Position;
layout(location = QFX_TEXCOORD0) in vec4 a_TexCoord;
out vec4 v_TexCoord;
void main()
{
    v_TexCoord = a_TexCoord;
    gl_Position = QfxFinishVertex(a_Position);
}
)";

constexpr const char* kUniformColourFragment = R"(
uniform vec4 g_colour;
void main()
{
    QfxFinishFragment(g_colour);
}
)";

/// Row-vector convention: the position times the matrix, as the renderer's matrices are meant.
constexpr const char* kWorldVertex = R"(
layout(location = QFX_POSITION0) in vec4 a_Position;
uniform mat4 g_ObjectToWorld;
void main()
{
    gl_Position = QfxFinishVertex(a_Position * g_ObjectToWorld);
}
)";

// Reads matrix 1, not 0, so a palette that arrives with just its first matrix, or shifted by one,
// does not draw where the test looks.
constexpr const char* kBoneVertex = R"(
layout(location = QFX_POSITION0) in vec4 a_Position;
uniform mat4 g_mWorldMatrixArray[2];
void main()
{
    gl_Position = QfxFinishVertex(a_Position * g_mWorldMatrixArray[1]);
}
)";

constexpr const char* kTextureFragment = R"(
uniform sampler2D g_samDiffuse;
in vec4 v_TexCoord;
void main()
{
    QfxFinishFragment(texture(g_samDiffuse, v_TexCoord.xy));
}
)";

/// A row-major translation by (x, y) in clip space (the fourth row carries it).
std::array<float, 16> Translation(float x, float y)
{
    // With w = 1 a row vector times this gives x' = x + m[12] and y' = y + m[13]: Translation(0.5,
    // 0) takes x = -1 to -0.5. With the offsets in elements 3 and 7 they would go into w instead.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
}

/// A 16 x 16 target cleared black, and effects made by the device's factory.
class GlEffectTest : public GlPictureTest
{
protected:
    void SetUp() override
    {
        MakeDevice(kNativePath);
        m_target = MakeTarget(kEdge, kEdge);
        ClearBlack();
    }
    void ClearBlack()
    {
        // An ASSERT in a helper returns from that helper only; the calling test runs on with the
        // failure recorded. Depth goes back to 1 with the colour, so depth left by one round
        // cannot affect the next.
        ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, kBlack, 1.0f, 0), kDeviceOk);
    }

    // Uses EXPECT because a function that returns a value cannot hold an ASSERT, so each caller
    // checks the result for null before using it. The payload bytes die when this returns; the
    // effect has to work without them afterwards.
    DeviceEffect* MakeEffect(const EffectPayloadWriter& writer)
    {
        const std::vector<uint8_t> bytes = writer.Write();
        std::string errors;
        DeviceEffect* effect = nullptr;
        EXPECT_EQ(Factory().CreateEffect(bytes.data(), uint32_t(bytes.size()), errors, effect), kDeviceOk) << errors;
        return Hold(effect);
    }
    /// Chooses the first valid technique and begins its pass.
    void BeginEffect(DeviceEffect& effect)
    {
        // An empty handle starts the search at the first technique. A technique whose program has
        // not been tried yet counts as valid, so BeginPass below can still fail.
        EffectHandle technique;
        ASSERT_EQ(effect.FindNextValidTechnique(EffectHandle{}, technique), kDeviceOk)
            << static_cast<GlEffect&>(effect).GetTechniqueLog(0);
        ASSERT_EQ(effect.SetTechnique(technique), kDeviceOk);
        uint32_t passes = 0;
        ASSERT_EQ(effect.Begin(EEffectBegin_DoNotSaveState, passes), kDeviceOk);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(effect.BeginPass(0), kDeviceOk);
    }
    // Closes the pass before the effect, the reverse of BeginEffect. After a BeginPass that failed
    // there is no pass to close, so the failure tests call End alone.
    void EndEffect(DeviceEffect& effect)
    {
        ASSERT_EQ(effect.EndPass(), kDeviceOk);
        ASSERT_EQ(effect.End(), kDeviceOk);
    }
    // The fill is black like the cleared target, so a pixel of another colour comes from the
    // effect's fragment shader and not from the colour of the vertices.
    void FillTarget() { FillRect(0, 0, float(kEdge), float(kEdge), kBlack); }

    DeviceSurface* m_target = nullptr;
};
} // namespace

TEST_F(GlEffectTest, FloatVectorUniformColoursAFullTargetQuad)
{
    EffectPayloadWriter writer;
    writer.AddVector("g_colour", kGreen);
    writer.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    const EffectHandle colour = effect->GetParameterByName("g_colour");

    // The default value reaches the first pass.
    BeginEffect(*effect);
    FillTarget();
    EndEffect(*effect);
    PresentedFrame image = Read(m_target);
    EXPECT_PIXEL(image, 0, 0, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    EXPECT_PIXEL(image, kEdge - 1, kEdge - 1, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);

    // Inside a pass a value reaches the draw at CommitChanges, not before.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float mixed[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    BeginEffect(*effect);
    ASSERT_EQ(effect->SetValue(colour, blue, sizeof blue), kDeviceOk);
    // This half is drawn after SetValue but before CommitChanges, so pixel 2 must still be green;
    // the half drawn after the commit, at pixel 12, must be blue.
    FillRect(0, 0, 8, float(kEdge), kBlack);
    ASSERT_EQ(effect->CommitChanges(), kDeviceOk);
    FillRect(8, 0, float(kEdge), float(kEdge), kBlack);
    EndEffect(*effect);
    image = Read(m_target);
    EXPECT_PIXEL(image, 2, 5, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    EXPECT_PIXEL(image, 12, 5, RgbaOf(Argb(0xFF, 0, 0, 0xFF)), 0);

    // A value set between passes goes up when the next pass begins.
    ASSERT_EQ(effect->SetValue(colour, mixed, sizeof mixed), kDeviceOk);
    BeginEffect(*effect);
    FillTarget();
    EndEffect(*effect);
    image = Read(m_target);
    // 255 times 0.25, 0.5 and 0.75 gives 63.75, 127.5 and 191.25. The middle one may round either
    // way, which the tolerance of 1 allows.
    EXPECT_PIXEL(image, 7, 7, RgbaOf(Argb(0xFF, 64, 128, 191)), 1);
}

TEST_F(GlEffectTest, MatricesMoveGeometryAsRowVectorsTimesTheRowMajorMatrix)
{
    EffectPayloadWriter writer;
    writer.AddMatrix("g_ObjectToWorld", Translation(0.0f, 0.0f));
    writer.AddTechnique("t_2x", kWorldVertex, "void main() { QfxFinishFragment(vec4(1.0)); }");
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    // Half the clip-space width right is a quarter of the target: pixels 0-3 land on 4-7.
    const std::array<float, 16> moved = Translation(0.5f, 0.0f);
    ASSERT_EQ(effect->SetValue(effect->GetParameterByName("g_ObjectToWorld"), moved.data(), sizeof moved), kDeviceOk);
    BeginEffect(*effect);
    FillRect(0, 0, 4, float(kEdge), kBlack);
    EndEffect(*effect);
    const PresentedFrame image = Read(m_target);
    const Rgba white = RgbaOf(Argb(0xFF, 0xFF, 0xFF, 0xFF));
    // Pixels 1 and 8 bound the strip from outside, 4 and 7 from inside. A transposed matrix would
    // put the 0.5 into w, and the strip would end before pixel 4.
    EXPECT_PIXEL(image, 1, 8, RgbaOf(kBlack), 0);
    EXPECT_PIXEL(image, 4, 8, white, 0);
    EXPECT_PIXEL(image, 7, 8, white, 0);
    EXPECT_PIXEL(image, 8, 8, RgbaOf(kBlack), 0);
}

TEST_F(GlEffectTest, BonePaletteIsCutToTheDeclaredMatrices)
{
    EffectPayloadWriter writer;
    writer.AddMatrixArray("g_mWorldMatrixArray", 2);
    writer.AddTechnique("t_2x", kBoneVertex, "void main() { QfxFinishFragment(vec4(1.0)); }");
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    // The binder hands a full palette of 256; bone 1 moves down by a quarter of the target.
    std::vector<float> palette;
    for (uint32_t bone = 0; bone < 256; ++bone)
    {
        // Clip space y points up, so -0.5 takes rows 0-3 to rows 4-7. The other bones move the
        // strip up by 8 rows, off the target, so a wrong index draws nothing.
        const std::array<float, 16> matrix = Translation(0.0f, bone == 1 ? -0.5f : 1.0f);
        palette.insert(palette.end(), matrix.begin(), matrix.end());
    }
    // Passes 256 x 64 = 16384 bytes for a parameter declared with 2 x 64 = 128. The call must
    // succeed and use the first two matrices, not refuse the size.
    ASSERT_EQ(effect->SetValue(effect->GetParameterByName("g_mWorldMatrixArray"), palette.data(),
                               uint32_t(palette.size() * sizeof(float))),
              kDeviceOk);
    BeginEffect(*effect);
    FillRect(0, 0, float(kEdge), 4, kBlack);
    EndEffect(*effect);
    const PresentedFrame image = Read(m_target);
    EXPECT_PIXEL(image, 8, 1, RgbaOf(kBlack), 0);
    EXPECT_PIXEL(image, 8, 5, RgbaOf(Argb(0xFF, 0xFF, 0xFF, 0xFF)), 0);
    EXPECT_PIXEL(image, 8, 9, RgbaOf(kBlack), 0);
}

TEST_F(GlEffectTest, SamplerParameterSamplesItsTextureOnItsUnit)
{
    const std::vector<uint32_t> texels = {Argb(0xFF, 0xFF, 0, 0), Argb(0xFF, 0, 0xFF, 0), Argb(0xFF, 0, 0, 0xFF),
                                          Argb(0xFF, 0xFF, 0xFF, 0)};
    DeviceTexture* texture = MakeArgbTexture(2, 2, texels);
    ASSERT_NE(texture, nullptr);
    // Unit 5 is the effect's own: its sampler (linear, clamped; the device's default is point
    // and wrap) comes with the payload.
    EffectParameterSpec sampler;
    sampler.m_name = "g_samDiffuse";
    sampler.m_class = EParameterClass_Object;
    sampler.m_type = EParameterType_Sampler2D;
    sampler.m_rows = 0;
    sampler.m_columns = 0;
    sampler.m_textureUnit = 5;
    sampler.m_hasSamplerOverride = true;
    // Both settings show in the picture. Point sampling would leave pixel 7 pure red where a mix
    // is expected; wrapping would blend the opposite edge into pixel 0, whose sample lies 0.4375
    // of a texel before the centre of texel 0.
    sampler.m_samplerOverride = EffectSamplerOverride{ETextureFilter_Linear, ETextureFilter_Linear, ETextureFilter_None,
                                                      ETextureAddress_Clamp, ETextureAddress_Clamp, ETextureAddress_Clamp};
    EffectPayloadWriter writer;
    writer.AddParameter(sampler);
    writer.AddTechnique("t_2x", kPassThroughVertex, kTextureFragment);
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName("g_samDiffuse"), texture), kDeviceOk);
    BeginEffect(*effect);
    FillTarget();
    EndEffect(*effect);
    const PresentedFrame image = Read(m_target);
    // Quadrant centres and corners show each texel alone (clamped: nothing wraps in from the
    // far edge); between two texels linear filtering mixes them (pixel 7 of 16 samples 0.4375
    // of the way from texel 0 to texel 1).
    for (uint32_t quadrant = 0; quadrant < 4; ++quadrant)
    {
        const uint32_t x0 = (quadrant % 2) * (kEdge / 2);
        const uint32_t y0 = (quadrant / 2) * (kEdge / 2);
        // Samples pixels 2 and 13. With 8 pixels to a texel, pixels 0-3 lie before the centre of
        // the first texel and 12-15 past that of the second, so clamping gives one pure texel
        // there.
        EXPECT_PIXEL(image, x0 + (quadrant % 2 == 0 ? 2 : 5), y0 + (quadrant / 2 == 0 ? 2 : 5), RgbaOf(texels[quadrant]), 0);
        EXPECT_PIXEL(image, x0 + (quadrant % 2) * 7, y0 + (quadrant / 2) * 7, RgbaOf(texels[quadrant]), 0);
    }
    EXPECT_PIXEL(image, 7, 0, RgbaOf(Argb(0xFF, 143, 112, 0)), 2);
}

TEST_F(GlEffectTest, AlphaTestOfThePrologueKillsPixels)
{
    const float faint[4] = {1.0f, 1.0f, 1.0f, 0.25f};   // alpha 64 of 255
    EffectPayloadWriter writer;
    writer.AddVector("g_colour", faint);
    writer.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(Draw().SetRenderState(ERenderState_AlphaTestEnable, 1), kDeviceOk);
    ASSERT_EQ(Draw().SetRenderState(ERenderState_AlphaFunc, ECompareFunc_Greater), kDeviceOk);
    // Alpha 64 fails Greater against 128, so the target stays black, and passes against 32, so the
    // white fill is seen.
    for (const uint32_t reference : {128u, 32u})
    {
        SCOPED_TRACE(reference);
        ClearBlack();
        ASSERT_EQ(Draw().SetRenderState(ERenderState_AlphaRef, reference), kDeviceOk);
        BeginEffect(*effect);
        FillTarget();
        EndEffect(*effect);
        const Rgba expected = reference < 64 ? RgbaOf(Argb(64, 0xFF, 0xFF, 0xFF)) : RgbaOf(kBlack);
        EXPECT_PIXEL(Read(m_target), 8, 8, expected, 1);
    }
}

// The first three techniques fail in different ways: a text that does not compile, a parameter of
// the wrong type, a uniform with no parameter behind it. The fourth needs no parameter and works.
// Creating the effect must succeed in spite of the bad ones.
TEST_F(GlEffectTest, TechniquesThatDoNotBuildOrMatchTheirParametersAreInvalid)
{
    EffectPayloadWriter writer;
    writer.AddFloat("g_colour", 1.0f);   // the texts declare a vec4
    writer.AddTechnique("t_30", kPassThroughVertex, "void main() { this is not GLSL }");
    writer.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    writer.AddTechnique("t_14", kPassThroughVertex, "uniform vec4 g_other;\nvoid main() { QfxFinishFragment(g_other); }");
    writer.AddTechnique("t_11", kPassThroughVertex, "void main() { QfxFinishFragment(vec4(1.0)); }");
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    const GlEffect& gl = static_cast<const GlEffect&>(*effect);
    EXPECT_EQ(gl.GetTechniqueLog(0), "") << "nothing is compiled before validation";

    // Each technique is found out at its first pass; the search for a valid one then passes over it.
    EffectHandle next;
    for (const char* broken : {"t_30", "t_2x", "t_14"})
    {
        // The empty handle restarts the search from the front in each round. It lands on the next
        // broken technique because those before it are known to be bad by now: t_30, then t_2x,
        // then t_14.
        ASSERT_EQ(effect->FindNextValidTechnique(EffectHandle{}, next), kDeviceOk);
        ASSERT_EQ(next, effect->GetTechniqueByName(broken));
        ASSERT_EQ(effect->SetTechnique(next), kDeviceOk);
        uint32_t passes = 0;
        ASSERT_EQ(effect->Begin(0, passes), kDeviceOk);
        EXPECT_EQ(effect->BeginPass(0), kDeviceFail) << broken;
        // BeginPass failed, so there is no pass to end, but Begin succeeded and must still be
        // paired with End before the next round.
        EXPECT_EQ(effect->End(), kDeviceOk);
        EXPECT_EQ(effect->ValidateTechnique(next), kDeviceFail) << broken;
    }
    ASSERT_EQ(effect->FindNextValidTechnique(EffectHandle{}, next), kDeviceOk);
    EXPECT_EQ(next, effect->GetTechniqueByName("t_11"));
    EXPECT_NE(gl.GetTechniqueLog(0).find("fragment shader"), std::string::npos) << gl.GetTechniqueLog(0);
    EXPECT_NE(gl.GetTechniqueLog(1).find("g_colour"), std::string::npos) << gl.GetTechniqueLog(1);
    EXPECT_NE(gl.GetTechniqueLog(2).find("g_other"), std::string::npos) << gl.GetTechniqueLog(2);
    BeginEffect(*effect);
    FillTarget();
    EndEffect(*effect);
    EXPECT_PIXEL(Read(m_target), 8, 8, RgbaOf(Argb(0xFF, 0xFF, 0xFF, 0xFF)), 0);
}

namespace
{
/// Compiles, but has no main: the program it is linked into fails at the link.
constexpr const char* kFragmentWithoutMain = "vec4 Shade() { return vec4(1.0); }\n";
constexpr const char* kOpaqueFragment = "void main() { QfxFinishFragment(vec4(1.0)); }\n";
} // namespace

// Three techniques in two effects have the same vertex and fragment text. They must come down to
// one linked program, though uniform values belong to a GL program's state and the two effects
// want different colours.
TEST_F(GlEffectTest, TechniquesWithTheSameTextsShareOneProgramAndKeepTheirOwnValues)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    EffectPayloadWriter greenWriter;
    greenWriter.AddVector("g_colour", kGreen);
    greenWriter.AddTechnique("t_30", kPassThroughVertex, kUniformColourFragment);
    greenWriter.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    EffectPayloadWriter redWriter;
    redWriter.AddVector("g_colour", red);
    redWriter.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    DeviceEffect* green = MakeEffect(greenWriter);
    DeviceEffect* redEffect = MakeEffect(redWriter);
    ASSERT_NE(green, nullptr);
    ASSERT_NE(redEffect, nullptr);
    const GlProgramCache& programs = Device().GetProgramCache();
    EXPECT_EQ(programs.GetLinkCount(), 0u) << "nothing is linked before a technique is needed";

    // A technique whose program has not been linked yet passes validation, so kDeviceOk here does
    // not promise that the link will succeed.
    EXPECT_EQ(green->ValidateTechnique(green->GetTechniqueByName("t_30")), kDeviceOk);
    EXPECT_EQ(green->ValidateTechnique(green->GetTechniqueByName("t_2x")), kDeviceOk);
    EXPECT_EQ(redEffect->ValidateTechnique(redEffect->GetTechniqueByName("t_2x")), kDeviceOk);
    EXPECT_EQ(programs.GetLinkCount(), 0u) << "validation links nothing";

    // Each effect's pass sends its own values into the shared program, whoever drew last.
    const auto drawWith = [&](DeviceEffect& effect, const char* technique, float left, float right) {
        ASSERT_EQ(effect.SetTechnique(effect.GetTechniqueByName(technique)), kDeviceOk);
        uint32_t passes = 0;
        ASSERT_EQ(effect.Begin(0, passes), kDeviceOk);
        ASSERT_EQ(effect.BeginPass(0), kDeviceOk);
        FillRect(left, 0, right, float(kEdge), kBlack);
        EndEffect(effect);
    };
    // The order matters: the third draw finds the program holding red's value from the second. An
    // effect that sent just what had changed since its own last pass would draw red there.
    drawWith(*green, "t_2x", 0, 4);
    drawWith(*redEffect, "t_2x", 4, 8);
    drawWith(*green, "t_2x", 8, 12);
    drawWith(*green, "t_30", 12, 16);
    const PresentedFrame image = Read(m_target);
    EXPECT_PIXEL(image, 2, 8, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    EXPECT_PIXEL(image, 6, 8, RgbaOf(Argb(0xFF, 0xFF, 0, 0)), 0);
    EXPECT_PIXEL(image, 10, 8, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    EXPECT_PIXEL(image, 14, 8, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    EXPECT_EQ(programs.GetLinkCount(), 1u);
    EXPECT_EQ(programs.GetProgramCount(), 1u);
}

TEST_F(GlEffectTest, AProgramThatFailsToLinkIsFoundWhenFirstNeededAndEveryTechniqueOfItIsSkipped)
{
    EffectPayloadWriter writer;
    writer.AddTechnique("t_30", kPassThroughVertex, kFragmentWithoutMain);
    writer.AddTechnique("t_2x", kPassThroughVertex, kFragmentWithoutMain);
    writer.AddTechnique("t_11", kPassThroughVertex, kOpaqueFragment);
    // Both effects come from one payload, and their first two techniques share a program that
    // cannot link, so what one effect finds out must hold for the other.
    DeviceEffect* first = MakeEffect(writer);
    DeviceEffect* second = MakeEffect(writer);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const GlProgramCache& programs = Device().GetProgramCache();
    const GlEffect& gl = static_cast<const GlEffect&>(*first);

    // Set without validation, the broken technique is found out when its pass is first asked for.
    ASSERT_EQ(first->SetTechnique(first->GetTechniqueByName("t_2x")), kDeviceOk);
    EXPECT_EQ(programs.GetLinkCount(), 0u);
    EXPECT_EQ(gl.GetTechniqueLog(1), "");
    uint32_t passes = 0;
    ASSERT_EQ(first->Begin(0, passes), kDeviceOk);
    // The shaders compile by themselves, so the fault shows at the link, which this call sets off.
    // A failed attempt counts too: the link count goes to 1.
    EXPECT_EQ(first->BeginPass(0), kDeviceFail);
    EXPECT_EQ(first->End(), kDeviceOk);
    EXPECT_EQ(programs.GetLinkCount(), 1u);
    EXPECT_NE(gl.GetTechniqueLog(1).find("link"), std::string::npos) << gl.GetTechniqueLog(1);

    // Every technique of the same texts, in this effect or another, is invalid without a new link,
    // and the search for a valid technique passes over them.
    EffectHandle next;
    // t_30 was not begun, nor was anything of the second effect; they are known to be bad through
    // the program that t_2x tried.
    ASSERT_EQ(first->FindNextValidTechnique(EffectHandle{}, next), kDeviceOk);
    EXPECT_EQ(next, first->GetTechniqueByName("t_11"));
    EXPECT_EQ(second->ValidateTechnique(second->GetTechniqueByName("t_30")), kDeviceFail);
    ASSERT_EQ(second->FindNextValidTechnique(EffectHandle{}, next), kDeviceOk);
    EXPECT_EQ(next, second->GetTechniqueByName("t_11"));
    EXPECT_EQ(programs.GetLinkCount(), 1u) << "the broken program once, the good one not yet";
    EXPECT_NE(static_cast<const GlEffect&>(*second).GetTechniqueLog(0).find("link"), std::string::npos);

    ASSERT_EQ(second->SetTechnique(next), kDeviceOk);
    ASSERT_EQ(second->Begin(0, passes), kDeviceOk);
    ASSERT_EQ(second->BeginPass(0), kDeviceOk);
    FillTarget();
    EndEffect(*second);
    EXPECT_PIXEL(Read(m_target), 8, 8, RgbaOf(Argb(0xFF, 0xFF, 0xFF, 0xFF)), 0);
    EXPECT_EQ(programs.GetLinkCount(), 2u);
    EXPECT_EQ(programs.GetProgramCount(), 2u);
}

namespace
{
/// An alpha test as the render states set it.
struct AlphaTestStates
{
    bool m_enabled;
    ECompareFunc m_function;
    uint32_t m_reference;
};

// Sets the three states together, so a case takes over nothing from the one before it.
void SetAlphaTest(GraphicsDrawContext& draw, const AlphaTestStates& test)
{
    ASSERT_EQ(draw.SetRenderState(ERenderState_AlphaTestEnable, test.m_enabled ? 1 : 0), kDeviceOk);
    ASSERT_EQ(draw.SetRenderState(ERenderState_AlphaFunc, test.m_function), kDeviceOk);
    ASSERT_EQ(draw.SetRenderState(ERenderState_AlphaRef, test.m_reference), kDeviceOk);
}

// Asks GL itself which program is bound, so the answer does not rest on the device's own records.
// GL needs a current context for this.
uint32_t CurrentGlProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return uint32_t(program);
}
} // namespace

TEST(GlShaderSourceEndings, OnlyTheAlphaTestedFragmentEndingCanDiscard)
{
    // Works on text alone and needs no device. The body has no discard of its own, so finding the
    // word means that the builder added it.
    const std::string body = kUniformColourFragment;
    EXPECT_NE(BuildGlShaderSource(EGlShaderStage_Fragment, body, EGlFragmentEnd_AlphaTested).find("discard"),
              std::string::npos);
    EXPECT_EQ(BuildGlShaderSource(EGlShaderStage_Fragment, body, EGlFragmentEnd_Plain).find("discard"),
              std::string::npos);
}

// The rasteriser tests depth before shading only for a shader that never discards.
TEST_F(GlEffectTest, DrawsWhoseAlphaTestKeepsEveryFragmentRunAProgramThatNeverDiscards)
{
    EffectPayloadWriter writer;
    writer.AddVector("g_colour", kGreen);
    writer.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    const GlProgramCache& programs = Device().GetProgramCache();
    struct Case
    {
        AlphaTestStates m_test;
        bool m_mayReject; ///< the test may reject a fragment: the program keeps its discard
    };
    // Green has alpha 255 and passes in these four cases, so the picture stays the same and the
    // bound program tells them apart. LessEqual 255 lets each 8-bit alpha through, yet the
    // discarding program is expected: the reference does not count there.
    const Case cases[] = {
        {{false, ECompareFunc_Never, 0}, false}, // off, whatever its function
        {{true, ECompareFunc_Always, 0}, false},
        {{true, ECompareFunc_Greater, 0}, true},
        {{true, ECompareFunc_LessEqual, 255}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alpha test " << (c.m_test.m_enabled ? "on" : "off") << ", function "
                                        << c.m_test.m_function);
        ClearBlack();
        SetAlphaTest(Draw(), c.m_test);
        BeginEffect(*effect);
        FillTarget();
        // Read after the draw, since the states at that time decide the program, and before the
        // pass ends.
        const uint32_t drawn = CurrentGlProgram();
        EndEffect(*effect);

        const GlSharedProgram* expected =
            programs.Find(kPassThroughVertex, kUniformColourFragment,
                          c.m_mayReject ? EGlFragmentEnd_AlphaTested : EGlFragmentEnd_Plain);
        ASSERT_NE(expected, nullptr) << "no such program was made";
        EXPECT_EQ(drawn, expected->m_name) << "the draw ran the other program";
        EXPECT_PIXEL(Read(m_target), 8, 8, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    }
    // Two of the cases draw with the plain program, but it is linked once and used again.
    EXPECT_EQ(programs.GetPlainLinkCount(), 1u);
}

TEST_F(GlEffectTest, AlphaTestedCutOutsStillCutAndEitherProgramDrawsTheCommittedValues)
{
    EffectPayloadWriter writer;
    writer.AddVector("g_colour", kGreen);
    writer.AddTechnique("t_2x", kPassThroughVertex, kUniformColourFragment);
    DeviceEffect* effect = MakeEffect(writer);
    ASSERT_NE(effect, nullptr);
    const EffectHandle colour = effect->GetParameterByName("g_colour");
    // Alpha 0.25, 64 of 255.
    const float faintRed[4] = {1.0f, 0.0f, 0.0f, 0.25f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Case
    {
        AlphaTestStates m_test;
        bool m_shown;
        bool m_mayReject; ///< drawn by the alpha-tested program, else by the plain one
    };
    // Worked with alpha 64: Greater 128 drops it, Less 128 keeps it, and an enabled Never drops
    // it. Switched off, Never has no say, and Always drops nothing, so these two use the plain
    // program.
    const Case cases[] = {
        {{true, ECompareFunc_Greater, 128}, false, true}, {{true, ECompareFunc_Less, 128}, true, true},
        {{true, ECompareFunc_Never, 0}, false, true},     {{false, ECompareFunc_Never, 0}, true, false},
        {{true, ECompareFunc_Always, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alpha test " << (c.m_test.m_enabled ? "on" : "off") << ", function "
                                        << c.m_test.m_function << ", reference " << c.m_test.m_reference);
        ClearBlack();
        ASSERT_EQ(effect->SetValue(colour, kGreen, sizeof kGreen), kDeviceOk);
        // The pass begins with the alpha test off; the values reach whichever program draws.
        SetAlphaTest(Draw(), {false, ECompareFunc_Always, 0});
        BeginEffect(*effect);
        ASSERT_EQ(effect->SetValue(colour, faintRed, sizeof faintRed), kDeviceOk);
        ASSERT_EQ(effect->CommitChanges(), kDeviceOk);
        // The states change after the commit, so the program for this draw may not be the one that
        // was in use when the values were committed.
        SetAlphaTest(Draw(), c.m_test);
        FillRect(0, 0, 8, float(kEdge), kBlack);
        // A value committed under one alpha test reaches the other program's draw too.
        ASSERT_EQ(effect->SetValue(colour, blue, sizeof blue), kDeviceOk);
        ASSERT_EQ(effect->CommitChanges(), kDeviceOk);
        // Picks states that lead to the other program: off gives the plain one, Greater 0 the
        // discarding one. Blue has alpha 255 and passes Greater 0, so the right half must be blue
        // in each case.
        const AlphaTestStates other = c.m_mayReject ? AlphaTestStates{false, ECompareFunc_Never, 0}
                                                    : AlphaTestStates{true, ECompareFunc_Greater, 0};
        SetAlphaTest(Draw(), other);
        FillRect(8, 0, float(kEdge), float(kEdge), kBlack);
        EndEffect(*effect);
        SetAlphaTest(Draw(), {false, ECompareFunc_Always, 0});

        const PresentedFrame image = Read(m_target);
        EXPECT_PIXEL(image, 4, 8, RgbaOf(c.m_shown ? Argb(64, 0xFF, 0, 0) : kBlack), 1);
        EXPECT_PIXEL(image, 12, 8, RgbaOf(Argb(0xFF, 0, 0, 0xFF)), 0);
    }
}
