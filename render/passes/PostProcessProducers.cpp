/*
 * Builds the command groups of the post-process effects: glow, glare, trail, distortion, shadow
 * resolves, clip planes and the occlusion query. Each builder opens a group, picks a bin, lists
 * its commands and closes with EndGroup; false means none of them stay in the list. Commands run
 * by sort key rather than in the order they are added, and some builders use that to fill a later
 * bin first. The intermediate targets are shared between effects, so the bins also decide whose
 * picture a target holds. Builders that draw to other targets finish by putting the back buffer
 * and its depth back.
 */
#include "render/passes/PostProcessProducers.h"

#include "render/passes/PostProcessCommands.h"

#include <algorithm>
#include <cmath>

namespace
{
// ---- Render bins of the view's draw order the groups run at ---------------------------------------
constexpr uint32_t kBinClipPlane = 25;
constexpr uint32_t kBinClipPlaneOff = 26;
constexpr uint32_t kBinStencilClear = 31;
constexpr uint32_t kBinOcclusionQuery = 33;
constexpr uint32_t kBinAfterOcclusionQuery = 34;
constexpr uint32_t kBinShadowResolve = 36;
constexpr uint32_t kBinDistortionCopy = 46;
constexpr uint32_t kBinDistortion = 47;
// The trail blend reads Square256 before glare and glow draw over it, and the trail copy refills
// it after both, so these four bins must keep this order.
constexpr uint32_t kBinTrailBlend = 48;
constexpr uint32_t kBinGlare = 49;
constexpr uint32_t kBinGlow = 50;
constexpr uint32_t kBinTrailCopy = 51;

// ---- Render bins and flag words of the passes (state blocks chosen through the bin table) --------
constexpr uint32_t kPassBinBlend = 27;        ///< alpha-blended over the target
constexpr uint32_t kPassBinShadowCover = 5;
constexpr uint32_t kPassBinShadowMask = 6;
constexpr uint32_t kPassBinSoftShadowApply = 4;
constexpr uint32_t kPassBinSoftShadowBlur = 9;
constexpr uint32_t kFlagsBlendPass = 16;
constexpr uint32_t kFlagsThreshold = 116;
constexpr uint32_t kFlagsBlur = 120;
constexpr uint32_t kFlagsGlowComposite = 8312;
constexpr uint32_t kFlagsShadowResolve = 8213;
constexpr uint32_t kFlagsSoftShadow = 8215;

// ---- Glow -----------------------------------------------------------------------------------------
/// The tweakables' maxima the byte settings are fractions of.
constexpr float kPercentMaximum = 100.0f;
constexpr float kColourMaximum = 255.0f;
/// The largest blur radius, texture units: a radius setting of 100 reaches it.
constexpr float kGlowRadiusScale = 0.1f;
/// Each first-copy tap and each blur tap carries a quarter of the picture.
constexpr float kQuarter = 0.25f;
/// A final blend of 100 composites with alpha 2.
constexpr float kGlowCompositeScale = 2.0f;
/// The commands of the chain outside its rounds, and those of one round.
constexpr uint32_t kGlowFixedCommands = 14;
// Ten commands come before the rounds and four after. (500 - 14) / 5 gives 97 rounds, 499 commands
// in all; a command added to the chain has to be counted here, or a long chain fails as a whole.
constexpr uint32_t kGlowRoundCommands = 5;
/// The rounds are limited so the whole chain fits one producer's list.
constexpr uint32_t kGlowMaxRounds = (PostProcessCommands::kCapacity - kGlowFixedCommands) / kGlowRoundCommands;

// ---- Glare ----------------------------------------------------------------------------------------
constexpr float kGlareMinimumIntensity = 0.2f;
constexpr float kGlareMaximumComputedIntensity = 1.0f;
constexpr float kGlareMinimumSize = 0.01f;
constexpr float kGlareWeights[FourTapPass::kTaps] = {0.35f, 0.3f, 0.2f, 0.15f};
/// How far each radial tap reaches towards the centre per tap number, texture units.
constexpr float kGlareRadialStep = 0.01875f;
constexpr float kGlareCompositeColour = 0.5f;

// ---- Distortion -----------------------------------------------------------------------------------
struct DistortionPass
{
    float m_maximumAlpha;
    float m_angleAmplitude;
    float m_angleFrequency;
    float m_xScaleAmplitude;
    float m_xScaleFrequency;
    float m_yScaleAmplitude;
    float m_yScaleFrequency;
    float m_pivotX;
    float m_pivotY;
};
constexpr DistortionPass kDistortionPasses[] = {
    {1.0f, 0.3f, 0.2f, 0.25f, 0.25f, 0.26f, 0.23f, 0.5f, 0.5f},
    {0.5f, 0.4f, 0.15f, 0.3f, 0.31f, 0.29f, 0.35f, 0.33f, 0.5f},
    {0.25f, 0.5f, 0.13f, 0.35f, 0.33f, 0.34f, 0.36f, 0.66f, 0.5f},
};
constexpr float kTwoPi = 6.28318f;
/// A pass's alpha is three times the amount, up to its maximum.
constexpr float kDistortionAlphaScale = 3.0f;

// ---- Soft shadows ---------------------------------------------------------------------------------
/// Tap spacing of the two blur directions, texture units, and the taps' centre.
constexpr float kSoftShadowTapSpacing = 0.006f;
// Tap numbers 0 to 3, less 1.5 and times the spacing, land at -0.009, -0.003, 0.003 and 0.009,
// evenly on both sides of the sampled point.
constexpr float kSoftShadowTapCentre = 1.5f;
constexpr Vector4 kSoftShadowModulation{0.3f, 0.4f, 0.4f, 0.3f};

/// A texture matrix that moves the sampled point by (x, y).
Matrix44 Offset(float x, float y)
{
    // Points are row vectors, so the translation sits in the last row: (u, v) becomes (u + x, v +
    // y).
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = {x, y, 0.0f, 1.0f};
    return m;
}

/// A texture matrix that scales x and y, then moves the point by (x, y).
Matrix44 ScaleAndOffset(float scaleX, float scaleY, float x, float y)
{
    // A coordinate u becomes u * scaleX + x. Passing 0.5 - 0.5 * scale as the offset therefore
    // leaves the centre, 0.5, where it is, which the glare relies on.
    Matrix44 m = Offset(x, y);
    m.m_rows[0].x = scaleX;
    m.m_rows[1].y = scaleY;
    return m;
}

Vector4 Scaled(const Vector4& v, float scale)
{
    return {v.x * scale, v.y * scale, v.z * scale, v.w * scale};
}

void SetAllModulations(FourTapPass& pass, const Vector4& modulation)
{
    for (Vector4& tap : pass.m_colourModulations)
        tap = modulation;
}

/// The texture matrix of one distortion pass at time `time`: a rotation and a squash that swing
/// with the amount and keep the pass's pivot in place.
Matrix44 DistortionMatrix(const DistortionPass& pass, float time, float amount)
{
    // The amount speeds the swing up as well as widening it. At amount 0 the phase and angle are 0
    // and both scales 1, which gives the identity.
    const float phase = time * amount * kTwoPi;
    const float angle = std::sin(pass.m_angleFrequency * phase) * pass.m_angleAmplitude * amount;
    // One minus the sine runs from 0 to 2, so with an amount of 1 and an amplitude of 0.25 the
    // scale swings between 0.5 and 1.
    const float xScale = 1.0f - amount * (1.0f - std::sin(pass.m_xScaleFrequency * phase)) * pass.m_xScaleAmplitude;
    const float yScale = 1.0f - amount * (1.0f - std::sin(pass.m_yScaleFrequency * phase)) * pass.m_yScaleAmplitude;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = {c * xScale, s * xScale, 0.0f, 0.0f};
    m.m_rows[1] = {-s * yScale, c * yScale, 0.0f, 0.0f};
    // The offset is the pivot less the pivot after rotation and scale, so a point at the pivot
    // maps back onto itself.
    m.m_rows[3] = {pass.m_pivotX - pass.m_pivotX * m.m_rows[0].x - pass.m_pivotY * m.m_rows[1].x,
                   pass.m_pivotY - pass.m_pivotX * m.m_rows[0].y - pass.m_pivotY * m.m_rows[1].y, 0.0f, 1.0f};
    return m;
}
} // namespace

