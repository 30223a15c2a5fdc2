/*
 * Checks what a view derives from tweakables and typed render parameters: fog, road shine, night
 * lighting, post-processing choices, glow and glare. In several places a non-zero tweakable takes
 * the place of the stored value or parameter, so the tests first run on zeros and then set the
 * tweakable. The fixture holds the tweakables, parameters, record and submitter for a test. Values
 * go into those first, then a call such as ApplyGlobalLighting or ChooseViewPostProcess combines
 * them into the lighting block or a plan.
 */
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/core/ViewParameters.h"
#include "render/core/ViewRenderParameters.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/// Tweakables that answer 0 with maximum 100 unless a test sets them.
class TestTweakables final : public RendererTweakables
{
public:
    void Set(int32_t index, int32_t value, int32_t maximum = 100) { m_rows[index] = {value, maximum}; }

    int32_t GetCount() const override { return ERendererTweakable_Count; }
    const RendererTweakableRecord* GetRecord(int32_t) const override { return nullptr; }
    int32_t GetMinimum(int32_t) const override { return 0; }
    // The maximum is the divisor when a value is read as a ratio, so 100 makes unset entries
    // behave as percentages.
    int32_t GetMaximum(int32_t index) const override
    {
        auto found = m_rows.find(index);
        return found != m_rows.end() ? found->second.second : 100;
    }
    // An unset index answers 0, which the code under test takes as no override.
    int32_t GetValue(int32_t index) const override
    {
        auto found = m_rows.find(index);
        return found != m_rows.end() ? found->second.first : 0;
    }
    void SetValue(int32_t index, int32_t value) override { m_rows[index].first = value; }

private:
    // Maps a tweakable index to its value and maximum, in that order.
    std::map<int32_t, std::pair<int32_t, int32_t>> m_rows;
};

// Two lists with one material each: texture 0x200 is the day environment and 0x201 the night one.
// The lists point into the object itself, so it must stay where it was built while registered.
class EnvironmentContainer : public RenderContainer
{
public:
    EnvironmentContainer()
    {
        SetId(0x0800);
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_materials[i].m_texture = 0x200 + i;
            m_lists[i] = {&m_materials[i], 1};
        }
    }
    RenderMaterialList* GetMaterialList(uint32_t index) override { return index < 2 ? &m_lists[index] : nullptr; }

    RenderMaterial m_materials[2];
    RenderMaterialList m_lists[2];
};

void ExpectRenderVector(const Vector4& actual, const Vector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

class ViewRenderParametersTests : public testing::Test
{
protected:
    // The argument's own type decides what the address points at. Tests therefore declare a float,
    // Vector4 or uint8_t first; a bare 1 for the night flag would be an int.
    void SetParameter(int32_t id, const auto& value) { m_parameters.SetRenderParameter(id, &value); }

    TestTweakables m_tweakables;
    RenderParameterBlock m_parameters;
    ViewParameters m_record;
    DrawSubmitter m_submitter;
};
} // namespace

TEST_F(ViewRenderParametersTests, FogTweakablesReplaceTheStoredRangeWhenNotZero)
{
    Vector4 params;
    Vector4 colour;
    // With the tweakables at 0 the record's own range of 175 to 200 is used, giving the slope 1 /
    // 25 and the offset 200 / 25.
    m_record.GetFogParams(m_tweakables, params, colour);
    ExpectRenderVector(params, {-0.04f, 8.0f, 0.0f, 0.78f});
    ExpectRenderVector(colour, {0.6f, 0.6f, 0.6f, 0.6f});

    m_tweakables.Set(ERendererTweakable_FogStart, 100);
    m_tweakables.Set(ERendererTweakable_FogEnd, 300);
    m_tweakables.Set(ERendererTweakable_FogClamp, 50);
    m_record.GetFogParams(m_tweakables, params, colour);
    // The range 100 to 300 gives 1 / 200 = 0.005 and 300 / 200 = 1.5, and a clamp of 50 leaves 1 -
    // 0.5.
    ExpectRenderVector(params, {-0.005f, 1.5f, 0.5f, 0.78f});

    // "FOG Start" equal to "FOG End" must not give infinite parameters.
    m_tweakables.Set(ERendererTweakable_FogEnd, 100);
    m_record.GetFogParams(m_tweakables, params, colour);
    EXPECT_TRUE(std::isfinite(params.x) && std::isfinite(params.y));
}

