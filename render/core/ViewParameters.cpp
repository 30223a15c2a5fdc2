/*
 * Fills the packet blocks of one view and turns its stored fractions, angles and light into
 * matrices, fog vectors and device state. The defaults also point a table at the member blocks, so
 * whatever a setter writes is seen at once through ComponentBlock. In a frame, BeginFrame comes
 * first and empties the focus sum and the lighting sets; focus matrices are then summed and
 * UpdateProjector aims the projected light from them. LowerSun and RaiseSun work as a pair around
 * draws that must not see the sun. ApplyViewportAndFog reads the viewport, target size and fog
 * colour stored by then.
 */
#include "render/core/ViewParameters.h"

#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsTypes.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"
#include "render/device/HandlePools.h"
#include "render/core/RenderParameters.h"
#include "render/device/RenderSettings.h"
#include "render/device/RenderStateCache.h"
#include "render/core/RenderTargetPair.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/SharedTextureTable.h"
#include "render/device/Texture.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kDefaultTargetWidth = 1280.0f;    ///< pixels
constexpr float kDefaultTargetHeight = 720.0f;    ///< pixels
// About 75 degrees.
constexpr float kDefaultFieldOfView = 1.308f;     ///< radians
constexpr float kDefaultAspect = 1.777f;

constexpr Vector4 kDefaultLightColour{1.5f, 1.5f, 0.0f, 1.0f};
constexpr Vector4 kDefaultAmbientDirection{0.433f, 0.866f, 0.25f, 0.0f};
constexpr Vector4 kDefaultDirectionalDirection{-1.0f, -1.0f, 0.0f, 0.0f};
constexpr float kDefaultFadeStart = 10.0f;
constexpr float kDefaultFadeEnd = 50.0f;
constexpr float kDefaultAmbientDirectionIntensity = 0.35f;
constexpr float kDefaultFogStart = 175.0f;
constexpr float kDefaultFogEnd = 200.0f;
// Above 100, so FogParamsFromRange limits it to a full 100 percent.
constexpr float kDefaultFogClamp = 1200.0f;   ///< percent
constexpr Vector4 kDefaultFogColour{0.6f, 0.6f, 0.6f, 0.6f};
constexpr float kUvScale = 1.0f / 512.0f;
constexpr Vector4 kDefaultShadowDirection{0.0f, -1.0f, 0.0f, 0.0f};
constexpr Vector4 kDefaultEmissivePairs[ViewParameters::kEmissivePairCount] = {
    {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
constexpr Vector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};

/// A fraction of the viewport smaller than this draws nothing.
constexpr float kMinViewportFraction = 1.1920929e-7f;
constexpr uint32_t kOpaqueAlpha = 0xFF000000u;
constexpr float kColourByteScale = 255.0f;

/// The projected light: how far ahead its target lies, its cones, near and far planes, bias,
/// the lift of its direction and its depth.
constexpr float kProjectorTargetDistance = 101.0f;
constexpr float kProjectorNarrowFieldOfView = std::numbers::pi_v<float> / 2.0f;        ///< 90 degrees
constexpr float kProjectorWideFieldOfView = std::numbers::pi_v<float> * 2.0f / 3.0f;   ///< 120 degrees
constexpr float kProjectorNear = 100.0f;
constexpr float kProjectorFar = 1000.0f;
constexpr float kTextureBias = 0.5f;
constexpr float kProjectorDirectionLift = 0.45f;
constexpr float kProjectorDepth = 20.0f;

/// One colour channel as a byte of a colour word: × 255, truncated, low byte kept.
uint32_t ColourByte(float channel)
{
    // The clamp keeps the value inside the int32_t range, where the conversion is defined.
    // Channels above 1 wrap instead of saturating: 1.5 gives 382, which is 0x17E, and the byte
    // kept is 0x7E = 126.
    const float scaled = std::clamp(channel * kColourByteScale, -2.0e9f, 2.0e9f);
    return uint32_t(int32_t(scaled)) & 0xFFu;
}

/// A fraction of a target size as whole pixels, never negative.
uint32_t Pixels(float fraction, float size)
{
    // 4.0e9 lies below 2^32, so the conversion to uint32_t cannot overflow. The fraction is cut
    // off: a third of 1280 gives 426.
    const float pixels = std::clamp(fraction * size, 0.0f, 4.0e9f);
    return uint32_t(pixels);
}

// Unit-length copy of the vector's xyz. A nearly zero vector comes back unchanged, which avoids
// dividing by a length close to zero.
Vector4 Normalised3(const Vector4& v)
{
    Vector4 n = v;
    if (!n.IsNearlyZero3())
        n.SetNormalised3();
    return n;
}
} // namespace