// The chain goes from the picture to Square256, softened into Square128B, bright parts into
// Square128A, then rounds between the two 128 targets, and at last Square128A over the back
// buffer. Null results are skipped without leaving early, because EndGroup takes back the lot
// after any failure.
bool BuildGlowChain(PostProcessCommands& commands, const GlowSettings& settings)
{
    commands.BeginGroup();
    commands.StartBin(kBinGlow);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    commands.EmitFill(true);

    // A copy of the picture, then a softened copy of that at 128 texels square.
    commands.EmitCopyViewTo(ERenderCommandTarget_Square256);
    commands.EmitSetTarget(ERenderCommandTarget_Square256, ERenderCommandTarget_Placeholder);
    commands.EmitFill(true);
    commands.EmitSetTarget(ERenderCommandTarget_Square128B, ERenderCommandTarget_Placeholder);
    if (FourTapPass* const soften = commands.AddFourTapPass(ERenderCommandTarget_Square256))
    {
        // This radius is used as it is, in texture units, while the filter radii below are
        // percentages.
        const float r0 = settings.m_initialCopyRadius;
        soften->m_textureMatrices[0] = Offset(0.0f, -r0);
        soften->m_textureMatrices[1] = Offset(r0, 0.0f);
        soften->m_textureMatrices[2] = Offset(0.0f, r0);
        soften->m_textureMatrices[3] = Offset(-r0, 0.0f);
        SetAllModulations(*soften, {kQuarter, kQuarter, kQuarter, 1.0f});
    }
    commands.EmitFill(true);

    // Only what is brighter than the threshold goes on.
    commands.EmitSetTarget(ERenderCommandTarget_Square128A, ERenderCommandTarget_Placeholder);
    if (ThresholdPass* const threshold = commands.AddThresholdPass(ERenderCommandTarget_Square128B))
    {
        threshold->m_colourMultiplier = {kQuarter, kQuarter, kQuarter, kQuarter};
        threshold->m_threshold = {float(settings.m_thresholdRed) / kColourMaximum,
                                  float(settings.m_thresholdGreen) / kColourMaximum,
                                  float(settings.m_thresholdBlue) / kColourMaximum, 0.0f};
        threshold->m_renderFlags = kFlagsThreshold;
    }

    // Each round blurs the bright parts wider and blends the blur back over them.
    float radius = float(settings.m_filterInitialRadius) / kPercentMaximum * kGlowRadiusScale;
    // An initial radius of 50 and an increment of 10 blur at 0.05, 0.06, 0.07 and so on.
    const float step = float(settings.m_filterRadiusIncrement) / kPercentMaximum * kGlowRadiusScale;
    const float blend = float(settings.m_perPassBlend) / kPercentMaximum;
    // A multiply of 1 keeps the average of the four taps; more than 1 brightens every round, and
    // the gain builds up because each round reads the last one's result.
    const float weight = kQuarter * settings.m_glowMultiply;
    const uint32_t rounds = std::min<uint32_t>(settings.m_filterPassCount, kGlowMaxRounds);
    for (uint32_t round = 0; round < rounds; ++round)
    {
        commands.EmitSetTarget(ERenderCommandTarget_Square128B, ERenderCommandTarget_Placeholder);
        // The blur is blended over its target, so what Square128B still holds, the softened copy
        // or the last round's blur, has to go first.
        commands.AddClear(true, false, false);
        if (FourTapPass* const blur = commands.AddFourTapPass(ERenderCommandTarget_Square128A))
        {
            blur->m_textureMatrices[0] = Offset(-radius, -radius);
            blur->m_textureMatrices[1] = Offset(radius, -radius);
            blur->m_textureMatrices[2] = Offset(radius, radius);
            blur->m_textureMatrices[3] = Offset(-radius, radius);
            SetAllModulations(*blur, {weight, weight, weight, 1.0f});
            blur->m_renderBin = kPassBinBlend;
            blur->m_renderFlags = kFlagsBlur;
        }
        commands.EmitSetTarget(ERenderCommandTarget_Square128A, ERenderCommandTarget_Placeholder);
        if (PassCommand* const back = commands.AddPass(ERenderCommandTarget_Square128B))
        {
            back->m_colourMultiplier = {1.0f, 1.0f, 1.0f, blend};
            back->m_renderBin = kPassBinBlend;
            back->m_renderFlags = kFlagsBlur;
        }
        radius += step;
    }
    // Square128A is the target here even with no rounds, since the threshold step left it set, so
    // a pass count of 0 still composites the bright parts.
    commands.EmitFill(true);

    // The glow over the picture.
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    if (PassCommand* const composite = commands.AddPass(ERenderCommandTarget_Square128A))
    {
        composite->m_colourMultiplier = {1.0f, 1.0f, 1.0f,
                                         float(settings.m_finalBlend) / kPercentMaximum * kGlowCompositeScale};
        composite->m_renderBin = kPassBinBlend;
        composite->m_renderFlags = kFlagsGlowComposite;
    }
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    return commands.EndGroup();
}

