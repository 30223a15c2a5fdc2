/*
 * Turns the renderer's tweakables and typed parameters into a view's lighting values and into a
 * plan of its post-process groups. For the road shine, the night emissive and the trip amount, a
 * non-zero tweakable replaces the typed parameter, while the glow's final blend uses −1 to ask for
 * the parameter. The overloads that do the work take their inputs as arguments, and the shorter
 * ones fetch the shared instances and forward them. PrepareFrame applies the lighting before the
 * queue builds the view commands, because the lighting step also sets the queue's shadow switch.
 */
#include "render/core/ViewRenderParameters.h"

#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/device/RenderSettings.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/core/ViewParameters.h"
#include "render/core/ViewProjection.h"

#include <algorithm>

namespace
{
/// The clip plane group's height: (200 − near) × 0.000125 × far / 200.
constexpr float kClipPlaneBase = 200.0f;
// Multiplied by the far plane of 8000 this comes to 1, so the height reduces to 1 − near / 200.
// Changing either constant alone breaks that.
constexpr float kClipPlaneScale = 0.000125f;
/// Shader level setting above which the soft shadows and the glow may run.
constexpr uint32_t kAdvancedShaderLevel = 1;
/// Detail value above which the glow's final blend is quartered.
constexpr float kGlowDetailThreshold = 0.5f;
// A right shift by 2 divides by four and drops the remainder: a blend of 130 becomes 32.
constexpr uint32_t kGlowDetailBlendShift = 2;
// The copy radius tweakable at its maximum gives 0.05, and at half its maximum 0.025.
constexpr float kGlowCopyRadiusScale = 0.05f;
constexpr float kPercent = 0.01f;
/// "Glow final blend" at this value takes the light glow intensity × 130 instead.
constexpr int32_t kGlowBlendFromParameter = -1;
constexpr float kGlowBlendParameterScale = 130.0f;

// Values outside 0 to 255 wrap instead of saturating: 300 gives 44 and −1 gives 255.
uint8_t LowByte(int32_t value)
{
    return uint8_t(uint32_t(value) & 0xFFu);
}

// Clears w, so a parameter's fourth component does not reach the road shine or the glare
// directions.
Vector4 Xyz(const Vector4& v)
{
    return {v.x, v.y, v.z, 0.0f};
}
} // namespace

float TweakableRatio(const RendererTweakables& tweakables, int32_t index)
{
    const int32_t maximum = tweakables.GetMaximum(index);
    if (maximum == 0)
        return 0.0f;
    // Both operands become floats first, since an integer division would drop the fraction: 50 of
    // 200 gives 0.25. The result is not clamped, so a value above its maximum gives more than 1.
    return float(tweakables.GetValue(index)) / float(maximum);
}

float ClipPlaneHeight(float nearPlane)
{
    // A field of view of 1 radian has a near plane of about 0.29474, which gives 199.70526 / 200,
    // or about 0.9985.
    return (kClipPlaneBase - nearPlane) * kClipPlaneScale * ViewProjection::kFarPlane / kClipPlaneBase;
}