TEST_F(ViewRenderParametersTests, RoadShineFollowsTheTweakablesOrTheTint)
{
    const Vector4 tint{0.3f, 0.2f, 0.1f, 0.9f};
    SetParameter(ERenderParameter_ShinyRoadTint, tint);
    m_record.ApplyGlobalLighting(m_tweakables, m_parameters, nullptr);
    // The tint's alpha of 0.9 is not used; the fourth component is the specular power and stays 1.
    ExpectRenderVector(m_record.GetLighting().m_specularColourAndPower, {0.3f, 0.2f, 0.1f, 1.0f});

    m_tweakables.Set(ERendererTweakable_RoadShineRed, 10, 255);
    m_tweakables.Set(ERendererTweakable_RoadShineGreen, 51, 255);
    m_tweakables.Set(ERendererTweakable_RoadShineBlue, 255, 255);
    m_record.ApplyGlobalLighting(m_tweakables, m_parameters, nullptr);
    // Each channel is its value over its maximum: 51 / 255 = 0.2 for green. The tint is still set
    // but no longer counts.
    ExpectRenderVector(m_record.GetLighting().m_specularColourAndPower, {10.0f / 255.0f, 0.2f, 1.0f, 1.0f});
}

TEST_F(ViewRenderParametersTests, NightSwitchesFadeShadowsAndEnvironment)
{
    RendererState state;
    EnvironmentContainer container;
    // Registered first, because ApplyGlobalLighting finds the environment material through the
    // state.
    state.RegisterContainer(container);
    const float nightLighting = 0.4f;
    const float fadeStart = 20.0f;
    const float fadeEnd = 60.0f;
    SetParameter(ERenderParameter_NightTimeLighting, nightLighting);
    SetParameter(ERenderParameter_FadeRangeStart, fadeStart);
    SetParameter(ERenderParameter_FadeRangeEnd, fadeEnd);

    // The return value tells day from night: true here, false once the night flag is set.
    EXPECT_TRUE(m_record.ApplyGlobalLighting(m_tweakables, m_parameters, &state));
    // The fade range of 20 to 60 gives 1 / 40 = 0.025 and 60 / 40 = 1.5.
    ExpectRenderVector(m_record.GetLighting().m_directionalFadeParams, {-0.025f, 1.5f, 0.99f, 0.78f});
    ASSERT_NE(m_record.GetEnvmap().m_material, nullptr);
    EXPECT_EQ(m_record.GetEnvmap().m_material->m_texture, 0x200u);
    EXPECT_FLOAT_EQ(m_record.EmissivePair(1)->x, nightLighting);

    const uint8_t night = 1;
    SetParameter(ERenderParameter_NightTime, night);
    m_tweakables.Set(ERendererTweakable_NightEmissive, 25);
    EXPECT_FALSE(m_record.ApplyGlobalLighting(m_tweakables, m_parameters, &state));
    // At night the 20 to 60 range is left aside; these figures are those of a range from 0 to 1.
    ExpectRenderVector(m_record.GetLighting().m_directionalFadeParams, {-1.0f, 1.0f, 0.99f, 0.78f});
    EXPECT_EQ(m_record.GetEnvmap().m_material->m_texture, 0x201u);
    EXPECT_EQ(m_record.GetEnvmap().m_bindingMaterial, m_record.GetEnvmap().m_material);
    // The tweakable gives 25 / 100 = 0.25 in place of the 0.4 from the lighting parameter.
    EXPECT_FLOAT_EQ(m_record.EmissivePair(1)->x, 0.25f);
    state.UnregisterContainer(container);
}

