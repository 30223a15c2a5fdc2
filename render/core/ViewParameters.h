#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/effects/PacketComponent.h"
#include "render/core/ViewLighting.h"

#include <cstdint>

class ParameterSet;
class RenderParameterBlock;
class RendererState;
class RendererTweakables;

/// The sum of the focus matrices a view collects in a frame (the frames its projected light aims at).
struct ShadowFocusAccumulator
{
    uint32_t m_count = 0;
    Matrix44 m_sum = Matrix44::Identity();

    /// Count 0 and the sum back to identity (the start of every frame).
    void Reset();
    void Add(const Matrix44& focus);
    /// The mean frame: the summed x axis normalised, y = normalise(summed z × x), z = x × y, and
    /// the summed position divided by the count. Identity while the count is 0.
    Matrix44 Average() const;
};

/// The per-view record every view embeds: its lighting, fog, camera, environment map, shadow
/// direction, emissive pairs, projected light, viewport and render target. The lighting, fog and
/// camera values are laid out as packet component blocks so that draw submission can point
/// packets at them; the queue and the binders read the rest.
class ViewParameters
{
public:
    /// Emissive pairs, numbered from 1.
    static constexpr int kEmissivePairCount = 4;
    /// Handles of the material lists the environment map and the projected light take material 0 of.
    static constexpr uint32_t kDayEnvironmentHandle = 0x08000000u;
    static constexpr uint32_t kNightEnvironmentHandle = 0x08000001u;
    static constexpr uint32_t kProjectorHandleNarrow = 0x08000005u;
    static constexpr uint32_t kProjectorHandleWide = 0x08000006u;

    ViewParameters() { Initialise(); }
    virtual ~ViewParameters() = default;
    ViewParameters(const ViewParameters&) = delete;
    ViewParameters& operator=(const ViewParameters&) = delete;

    /// Viewport fractions 0, target 1280 × 720, field of view 1.308, aspect 1.777, no focus, no
    /// post-processing, then the default environment.
    void Initialise();
    /// The default lighting, fog, camera, UV, environment, shadow, emissive and projector values.
    void SetDefaultEnvironment();

    /// The block of the lowest component bit of the mask; null for a component the record does
    /// not hold and for an empty mask.
    void* ComponentBlock(uint32_t mask);
    /// Emissive pair 1-4 (emissive amount, reflective amount, 0, 0); null for any other index.
    Vector4* EmissivePair(int index);

    // ---- Camera -------------------------------------------------------------------------------
    /// Stores the camera-to-world frame and derives world-to-camera, the projection (from the
    /// current field of view and aspect) and world-to-screen.
    void SetCamera(const Matrix44& cameraToWorld);
    /// The near clip distance for the current field of view.
    float NearPlane() const;
    /// The camera frame's third axis, normalised.
    Vector4 CameraDirection() const;
    const CameraBlock& GetCamera() const { return m_camera; }

    // ---- Fog ----------------------------------------------------------------------------------
    /// The fog curve and colour: the Fog block's start, end and clamp, each replaced by the
    /// "FOG Start", "FOG End" and "FOG clamp" tweakable when that is not 0.
    void GetFogParams(const RendererTweakables& tweakables, Vector4& params, Vector4& colour) const;
    /// The same with the renderer's tweakables.
    void GetFogParams(Vector4& params, Vector4& colour) const;
    /// The Lighting block's directional fade from start to end.
    void SetFogRange(float start, float end);
    FogBlock& GetFog() { return m_fog; }
    const FogBlock& GetFog() const { return m_fog; }

    // ---- Lighting -----------------------------------------------------------------------------
    /// Keeps the direction normalised and the colour with w = 1, also in the Lighting block.
    void SetDirectionalLight(const ViewLight& light);
    const ViewLight& GetDirectionalLight() const { return m_directionalLight; }
    LightingBlock& GetLighting() { return m_lighting; }
    const LightingBlock& GetLighting() const { return m_lighting; }
    ShadowBlock& GetShadow() { return m_shadow; }
    const ShadowBlock& GetShadow() const { return m_shadow; }
    EnvmapBlock& GetEnvmap() { return m_envmap; }
    /// The frame's shared sets that carry this view's sun and specular colour to its draws (frame
    /// memory, filled by the view's draw submission at the end of its frame; null for none).
    void SetLightingSets(ParameterSet* lit, ParameterSet* fullBright);
    /// Takes the sun down for the re-draw of the shadowed surfaces: the directional light keeps its
    /// direction with colour zero and the specular colour becomes (0, 0, 0, 1), in the record and
    /// in the lighting sets the draws bind. RaiseSun puts back what was there.
    void LowerSun();
    void RaiseSun();
    /// The frame's lighting from the tweakables and typed parameters: road shine, night emissive,
    /// fade colour and range, environment material. Answers whether the shadow passes run (not at
    /// night). `state` may be null (the environment material then stays).
    bool ApplyGlobalLighting(const RendererTweakables& tweakables, const RenderParameterBlock& parameters,
                             RendererState* state);
    /// The same with the renderer's tweakables, parameters and state, writing the render queue's
    /// shadow-passes switch.
    void ApplyGlobalLighting();