void ShadowFocusAccumulator::Reset()
{
    m_count = 0;
    m_sum = Matrix44::Identity();
}

void ShadowFocusAccumulator::Add(const Matrix44& focus)
{
    for (int row = 0; row < 4; ++row)
        m_sum.m_rows[row].AddInPlace(focus.m_rows[row]);
    ++m_count;
}

// Summed axes are in general neither unit length nor perpendicular, so the frame is rebuilt from
// them. The order matters: y needs the finished x, and z needs both.
Matrix44 ShadowFocusAccumulator::Average() const
{
    if (m_count == 0)
        return Matrix44::Identity();
    Matrix44 mean;
    mean.m_rows[0] = Normalised3(m_sum.m_rows[0]);
    mean.m_rows[1] = Normalised3(m_sum.m_rows[2].Cross(mean.m_rows[0]));
    // No normalising here: the cross product of two perpendicular unit vectors already has length
    // 1.
    mean.m_rows[2] = mean.m_rows[0].Cross(mean.m_rows[1]);
    mean.m_rows[3] = m_sum.m_rows[3].Divide3(float(m_count));
    mean.m_rows[3].w = 1.0f;
    return mean;
}

// Leaves the target key, the lighting lock, the lighting sets and the lowered-sun record
// untouched; calling it again does not clear those.
void ViewParameters::Initialise()
{
    m_viewportWidth = 0.0f;
    m_viewportHeight = 0.0f;
    m_viewportX = 0.0f;
    m_viewportY = 0.0f;
    m_targetWidthPixels = kDefaultTargetWidth;
    m_targetHeightPixels = kDefaultTargetHeight;
    m_fieldOfView = kDefaultFieldOfView;
    m_aspect = kDefaultAspect;
    m_shadowFocus.Reset();
    m_postProcessing = false;
    SetDefaultEnvironment();
}

void ViewParameters::SetDefaultEnvironment()
{
    m_lighting.m_ambientColour = kDefaultLightColour;
    m_lighting.m_ambientDirection = Normalised3(kDefaultAmbientDirection);
    // Kept at its length of about 1.414, while the kept light below is normalised. The first
    // SetDirectionalLight writes one unit direction to both.
    m_lighting.m_directionalDirection = kDefaultDirectionalDirection;
    m_lighting.m_directionalColour = kDefaultLightColour;
    m_lighting.m_specularColourAndPower = kZero;
    SetFogRange(kDefaultFadeStart, kDefaultFadeEnd);
    m_lighting.m_directionalFadeColour = kDefaultLightColour;
    m_lighting.m_ambientDirectionIntensity = kDefaultAmbientDirectionIntensity;
    std::fill(std::begin(m_lighting.m_unused), std::end(m_lighting.m_unused), 0u);
    // Until an owner gives a light, the kept light is the Lighting block's.
    m_directionalLight.m_direction = Normalised3(kDefaultDirectionalDirection);
    m_directionalLight.m_colour = kDefaultLightColour;

    m_fog.m_fogStart = kDefaultFogStart;
    m_fog.m_fogNear = 0.0f;
    m_fog.m_fogEnd = kDefaultFogEnd;
    m_fog.m_fogClamp = kDefaultFogClamp;
    m_fog.m_colour = kDefaultFogColour;

    // The default field of view and aspect are not applied here: all four matrices stay identity
    // until SetCamera derives them.
    m_camera.m_worldToCamera = Matrix44::Identity();
    m_camera.m_cameraToScreen = Matrix44::Identity();
    m_camera.m_worldToScreen = Matrix44::Identity();
    m_camera.m_cameraToWorld = Matrix44::Identity();

    m_uv.m_scaleAndTranslate = {kUvScale, kUvScale, 0.0f, 0.0f};
    m_envmap.m_worldToEnvMap = Matrix44::Identity();
    m_envmap.m_material = nullptr;
    m_envmap.m_bindingMaterial = nullptr;
    m_shadow.m_direction = kDefaultShadowDirection;
    std::fill(std::begin(m_shadow.m_unread), std::end(m_shadow.m_unread), 0u);
    m_lightInstance.m_direction = kZero;
    m_lightInstance.m_colour = kZero;
    m_lightInstance.m_ambientColour = kZero;
    std::copy(std::begin(kDefaultEmissivePairs), std::end(kDefaultEmissivePairs), m_emissivePairs);
    m_textureProjection.m_textureToWorld = Matrix44::Identity();
    m_textureProjection.m_lightDirection = kZero;
    m_textureProjection.m_lightColour = kZero;
    m_textureProjection.m_projectorMaterial = nullptr;
    m_textureProjection.m_projectorDepth = 0.0f;
    std::fill(std::begin(m_fadingSpecular.m_bytes), std::end(m_fadingSpecular.m_bytes), uint8_t{0});

    // Cleared first so that components without a block answer null. The entries point into this
    // very object; a copied table would still point at its source, which the deleted copy
    // operations rule out.
    std::fill(std::begin(m_blocks), std::end(m_blocks), nullptr);
    m_blocks[EPacketComponent_Lighting] = &m_lighting;
    m_blocks[EPacketComponent_Fog] = &m_fog;
    m_blocks[EPacketComponent_Envmap] = &m_envmap;
    m_blocks[EPacketComponent_Camera] = &m_camera;
    m_blocks[EPacketComponent_UVScaleTransform] = &m_uv;
    m_blocks[EPacketComponent_Shadow] = &m_shadow;
    m_blocks[EPacketComponent_AM2] = &m_lightInstance;
    m_blocks[EPacketComponent_TextureProjection] = &m_textureProjection;
    m_blocks[EPacketComponent_FadingSpecular] = &m_fadingSpecular;
}