TEST_F(ViewRenderParametersTests, FadeColourTakesTheKeptDirectionalLight)
{
    ViewLight light;
    light.m_colour = {0.2f, 0.4f, 0.6f, 0.0f};
    // The light has to be set before ApplyGlobalLighting, which copies the kept colour into the
    // fade colour. Alpha 0 comes out as 1.
    m_record.SetDirectionalLight(light);
    m_record.ApplyGlobalLighting(m_tweakables, m_parameters, nullptr);
    ExpectRenderVector(m_record.GetLighting().m_directionalFadeColour, {0.2f, 0.4f, 0.6f, 1.0f});
}

TEST_F(ViewRenderParametersTests, AViewWithoutPostProcessingGetsNoGroups)
{
    // Glow and detail are both asked for, and the shader level is 3, so only the record's
    // post-processing flag, off by default, can hold the groups back.
    m_tweakables.Set(ERendererTweakable_GlowFinalBlend, 80);
    m_submitter.SetDetailValue(1.0f);
    const ViewPostProcessPlan plan = ChooseViewPostProcess(m_submitter, m_record, m_tweakables, m_parameters, 3);
    EXPECT_FALSE(plan.m_any);
    EXPECT_FALSE(plan.m_glow);
    EXPECT_FALSE(plan.m_trail);
}

TEST_F(ViewRenderParametersTests, DistortionOnlyForViewSix)
{
    m_record.SetPostProcessing(true);
    m_tweakables.Set(ERendererTweakable_TripAmount, 20, 100);
    // The neighbours 5 and 7 show that the id is matched exactly and not as a lower or upper
    // bound.
    for (uint32_t viewId : {0u, 5u, 6u, 7u})
    {
        m_submitter.SetViewId(viewId);
        const ViewPostProcessPlan plan = ChooseViewPostProcess(m_submitter, m_record, m_tweakables, m_parameters, 3);
        EXPECT_TRUE(plan.m_any);
        EXPECT_EQ(plan.m_distortion, viewId == 6) << viewId;
        // View 6 gets 20 / 100 = 0.2; for the others the amount stays 0 although the tweakable is
        // set.
        EXPECT_FLOAT_EQ(plan.m_distortionAmount, viewId == 6 ? 0.2f : 0.0f) << viewId;
    }
    // Without the tweakable the typed parameter gives the amount.
    m_tweakables.Set(ERendererTweakable_TripAmount, 0, 100);
    const float amount = 0.7f;
    SetParameter(ERenderParameter_DistortionAmount, amount);
    m_submitter.SetViewId(6);
    EXPECT_FLOAT_EQ(ChooseViewPostProcess(m_submitter, m_record, m_tweakables, m_parameters, 3).m_distortionAmount,
                    0.7f);
}

TEST_F(ViewRenderParametersTests, ShaderLevelAndDetailChooseShadowsTrailAndGlow)
{
    m_record.SetPostProcessing(true);
    m_tweakables.Set(ERendererTweakable_SoftShadows, 1);
    m_tweakables.Set(ERendererTweakable_GlowFinalBlend, 200, 255);

    // Level 1 leaves soft shadows and glow off even though their tweakables are set.
    ViewPostProcessPlan plan = ChooseViewPostProcess(m_submitter, m_record, m_tweakables, m_parameters, 1);
    EXPECT_FALSE(plan.m_softShadows);
    EXPECT_FALSE(plan.m_glow);
    EXPECT_FALSE(plan.m_trail);
    // The clip plane height is filled in at this level too, from the record's near plane.
    EXPECT_NEAR(plan.m_clipPlaneHeight, ClipPlaneHeight(m_record.NearPlane()), 1e-6f);

    // The detail value is also the trail strength at level 2, so 0.3 comes back unchanged.
    m_submitter.SetDetailValue(0.3f);
    plan = ChooseViewPostProcess(m_submitter, m_record, m_tweakables, m_parameters, 2);
    EXPECT_TRUE(plan.m_softShadows);
    EXPECT_TRUE(plan.m_trail);
    EXPECT_FLOAT_EQ(plan.m_trailStrength, 0.3f);
    ASSERT_TRUE(plan.m_glow);
    EXPECT_EQ(plan.m_glowSettings.m_finalBlend, 200);

    m_submitter.SetDetailValue(0.8f);
    plan = ChooseViewPostProcess(m_submitter, m_record, m_tweakables, m_parameters, 2);
    // At detail 0.8 the blend is cut to a quarter, 200 >> 2 = 50, where 0.3 kept the full 200. The
    // switch lies somewhere between these two values.
    EXPECT_EQ(plan.m_glowSettings.m_finalBlend, 200 >> 2);
}