    // ---- Projected light ----------------------------------------------------------------------
    ShadowFocusAccumulator& GetShadowFocus() { return m_shadowFocus; }
    /// Aims the projected light at the mean focus frame (colour and depth 0 without one).
    void UpdateProjector(const RenderParameterBlock& parameters, RendererState* state);
    void UpdateProjector();
    /// The start of a frame: the focus emptied and the projector updated.
    void BeginFrame();
    const TextureProjectionBlock& GetTextureProjection() const { return m_textureProjection; }

    // ---- Viewport and target ------------------------------------------------------------------
    void SetViewportSize(float widthFraction, float heightFraction)
    {
        m_viewportWidth = widthFraction;
        m_viewportHeight = heightFraction;
    }
    void SetViewportOrigin(float xFraction, float yFraction)
    {
        m_viewportX = xFraction;
        m_viewportY = yFraction;
    }
    float GetViewportWidth() const { return m_viewportWidth; }
    float GetViewportHeight() const { return m_viewportHeight; }
    float GetViewportX() const { return m_viewportX; }
    float GetViewportY() const { return m_viewportY; }
    void SetTargetSize(float width, float height)
    {
        m_targetWidthPixels = width;
        m_targetHeightPixels = height;
    }
    float GetTargetWidthPixels() const { return m_targetWidthPixels; }
    float GetTargetHeightPixels() const { return m_targetHeightPixels; }
    /// The target size truncated to whole pixels.
    uint32_t GetTargetWidth() const { return uint32_t(m_targetWidthPixels); }
    uint32_t GetTargetHeight() const { return uint32_t(m_targetHeightPixels); }
    void SetFieldOfView(float radians) { m_fieldOfView = radians; }
    float GetFieldOfView() const { return m_fieldOfView; }
    void SetAspect(float aspect) { m_aspect = aspect; }
    float GetAspect() const { return m_aspect; }

    /// Points the view at the render-target pair registered under the key. The screen pair takes
    /// the given size; another pair the size of its colour texture, or the given size when the
    /// key names no registered pair.
    void SetRenderTarget(uint64_t targetKey, uint32_t width, uint32_t height);
    uint64_t GetRenderTargetKey() const { return m_targetKey; }

    /// Sets the view's viewport and fixed-function fog on the device before its queue executes.
    virtual void ApplyViewportAndFog();

    bool GetPostProcessing() const { return m_postProcessing; }
    void SetPostProcessing(bool on) { m_postProcessing = on; }
    void SetLightingLock(uint32_t lock) { m_lightingLock = lock; }
    uint32_t GetLightingLock() const { return m_lightingLock; }

private:
    LightingBlock m_lighting;
    FogBlock m_fog;
    CameraBlock m_camera;
    UVScaleBlock m_uv;
    EnvmapBlock m_envmap;
    ShadowBlock m_shadow;
    LightInstanceBlock m_lightInstance;
    Vector4 m_emissivePairs[kEmissivePairCount];
    TextureProjectionBlock m_textureProjection;
    FadingSpecularBlock m_fadingSpecular;
    void* m_blocks[EPacketComponent_Count] = {};

    float m_viewportWidth = 0.0f;
    float m_viewportHeight = 0.0f;
    float m_viewportX = 0.0f;
    float m_viewportY = 0.0f;
    float m_targetWidthPixels = 0.0f;
    float m_targetHeightPixels = 0.0f;
    float m_fieldOfView = 0.0f;   ///< horizontal, radians
    float m_aspect = 0.0f;        ///< width / height
    ViewLight m_directionalLight;
    ShadowFocusAccumulator m_shadowFocus;
    bool m_postProcessing = false;
    uint32_t m_lightingLock = 0;   ///< the view's copy
    uint64_t m_targetKey = 0;
    ParameterSet* m_litSet = nullptr;
    ParameterSet* m_fullBrightSet = nullptr;
    /// What LowerSun took away: the light, the specular colour and the lighting sets' values.
    struct LoweredSun
    {
        ViewLight m_light;
        Vector4 m_specular;
        Vector4 m_setValues[2][3];
        bool m_setHas[2][3] = {};
        bool m_lowered = false;
    };
    LoweredSun m_loweredSun;
};