bool ViewParameters::ApplyGlobalLighting(const RendererTweakables& tweakables, const RenderParameterBlock& parameters,
                                         RendererState* state)
{
    // Red alone decides the source: with red at 0 the parameter's tint is used even when the green
    // or blue tweakable is set.
    Vector4 roadShine;
    if (tweakables.GetValue(ERendererTweakable_RoadShineRed) != 0)
        roadShine = {TweakableRatio(tweakables, ERendererTweakable_RoadShineRed),
                     TweakableRatio(tweakables, ERendererTweakable_RoadShineGreen),
                     TweakableRatio(tweakables, ERendererTweakable_RoadShineBlue), 0.0f};
    else
        roadShine = Xyz(parameters.GetVector(ERenderParameter_ShinyRoadTint));

    float nightEmissive = parameters.GetFloat(ERenderParameter_NightTimeLighting);
    if (tweakables.GetValue(ERendererTweakable_NightEmissive) != 0)
        nightEmissive = TweakableRatio(tweakables, ERendererTweakable_NightEmissive);

    const bool night = parameters.GetInteger(ERenderParameter_NightTime) != 0;
    m_emissivePairs[0].x = nightEmissive;
    // The fourth component is fixed at 1, whichever source the tint came from.
    m_lighting.m_specularColourAndPower = {roadShine.x, roadShine.y, roadShine.z, 1.0f};
    // This is a copy, so the directional light's colour must be set before this call for the fade
    // to follow it.
    m_lighting.m_directionalFadeColour = m_directionalLight.m_colour;
    // Night ignores the fade range parameters and uses the fixed range 0 to 1.
    if (night)
        SetFogRange(0.0f, 1.0f);
    else
        SetFogRange(parameters.GetFloat(ERenderParameter_FadeRangeStart),
                    parameters.GetFloat(ERenderParameter_FadeRangeEnd));
    if (state != nullptr)
        if (const RenderMaterialList* list =
                state->GetMaterialList(night ? kNightEnvironmentHandle : kDayEnvironmentHandle, false))
        {
            // One material serves as both the environment map and its binding. Without a state or
            // a material list, the previous two stay in place.
            const RenderMaterial* material = list->GetEntry(0);
            m_envmap.m_material = material;
            m_envmap.m_bindingMaterial = material;
        }
    // The answer is whether shadow passes should run: true by day, false at night.
    return !night;
}

void ViewParameters::ApplyGlobalLighting()
{
    // The state passed here is never null, so on this path the environment material depends only
    // on the list being found.
    const bool shadows =
        ApplyGlobalLighting(RendererTweakableTable::Instance(), GetRenderParameterBlock(), &GetRendererState());
    RenderQueue::Instance().SetShadowPassesEnabled(shadows);
}

void DrawSubmitter::PrepareFrame(ViewParameters& parameters)
{
    // While m_drew is false, the lighting, the shadow switch and the view commands all stay as
    // they were.
    if (!m_drew)
        return;
    parameters.ApplyGlobalLighting();
    RenderQueue::Instance().BuildViewCommands(*this);
}

GlowSettings FillGlowSettings(const RendererTweakables& tweakables, const RenderParameterBlock& parameters)
{
    GlowSettings settings;
    settings.m_initialCopyRadius =
        TweakableRatio(tweakables, ERendererTweakable_GlowInitialCopyRadius) * kGlowCopyRadiusScale;
    // The tweakable is in hundredths: 150 gives a multiplier of 1.5.
    settings.m_glowMultiply = float(tweakables.GetValue(ERendererTweakable_GlowPostProcessMultiply)) * kPercent;
    settings.m_thresholdRed = LowByte(tweakables.GetValue(ERendererTweakable_GlowThresholdRed));
    settings.m_thresholdGreen = LowByte(tweakables.GetValue(ERendererTweakable_GlowThresholdGreen));
    settings.m_thresholdBlue = LowByte(tweakables.GetValue(ERendererTweakable_GlowThresholdBlue));
    settings.m_filterPassCount = LowByte(tweakables.GetValue(ERendererTweakable_GlowFilterPassCount));
    settings.m_perPassBlend = LowByte(tweakables.GetValue(ERendererTweakable_GlowPerPassBlend));
    settings.m_filterInitialRadius = LowByte(tweakables.GetValue(ERendererTweakable_GlowFilterInitialRadius));
    settings.m_filterRadiusIncrement = LowByte(tweakables.GetValue(ERendererTweakable_GlowFilterRadiusIncrement));
    const int32_t finalBlend = tweakables.GetValue(ERendererTweakable_GlowFinalBlend);
    if (finalBlend == kGlowBlendFromParameter)
    {
        // The clamp keeps the float inside the range of int32_t, because converting a larger one
        // is undefined behaviour. The low byte is taken afterwards: an intensity of 1 gives 130,
        // while 2 gives 260 and so 4.
        const float scaled = parameters.GetFloat(ERenderParameter_LightGlowIntensity) * kGlowBlendParameterScale;
        settings.m_finalBlend = LowByte(int32_t(std::clamp(scaled, -2.0e9f, 2.0e9f)));
    }
    else
        settings.m_finalBlend = LowByte(finalBlend);
    settings.m_zero = 0;
    return settings;
}