void* ViewParameters::ComponentBlock(uint32_t mask)
{
    // The first set bit decides even if its entry is null: mask 6 answers for bit 1 and does not
    // go on to bit 2. Bits from EPacketComponent_Count upwards are ignored.
    for (uint32_t bit = 0; bit < EPacketComponent_Count; ++bit)
        if ((mask & (1u << bit)) != 0)
            return m_blocks[bit];
    return nullptr;
}

Vector4* ViewParameters::EmissivePair(int index)
{
    // Index 1 is element 0 and index 4 is element 3. The pointer leads into the record, so writes
    // through it change the view.
    if (index < 1 || index > kEmissivePairCount)
        return nullptr;
    return &m_emissivePairs[index - 1];
}

// The field of view and aspect are read here only; after SetFieldOfView or SetAspect the matrices
// stay old until the next call. The frame must be rigid, since its inverse is taken by transposing
// the axes.
void ViewParameters::SetCamera(const Matrix44& cameraToWorld)
{
    m_camera.m_cameraToWorld = cameraToWorld;
    m_camera.m_worldToCamera = ViewProjection::RigidInverse(cameraToWorld);
    m_camera.m_cameraToScreen = ViewProjection::ViewProjectionMatrix(m_fieldOfView, m_aspect, NearPlane());
    // Row vectors are multiplied from the left, so the transform applied first stands first. Both
    // factors must already be updated above.
    m_camera.m_worldToScreen = Matrix44::Multiply(m_camera.m_worldToCamera, m_camera.m_cameraToScreen);
}

float ViewParameters::NearPlane() const
{
    return ViewProjection::NearPlane(m_fieldOfView);
}

Vector4 ViewParameters::CameraDirection() const
{
    return Normalised3(m_camera.m_cameraToWorld.m_rows[2]);
}

void ViewParameters::GetFogParams(const RendererTweakables& tweakables, Vector4& params, Vector4& colour) const
{
    float start = m_fog.m_fogStart;
    float end = m_fog.m_fogEnd;
    float clamp = m_fog.m_fogClamp;
    // A tweakable of 0 means no override, so 0 itself cannot be forced this way. The values are
    // integers, which limits overrides to whole units.
    if (const int32_t value = tweakables.GetValue(ERendererTweakable_FogStart); value != 0)
        start = float(value);
    if (const int32_t value = tweakables.GetValue(ERendererTweakable_FogEnd); value != 0)
        end = float(value);
    if (const int32_t value = tweakables.GetValue(ERendererTweakable_FogClamp); value != 0)
        clamp = float(value);
    // With the defaults 175, 200 and 1200 and no override, k = 1 / 25 and the vector is (-0.04, 8,
    // 0, 0.78).
    params = FogParamsFromRange(start, end, clamp);
    colour = m_fog.m_colour;
}

