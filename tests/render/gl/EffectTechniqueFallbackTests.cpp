#include "tests/support/gl/GlPictureFixture.h"

#include "platform/effects/EffectPayloadWriter.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectInstance.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kFallbackEdge = 16;

constexpr const char* kFallbackVertex = R"(
layout(location = QFX_POSITION0) in vec4 a_Position;
void main()
{
    gl_Position = QfxFinishVertex(a_Position);
}
)";
/// Compiles, but has no main: the program fails at the link.
constexpr const char* kFallbackBrokenFragment = "uniform vec4 g_colour;\nvec4 Shade() { return g_colour; }\n";
constexpr const char* kFallbackColourFragment = "uniform vec4 g_colour;\nvoid main() { QfxFinishFragment(g_colour); }\n";

class EffectTechniqueFallback : public GlPictureTest
{
};

TEST_F(EffectTechniqueFallback, ATechniqueWhoseProgramFailsToLinkIsSkippedWhenFirstDrawn)
{
    MakeDevice(kNativePath);
    DeviceSurface* target = MakeTarget(kFallbackEdge, kFallbackEdge);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0xFF, 0, 0, 0), 1.0f, 0), kDeviceOk);

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EffectPayloadWriter writer;
    writer.AddVector("g_colour", green);
    writer.AddTechnique("t_11", kFallbackVertex, kFallbackColourFragment);
    writer.AddTechnique("t_2x", kFallbackVertex, kFallbackColourFragment);
    writer.AddTechnique("t_30", kFallbackVertex, kFallbackBrokenFragment);
    const std::vector<uint8_t> bytes = writer.Write();
    Effect effect(EffectKey(0, 1));
    ASSERT_TRUE(effect.CreateFromCompiled(Factory(), bytes.data(), uint32_t(bytes.size())));
    DeviceEffect& device = *effect.GetDeviceEffect();
    const GlProgramCache& programs = Device().GetProgramCache();

    // At load nothing is linked, and the richest technique is chosen for the start's level.
    ASSERT_EQ(effect.SelectTechnique(3), kDeviceOk);
    EXPECT_EQ(effect.GetTechnique(), device.GetTechniqueByName("t_30"));
    EXPECT_EQ(programs.GetLinkCount(), 0u);

    // Its first pass finds the program broken: the next choice for the level draws instead.
    EffectInstance instance;
    ASSERT_EQ(instance.Attach(&effect, false), kDeviceOk);
    ASSERT_EQ(instance.Begin(), 1u);
    instance.BeginPass(0);
    FillRect(0, 0, float(kFallbackEdge), float(kFallbackEdge), Argb(0xFF, 0, 0, 0));
    instance.EndPass();
    instance.End();
    EXPECT_PIXEL(Read(target), 8, 8, RgbaOf(Argb(0xFF, 0, 0xFF, 0)), 0);
    EXPECT_EQ(effect.GetTechnique(), device.GetTechniqueByName("t_2x"));
    EXPECT_EQ(device.ValidateTechnique(device.GetTechniqueByName("t_30")), kDeviceFail);
    EXPECT_EQ(programs.GetLinkCount(), 2u);

    // Chosen again for a level, the broken technique stays passed over.
    ASSERT_EQ(effect.SelectTechnique(3), kDeviceOk);
    EXPECT_EQ(effect.GetTechnique(), device.GetTechniqueByName("t_2x"));
    EXPECT_EQ(programs.GetLinkCount(), 2u);
}
} // namespace