TEST_F(ViewRenderParametersTests, GlowSettingsComeFromTheTweakables)
{
    m_tweakables.Set(ERendererTweakable_GlowInitialCopyRadius, 50, 100);
    m_tweakables.Set(ERendererTweakable_GlowPostProcessMultiply, 150);
    m_tweakables.Set(ERendererTweakable_GlowThresholdRed, 0x1F0);
    m_tweakables.Set(ERendererTweakable_GlowThresholdGreen, 7);
    m_tweakables.Set(ERendererTweakable_GlowFilterPassCount, 3);
    m_tweakables.Set(ERendererTweakable_GlowFinalBlend, -1);
    const float intensity = 0.5f;
    SetParameter(ERenderParameter_LightGlowIntensity, intensity);
    const GlowSettings settings = FillGlowSettings(m_tweakables, m_parameters);
    // Half of the maximum gives 0.025, so the ratio of 0.5 is scaled down by 20.
    EXPECT_FLOAT_EQ(settings.m_initialCopyRadius, 0.025f);
    // The ratio may exceed 1: 150 over the default maximum of 100 gives 1.5.
    EXPECT_FLOAT_EQ(settings.m_glowMultiply, 1.5f);
    // Only the low byte of a threshold is kept, so 0x1F0 becomes 0xF0.
    EXPECT_EQ(settings.m_thresholdRed, 0xF0);
    EXPECT_EQ(settings.m_thresholdGreen, 7);
    EXPECT_EQ(settings.m_filterPassCount, 3);
    // A blend of -1 is not stored as such, nor as its low byte 255; with a glow intensity of 0.5
    // the result is 65.
    EXPECT_EQ(settings.m_finalBlend, 65);
    EXPECT_EQ(settings.m_zero, 0);
}

TEST_F(ViewRenderParametersTests, GlareTakesTheCameraDirection)
{
    const float size = 3.0f;
    // The w of 5 must be gone from the result, since a direction carries w = 0.
    const Vector4 directionA{0.0f, 1.0f, 0.0f, 5.0f};
    SetParameter(ERenderParameter_GlareSize, size);
    SetParameter(ERenderParameter_GlareDirectionA, directionA);
    Matrix44 camera = Matrix44::Identity();
    // The axis has length 2 on purpose: it must arrive in m_directionB as a unit vector.
    camera.m_rows[2] = {0.0f, 0.0f, 2.0f, 0.0f};
    m_record.SetCamera(camera);
    const GlareDescription glare = FillGlareDescription(m_parameters, m_record.CameraDirection());
    ExpectRenderVector(glare.m_directionA, {0.0f, 1.0f, 0.0f, 0.0f});
    ExpectRenderVector(glare.m_directionB, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(glare.m_size, 3.0f);
}

TEST(ViewClipPlaneTests, HeightForTheNearPlaneOfOneRadian)
{
    ViewParameters record;
    // The near plane follows the field of view, so this must be set before NearPlane is read.
    record.SetFieldOfView(1.0f);
    EXPECT_NEAR(ClipPlaneHeight(record.NearPlane()), 0.9985f, 1e-4f);
}

TEST(TweakableRatioTests, ZeroMaximumGivesZero)
{
    TestTweakables tweakables;
    // A maximum of 0 must give 0 instead of dividing by it; with 80 the same value gives 40 / 80 =
    // 0.5.
    tweakables.Set(5, 40, 0);
    EXPECT_FLOAT_EQ(TweakableRatio(tweakables, 5), 0.0f);
    tweakables.Set(5, 40, 80);
    EXPECT_FLOAT_EQ(TweakableRatio(tweakables, 5), 0.5f);
}
