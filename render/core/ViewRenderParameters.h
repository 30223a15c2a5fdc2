#pragma once

#include "core/maths/Vector4.h"
#include "render/passes/PostProcessSettings.h"

#include <cstdint>

class DrawSubmitter;
class RenderParameterBlock;
class RendererTweakables;
class ViewParameters;

/// A renderer tweakable as a fraction of its maximum; 0 when the maximum is 0.
float TweakableRatio(const RendererTweakables& tweakables, int32_t index);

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