float GlareIntensity(const GlareDescription& glare)
{
    // Zero means no fixed value, so the intensity comes from the directions. A fixed value is
    // returned as it is, without the cap of 1.
    if (glare.m_fixedIntensity != 0.0f)
        return glare.m_fixedIntensity;
    const float alignment = glare.m_directionA.Dot3(glare.m_directionB);
    // Alignment 0.9 with threshold 0.8 and scale 5 gives 0.5. The computed value must stay the
    // first argument: std::min then hands a NaN on for the caller to refuse, while the other order
    // would turn it into 1.
    return std::min((alignment - glare.m_threshold) * glare.m_scale, kGlareMaximumComputedIntensity);
}

// A glare below the minimum intensity returns before the group is opened and leaves the list and
// its next key alone, so false covers both that and a failed group.
bool BuildLightGlare(PostProcessCommands& commands, const GlareDescription& glare)
{
    const float intensity = GlareIntensity(glare);
    // Also refuses a NaN intensity (from a NaN direction or scale).
    if (!(intensity >= kGlareMinimumIntensity))
        return false;
    // The size divides the mask's scale below, so the floor keeps a size of 0 from making it
    // infinite.
    const float size = std::max(glare.m_size, kGlareMinimumSize);

    commands.BeginGroup();
    commands.StartBin(kBinGlare);
    commands.EmitCopyViewTo(ERenderCommandTarget_Square256B);
    commands.EmitSetTarget(ERenderCommandTarget_Square256, ERenderCommandTarget_Placeholder);
    commands.AddClear(true, false, false);
    if (FourTapPass* const tint = commands.AddFourTapPass(ERenderCommandTarget_Square256B))
        for (uint32_t tap = 0; tap < FourTapPass::kTaps; ++tap)
            tint->m_colourModulations[tap] = Scaled(glare.m_colour, kGlareWeights[tap]);

    // Two passes of streaks towards the centre, ping-ponging between targets 14 and 8.
    const uint32_t radialTargets[2] = {ERenderCommandTarget_Square256B, ERenderCommandTarget_Square256};
    // Read together with the targets above: the first pass goes from Square256 to Square256B and
    // the second back again, so neither reads the target it draws to.
    const uint32_t radialSources[2] = {ERenderCommandTarget_Square256, ERenderCommandTarget_Square256B};
    for (uint32_t radial = 0; radial < 2; ++radial)
    {
        commands.EmitSetTarget(radialTargets[radial], ERenderCommandTarget_Placeholder);
        FourTapPass* const streak = commands.AddFourTapPass(radialSources[radial]);
        if (streak == nullptr)
            continue;
        for (uint32_t tap = 0; tap < FourTapPass::kTaps; ++tap)
        {
            // The second pass carries on where the first stops: its taps reach 0.075 to 0.13125
            // after the first pass's 0 to 0.05625. With scale 1 - 2 * reach the centre stays at
            // 0.5, and the furthest tap samples at 0.7375 of the distance from it.
            const float reach = float(radial * FourTapPass::kTaps + tap) * kGlareRadialStep;
            streak->m_textureMatrices[tap] = ScaleAndOffset(1.0f - 2.0f * reach, 1.0f - 2.0f * reach, reach, reach);
            streak->m_colourModulations[tap] = Scaled(glare.m_colour, kGlareWeights[tap]);
        }
    }

    // The streaks and the light's falloff mask over the picture.
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    if (FourTapPass* const composite = commands.AddFourTapPass(ERenderCommandTarget_Square256))
    {
        // Tap 0 keeps Square256, the second pass's streaks, and tap 1 adds the first pass's.
        composite->m_sources[1] = ERenderCommandTarget_Square256B;
        composite->m_sources[2] = ERenderCommandTarget_RadialMask;
        composite->m_sources[3] = ERenderCommandTarget_Placeholder;
        composite->m_renderBin = kPassBinBlend;
        composite->m_colourModulations[0] = {kGlareCompositeColour, kGlareCompositeColour, kGlareCompositeColour, 0.0f};
        composite->m_colourModulations[1] = {kGlareCompositeColour, kGlareCompositeColour, kGlareCompositeColour, 0.0f};
        composite->m_colourModulations[2] = {0.0f, 0.0f, 0.0f, intensity};
        composite->m_colourModulations[3] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Size 0.5 gives a scale of 1, the mask across the whole width; size 0.25 gives 2, so the
        // mask covers the middle half.
        const float scaleX = 0.5f / size;
        const float scaleY = 0.5f * glare.m_aspect / size;
        composite->m_textureMatrices[2] = ScaleAndOffset(scaleX, scaleY, 0.5f - 0.5f * scaleX, 0.5f - 0.5f * scaleY);
    }
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    return commands.EndGroup();
}