void ViewParameters::GetFogParams(Vector4& params, Vector4& colour) const
{
    GetFogParams(RendererTweakableTable::Instance(), params, colour);
}

// Despite its name this changes the Lighting block and leaves the Fog block alone. The default
// range 10 to 50 gives k = 1 / 40, so the vector begins with -0.025 and 1.25.
void ViewParameters::SetFogRange(float start, float end)
{
    m_lighting.m_directionalFadeParams = FogParamsFromRange(start, end, 1.0f);
}

// Writes the kept light and the Lighting block together so that they agree; the lighting sets are
// not touched. A light given between LowerSun and RaiseSun is lost, because RaiseSun puts the
// saved one back.
void ViewParameters::SetDirectionalLight(const ViewLight& light)
{
    m_directionalLight.m_direction = Normalised3(light.m_direction);
    m_directionalLight.m_colour = light.m_colour;
    m_directionalLight.m_colour.w = 1.0f;
    m_lighting.m_directionalDirection = m_directionalLight.m_direction;
    m_lighting.m_directionalColour = m_directionalLight.m_colour;
}

// The sets are borrowed, not owned, and must outlive their use here. They must not change between
// LowerSun and RaiseSun: RaiseSun writes through the current pointers, guided by flags recorded
// for the earlier sets.
void ViewParameters::SetLightingSets(ParameterSet* lit, ParameterSet* fullBright)
{
    m_litSet = lit;
    m_fullBrightSet = fullBright;
}

namespace
{
/// The lighting sets' entries the sun and the specular colour reach.
const uint32_t kSunEntries[3] = {NameId("s_LightDirectionalColour"), NameId("g_SpecColourAndPower"),
                                 NameId("g_envSpecColourAndLerpFactor")};
} // namespace

