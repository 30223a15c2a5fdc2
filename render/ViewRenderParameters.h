#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class DrawSubmitter;
class RenderParameterBlock;
class RendererTweakables;
class ViewParameters;

/// A renderer tweakable as a fraction of its maximum; 0 when the maximum is 0.
float TweakableRatio(const RendererTweakables& tweakables, int32_t index);

/// What the glow chain of a view is made with, from the renderer's tweakables.
struct GlowSettings
{
    float m_initialCopyRadius = 0.0f;
    float m_glowMultiply = 0.0f;
    uint8_t m_thresholdRed = 0;
    uint8_t m_thresholdGreen = 0;
    uint8_t m_thresholdBlue = 0;
    uint8_t m_filterPassCount = 0;
    uint8_t m_perPassBlend = 0;
    uint8_t m_filterInitialRadius = 0;
    uint8_t m_filterRadiusIncrement = 0;
    uint8_t m_finalBlend = 0;
    uint8_t m_zero = 0;
};

/// What the light glare of a view is made with: its colour, the light's direction (A) and the
/// camera's (B), size, aspect, threshold, scale and a fixed intensity (0 = computed).
struct GlareDescription
{
    Vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_directionA{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_directionB{0.0f, 0.0f, 0.0f, 0.0f};
    float m_size = 0.0f;
    float m_aspect = 0.0f;
    float m_threshold = 0.0f;
    float m_scale = 0.0f;
    float m_fixedIntensity = 0.0f;
};

/// The post-process command groups one view gets this frame, in the order they are appended, and
/// their inputs. A view without the post-processing flag gets none (m_any false).
struct ViewPostProcessPlan
{
    /// The only view index the distortion is drawn for.
    static constexpr uint32_t kDistortionViewIndex = 6;

    bool m_any = false;
    uint32_t m_viewIndex = 0;
    float m_clipPlaneHeight = 0.0f;
    bool m_softShadows = false;     ///< the soft shadow resolve instead of the plain one
    bool m_trail = false;
    float m_trailStrength = 0.0f;
    bool m_glow = false;
    GlowSettings m_glowSettings;
    GlareDescription m_glare;       ///< its commands are kept only when the glare producer makes any
    bool m_distortion = false;
    float m_distortionAmount = 0.0f;
    // The occlusion query closes every plan.
};

/// The glow settings from the tweakables ("Glow final blend" −1 takes the light glow intensity).
GlowSettings FillGlowSettings(const RendererTweakables& tweakables, const RenderParameterBlock& parameters);
/// The glare description from the typed parameters and the view's camera direction.
GlareDescription FillGlareDescription(const RenderParameterBlock& parameters, const Vector4& cameraDirection);

/// Which post-process groups the submitter's view gets and with what, at the given shader level.
ViewPostProcessPlan ChooseViewPostProcess(const DrawSubmitter& submitter, const ViewParameters& record,
                                          const RendererTweakables& tweakables,
                                          const RenderParameterBlock& parameters, uint32_t shaderLevel);
/// The same with the renderer's tweakables, parameters and shader level setting.
ViewPostProcessPlan ChooseViewPostProcess(const DrawSubmitter& submitter, const ViewParameters& record);

/// Height of the clip plane group for a view with that near plane.
float ClipPlaneHeight(float nearPlane);