// Blends the kept picture over this one with the strength as alpha, then keeps the result, so with
// a strength below 1 older pictures fade out over several frames.
bool BuildTrail(PostProcessCommands& commands, float strength)
{
    commands.BeginGroup();
    commands.StartBin(kBinTrailBlend);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    if (PassCommand* const blend = commands.AddPass(ERenderCommandTarget_Square256))
    {
        blend->m_colourMultiplier = {1.0f, 1.0f, 1.0f, strength};
        blend->m_renderBin = kPassBinBlend;
        blend->m_renderFlags = kFlagsBlendPass;
    }

    // The finished picture is kept in target 8 for the next frame.
    commands.StartBin(kBinTrailCopy);
    commands.EmitCopyViewTo(ERenderCommandTarget_Square256);
    commands.EmitSetTarget(ERenderCommandTarget_Square256, ERenderCommandTarget_Placeholder);
    commands.EmitFill(true);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    return commands.EndGroup();
}

// The passes are added before the copy they read, yet run after it, because bin 46 sorts ahead of
// bin 47.
bool BuildDistortion(PostProcessCommands& commands, float amount, float shaderTime)
{
    commands.BeginGroup();
    commands.StartBin(kBinDistortion);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    for (const DistortionPass& table : kDistortionPasses)
    {
        PassCommand* const pass = commands.AddPass(ERenderCommandTarget_Square512);
        if (pass == nullptr)
            continue;
        pass->m_renderBin = kPassBinBlend;
        pass->m_renderFlags = kFlagsBlendPass;
        // At amount 0.2 the passes get 0.6, 0.5 and 0.25: the first still follows the amount, the
        // others have hit their maximum.
        pass->m_colourMultiplier = {1.0f, 1.0f, 1.0f, std::min(table.m_maximumAlpha, kDistortionAlphaScale * amount)};
        pass->m_textureMatrix = DistortionMatrix(table, shaderTime, amount);
    }

    commands.StartBin(kBinDistortionCopy);
    commands.EmitCopyViewTo(ERenderCommandTarget_Square512);
    commands.EmitSetTarget(ERenderCommandTarget_Square512, ERenderCommandTarget_Placeholder);
    commands.EmitFill(true);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    return commands.EndGroup();
}