void ViewParameters::LowerSun()
{
    // A second call would save the darkened values over the real ones, and RaiseSun could then
    // only bring back darkness.
    if (m_loweredSun.m_lowered)
        return;
    LoweredSun& saved = m_loweredSun;
    // Everything is saved before the first write below, since those writes overwrite the same
    // places.
    saved.m_light = m_directionalLight;
    saved.m_specular = m_lighting.m_specularColourAndPower;
    ParameterSet* const sets[2] = {m_litSet, m_fullBrightSet};
    for (int s = 0; s < 2; ++s)
        for (int e = 0; e < 3; ++e)
        {
            const ParameterValue* const value = sets[s] != nullptr ? sets[s]->Find(kSunEntries[e]) : nullptr;
            // Only entries that exist as vectors are marked, and only marked ones are written
            // later, so lowering the sun never adds an entry or changes its type. A null set marks
            // nothing, which also keeps the later loops from using its pointer.
            saved.m_setHas[s][e] = value != nullptr && value->m_type == EParameterValueType_Vector;
            if (saved.m_setHas[s][e])
                saved.m_setValues[s][e] = {value->m_data.m_floats[0], value->m_data.m_floats[1],
                                           value->m_data.m_floats[2], value->m_data.m_floats[3]};
        }
    saved.m_lowered = true;

    const Vector4 darkness{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector4 noSpecular{0.0f, 0.0f, 0.0f, 1.0f};
    // SetDirectionalLight forces w to 1, so the record holds (0, 0, 0, 1) while the sets below
    // receive a w of 0.
    SetDirectionalLight(ViewLight{saved.m_light.m_direction, darkness});
    m_lighting.m_specularColourAndPower = noSpecular;
    for (int s = 0; s < 2; ++s)
    {
        // Entry 0 is the sun's colour and goes fully to zero; entries 1 and 2 are the specular
        // ones and keep a w of 1.
        if (saved.m_setHas[s][0])
            sets[s]->AddVector(kSunEntries[0], darkness);
        for (int e = 1; e < 3; ++e)
            if (saved.m_setHas[s][e])
                sets[s]->AddVector(kSunEntries[e], noSpecular);
    }
}

void ViewParameters::RaiseSun()
{
    // Without a matching LowerSun the saved values are stale or still at their defaults, so
    // nothing is written.
    if (!m_loweredSun.m_lowered)
        return;
    LoweredSun& saved = m_loweredSun;
    SetDirectionalLight(saved.m_light);
    m_lighting.m_specularColourAndPower = saved.m_specular;
    m_lighting.m_specularColourAndPower.w = 1.0f;
    ParameterSet* const sets[2] = {m_litSet, m_fullBrightSet};
    // The flags from LowerSun pick the entries, so a set that was null then is skipped here.
    for (int s = 0; s < 2; ++s)
        for (int e = 0; e < 3; ++e)
            if (saved.m_setHas[s][e])
                sets[s]->AddVector(kSunEntries[e], saved.m_setValues[s][e]);
    saved.m_lowered = false;
}

void ViewParameters::UpdateProjector(const RenderParameterBlock& parameters, RendererState* state)
{
    const uint32_t count = m_shadowFocus.m_count;
    // One focus, or none, takes the narrow 90-degree cone and its material; two or more take the
    // 120-degree cone and the other material.
    const uint32_t index = count >= 2 ? 1u : 0u;
    const Matrix44 focus = m_shadowFocus.Average();

    const Vector4 direction = Normalised3(focus.m_rows[2]);
    Vector4 eye = focus.m_rows[3];
    eye.w = 1.0f;
    // MakeLookAt takes a point to look at, not a direction, so one is placed ahead of the eye.
    const Vector4 target = eye.Add3(direction.Scale3(kProjectorTargetDistance));
    Matrix44 frame;
    frame.MakeLookAt(eye, target, focus.m_rows[1]);
    // The look-at frame leads from light space to world space; its inverse brings world positions
    // in front of the light.
    const Matrix44 view = ViewProjection::RigidInverse(frame);
    const Matrix44 projection = ViewProjection::PerspectiveMatrix(
        index == 1 ? kProjectorWideFieldOfView : kProjectorNarrowFieldOfView, 1.0f, kProjectorNear, kProjectorFar);
    // Moves clip coordinates from the range -1 to 1 into the texture range 0 to 1: after the
    // divide by w, -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
    Matrix44 bias = Matrix44::Identity();
    bias.m_rows[0].x = kTextureBias;
    bias.m_rows[1].y = kTextureBias;
    bias.m_rows[2].z = kTextureBias;
    bias.m_rows[3] = {kTextureBias, kTextureBias, kTextureBias, 1.0f};

    // Applied left to right: world to light, light to clip, clip to texture. Despite the member's
    // name, the result takes world positions to texture coordinates.
    m_textureProjection.m_textureToWorld = Matrix44::Multiply(Matrix44::Multiply(view, projection), bias);
    // The lift tilts only the stored light direction; the matrix above uses the direction without
    // it. With w at 0, (1, 0, 0) becomes (1, 0.45, 0) and, normalised, about (0.91, 0.41, 0).
    Vector4 lifted{direction.x, direction.y + kProjectorDirectionLift, direction.z, direction.w};
    m_textureProjection.m_lightDirection = lifted.IsZero() ? lifted : lifted.SetNormalised4();
    // Cleared first, so a null state or a missing material list leaves no material from an earlier
    // update.
    m_textureProjection.m_projectorMaterial = nullptr;
    if (state != nullptr)
        if (const RenderMaterialList* list =
                state->GetMaterialList(index == 1 ? kProjectorHandleWide : kProjectorHandleNarrow, false))
            m_textureProjection.m_projectorMaterial = list->GetEntry(0);
    // With no focus the matrix above is still built, from the identity frame, so only the zero
    // colour and depth set this case apart.
    if (count == 0)
    {
        m_textureProjection.m_lightColour = kZero;
        m_textureProjection.m_projectorDepth = 0.0f;
    }
    else
    {
        m_textureProjection.m_lightColour = parameters.GetVector(ERenderParameter_ProjectedHeadlightColour);
        m_textureProjection.m_projectorDepth = kProjectorDepth;
    }
}

void ViewParameters::UpdateProjector()
{
    UpdateProjector(GetRenderParameterBlock(), &GetRendererState());
}

void ViewParameters::BeginFrame()
{
    // Only the flag is dropped. A RaiseSun arriving after this does nothing, where it would
    // otherwise write through the set pointers cleared next.
    m_loweredSun.m_lowered = false;
    // Last frame's sets lie in frame memory that is about to be reused.
    SetLightingSets(nullptr, nullptr);
    // Emptied before the update, so the projector starts the frame with colour and depth 0.
    // Focuses added later take effect only at the next UpdateProjector.
    m_shadowFocus.Reset();
    UpdateProjector();
}

void ViewParameters::SetRenderTarget(uint64_t targetKey, uint32_t width, uint32_t height)
{
    // The key is kept even if the lookup below finds nothing.
    m_targetKey = targetKey;
    float targetWidth = float(width);
    float targetHeight = float(height);
    // The registry is searched by the two halves of the key. The screen pair is recognised by both
    // halves holding the same word, and skips the search.
    const uint32_t keyLow = uint32_t(targetKey);
    const uint32_t keyHigh = uint32_t(targetKey >> 32);
    const bool screen =
        keyLow == SharedTextureTable::kScreenPairKeyWord && keyHigh == SharedTextureTable::kScreenPairKeyWord;
    if (!screen)
    {
        // A key that names no registered pair keeps the size its caller gave.
        RegistryEntry* entry = ResourceRegistry::Get().Find(keyLow, keyHigh, EResourceCategory_RenderTargetPair);
        if (entry != nullptr)
        {
            // The cast relies on the lookup having asked for the render-target-pair category. If
            // the pair's colour handle yields no texture, the caller's size stays.
            const RenderTargetPair* pair = static_cast<const RenderTargetPair*>(entry);
            if (const GpuTexture* colour = GpuHandlePools::Instance().GetTexture(pair->m_colour))
            {
                targetWidth = float(colour->GetWidth());
                targetHeight = float(colour->GetHeight());
            }
        }
    }
    m_targetWidthPixels = targetWidth;
    m_targetHeightPixels = targetHeight;
}

void ViewParameters::ApplyViewportAndFog()
{
    // Returns before any device state is touched, fog included. Both fractions start at 0, so a
    // view sets nothing until SetViewportSize has been called.
    if (m_viewportWidth < kMinViewportFraction || m_viewportHeight < kMinViewportFraction)
        return;
    RenderStateCache& cache = RenderStateCache::Instance();
    Viewport viewport;
    // Position and size are truncated separately, each against the target size stored by
    // SetRenderTarget or SetTargetSize.
    viewport.m_x = Pixels(m_viewportX, m_targetWidthPixels);
    viewport.m_y = Pixels(m_viewportY, m_targetHeightPixels);
    viewport.m_width = Pixels(m_viewportWidth, m_targetWidthPixels);
    viewport.m_height = Pixels(m_viewportHeight, m_targetHeightPixels);
    viewport.m_minZ = 0.0f;
    viewport.m_maxZ = 1.0f;
    cache.SetViewport(viewport);

    cache.SetDefaultRenderState(ERenderState_FogEnable, 1);
    cache.SetDefaultRenderState(ERenderState_FogTableMode, EFogMode_None);
    // Packed as alpha, red, green, blue from the top byte down. The default grey of 0.6 gives 153
    // = 0x99 per channel, so the word is 0xFF999999.
    const uint32_t fogColour = kOpaqueAlpha | (ColourByte(m_fog.m_colour.x) << 16) | (ColourByte(m_fog.m_colour.y) << 8)
                             | ColourByte(m_fog.m_colour.z);
    cache.SetDefaultRenderState(ERenderState_FogColour, fogColour);
    // Must follow the fog calls above, which change the defaults this reset goes back to.
    cache.ResetToDefaults();

    // Without a registered static effect the force-off switch keeps its earlier setting; with one,
    // it is on for every shader level except 1.
    const EffectKey staticKey = StaticEffectKey(0);
    if (ResourceRegistry::Get().Find(staticKey.m_mask, staticKey.m_type, EResourceCategory_Any) != nullptr)
        cache.SetForceFogOff(RenderSettings::GetEffectShaderLevel() != 1);
}