GlareDescription FillGlareDescription(const RenderParameterBlock& parameters, const Vector4& cameraDirection)
{
    GlareDescription glare;
    glare.m_colour = parameters.GetVector(ERenderParameter_GlareColour);
    glare.m_directionA = Xyz(parameters.GetVector(ERenderParameter_GlareDirectionA));
    glare.m_directionB = Xyz(cameraDirection);
    glare.m_size = parameters.GetFloat(ERenderParameter_GlareSize);
    glare.m_aspect = parameters.GetFloat(ERenderParameter_GlareAspect);
    glare.m_threshold = parameters.GetFloat(ERenderParameter_GlareThreshold);
    glare.m_scale = parameters.GetFloat(ERenderParameter_GlareScale);
    glare.m_fixedIntensity = parameters.GetFloat(ERenderParameter_GlareFixedIntensity);
    return glare;
}

ViewPostProcessPlan ChooseViewPostProcess(const DrawSubmitter& submitter, const ViewParameters& record,
                                          const RendererTweakables& tweakables,
                                          const RenderParameterBlock& parameters, uint32_t shaderLevel)
{
    // A view without post-processing gets this default plan, so callers can test m_any before
    // reading the rest.
    ViewPostProcessPlan plan;
    if (!record.GetPostProcessing())
        return plan;
    plan.m_any = true;
    plan.m_viewIndex = submitter.GetViewId();
    plan.m_clipPlaneHeight = ClipPlaneHeight(record.NearPlane());
    // The comparison is strict, so level 1 gets neither the soft shadows nor the glow and level 2
    // can have both.
    const bool advanced = shaderLevel > kAdvancedShaderLevel;
    plan.m_softShadows = advanced && tweakables.GetValue(ERendererTweakable_SoftShadows) != 0;

    const float detail = submitter.GetDetailValue();
    plan.m_trail = detail > 0.0f;
    // The strength is stored even when the trail is off, so m_trail is the flag to test.
    plan.m_trailStrength = detail;

    // A final blend of 0 turns the glow off. The −1 that selects the light glow intensity is
    // non-zero and therefore leaves it on.
    plan.m_glow = advanced && tweakables.GetValue(ERendererTweakable_GlowFinalBlend) != 0;
    if (plan.m_glow)
    {
        plan.m_glowSettings = FillGlowSettings(tweakables, parameters);
        // The quartering works on the finished byte, after any scaling and wrapping. A detail
        // value of exactly 0.5 leaves the blend whole.
        if (detail > kGlowDetailThreshold)
            plan.m_glowSettings.m_finalBlend = uint8_t(plan.m_glowSettings.m_finalBlend >> kGlowDetailBlendShift);
    }

    plan.m_glare = FillGlareDescription(parameters, record.CameraDirection());

    // A trip amount of 0 means no override, so the distortion parameter takes over. A negative
    // amount from either source draws no distortion.
    float amount = TweakableRatio(tweakables, ERendererTweakable_TripAmount);
    if (amount == 0.0f)
        amount = parameters.GetFloat(ERenderParameter_DistortionAmount);
    plan.m_distortion = amount > 0.0f && plan.m_viewIndex == ViewPostProcessPlan::kDistortionViewIndex;
    plan.m_distortionAmount = plan.m_distortion ? amount : 0.0f;
    return plan;
}

ViewPostProcessPlan ChooseViewPostProcess(const DrawSubmitter& submitter, const ViewParameters& record)
{
    return ChooseViewPostProcess(submitter, record, RendererTweakableTable::Instance(), GetRenderParameterBlock(),
                                 RenderSettings::GetShaderLevel());
}