// The stencil is cleared at bin 31, before the shadow volumes, and the resolve draws at bin 36,
// after them.
bool BuildShadowResolve(PostProcessCommands& commands)
{
    commands.BeginGroup();
    commands.StartBin(kBinStencilClear);
    commands.AddClear(false, false, true);

    commands.StartBin(kBinShadowResolve);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    commands.EmitFill(false);
    if (PassCommand* const cover = commands.AddPass(ERenderCommandTarget_White))
    {
        cover->m_renderBin = kPassBinShadowCover;
        cover->m_renderFlags = kFlagsShadowResolve;
    }
    return commands.EndGroup();
}

// Visits the resolve bin, the clear bin and then the resolve bin again, while the keys put the
// clear bin's commands first. The mask is blurred from Square128A into Square128B and back, one
// direction each way, so the result to apply ends up in Square128A.
bool BuildSoftShadowResolve(PostProcessCommands& commands)
{
    commands.BeginGroup();
    commands.StartBin(kBinShadowResolve);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    // Saved after the set-target took the bin's first key. Calling StartBin again would hand that
    // key out a second time.
    const RenderSortKey resolveKey = commands.GetNextKey();

    // Before the shadow volumes: the target prepared and the stencil cleared.
    commands.StartBin(kBinStencilClear);
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    commands.EmitFill(false);
    // The stencil clear below needs the real depth-stencil target in place of the placeholder.
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    if (PassCommand* const cover = commands.AddPass(ERenderCommandTarget_White))
    {
        cover->m_renderBin = kPassBinShadowCover;
        cover->m_renderFlags = kFlagsSoftShadow;
    }
    commands.AddClear(false, false, true);

    // After them: the shadowed pixels marked, copied out and blurred across, then down.
    commands.SetNextKey(resolveKey);
    if (PassCommand* const mask = commands.AddPass(ERenderCommandTarget_White))
    {
        mask->m_colourMultiplier = {1.0f, 1.0f, 1.0f, 0.0f};
        mask->m_renderBin = kPassBinShadowMask;
        mask->m_renderFlags = kFlagsSoftShadow;
    }
    commands.EmitCopyViewTo(ERenderCommandTarget_Square128A);
    commands.EmitSetTarget(ERenderCommandTarget_Square128B, ERenderCommandTarget_Placeholder);
    if (FourTapPass* const across = commands.AddFourTapPass(ERenderCommandTarget_Square128A))
    {
        for (uint32_t tap = 0; tap < FourTapPass::kTaps; ++tap)
            across->m_textureMatrices[tap] = Offset((float(tap) - kSoftShadowTapCentre) * kSoftShadowTapSpacing, 0.0f);
        SetAllModulations(*across, kSoftShadowModulation);
        across->m_renderBin = kPassBinSoftShadowBlur;
    }
    commands.EmitSetTarget(ERenderCommandTarget_Square128A, ERenderCommandTarget_Placeholder);
    if (FourTapPass* const down = commands.AddFourTapPass(ERenderCommandTarget_Square128B))
    {
        for (uint32_t tap = 0; tap < FourTapPass::kTaps; ++tap)
            down->m_textureMatrices[tap] = Offset(0.0f, (float(tap) - kSoftShadowTapCentre) * kSoftShadowTapSpacing);
        SetAllModulations(*down, kSoftShadowModulation);
        down->m_renderBin = kPassBinSoftShadowBlur;
    }

    // The blurred mask over the picture.
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_Placeholder);
    if (PassCommand* const apply = commands.AddPass(ERenderCommandTarget_Square128A))
    {
        apply->m_renderBin = kPassBinSoftShadowApply;
        apply->m_renderFlags = kFlagsSoftShadow;
    }
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    if (PassCommand* const cover = commands.AddPass(ERenderCommandTarget_White))
    {
        cover->m_renderBin = kPassBinShadowCover;
        cover->m_renderFlags = kFlagsSoftShadow;
    }
    commands.EmitSetTarget(ERenderCommandTarget_BackBuffer, ERenderCommandTarget_DepthStencil);
    return commands.EndGroup();
}

// The plane is set at bin 25 and followed by one of height 0 at bin 26, so the given height holds
// for what sorts between the two.
bool BuildClipPlanes(PostProcessCommands& commands, float height)
{
    commands.BeginGroup();
    commands.StartBin(kBinClipPlane);
    commands.EmitClipPlane(height);
    commands.StartBin(kBinClipPlaneOff);
    commands.EmitClipPlane(0.0f);
    return commands.EndGroup();
}

bool BuildOcclusionQuery(PostProcessCommands& commands)
{
    commands.BeginGroup();
    commands.StartBin(kBinOcclusionQuery);
    commands.EmitOcclusionQuery(true);
    // The end takes the last key before the next bin, after everything drawn in this one.
    commands.StartBin(kBinAfterOcclusionQuery);
    // The begin holds the first key of bin 33, so the pair encloses the bin's other keys. Bins
    // must be adjacent in key order for this step back to land in bin 33.
    commands.SetNextKey(commands.GetNextKey() - 1);
    commands.EmitOcclusionQuery(false);
    return commands.EndGroup();
}
