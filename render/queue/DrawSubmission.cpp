#include "render/queue/DrawSubmission.h"

#include "render/queue/DrawSubmitModel.h"
#include "render/effects/EffectDefinitions.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/queue/RenderQueue.h"
#include "render/queue/RenderQueueKey.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewLighting.h"
#include "render/core/ViewParameters.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
namespace Names
{
constexpr uint32_t kWorldToScreen = NameId("s_WorldToScreen");
constexpr uint32_t kWorldToCam = NameId("g_WorldToCam");
constexpr uint32_t kCamPos = NameId("s_CamPos");
constexpr uint32_t kCamDir = NameId("s_CamDir");
constexpr uint32_t kDirectionalColour = NameId("s_LightDirectionalColour");
constexpr uint32_t kDirectionalDirection = NameId("s_LightDirectionalDirection");
constexpr uint32_t kAmbientColour = NameId("s_LightAmbientColour");
constexpr uint32_t kAmbientDirection = NameId("s_LightAmbientDirection");
constexpr uint32_t kSpecColourAndPower = NameId("g_SpecColourAndPower");
constexpr uint32_t kEnvSpecColourAndLerp = NameId("g_envSpecColourAndLerpFactor");
constexpr uint32_t kAmbientDirectionIntensity = NameId("s_LightAmbientDirectionIntensity");
constexpr uint32_t kFogParams = NameId("s_FogParams");
constexpr uint32_t kFogColour = NameId("s_FogColour");
constexpr uint32_t kWorldToEnvMap = NameId("s_WorldToEnvMap");
constexpr uint32_t kUvScaleAndTranslate = NameId("g_UVScaleAndTranslate");
constexpr uint32_t kProjectedLightColour = NameId("g_ProjectedLightColour");
constexpr uint32_t kProjectedLightDir = NameId("g_ProjectedLightDir");
constexpr uint32_t kTexToWorld = NameId("s_TexToWorld");
constexpr uint32_t kObjectToWorld = NameId("g_ObjectToWorld");
constexpr uint32_t kObjectToScreen = NameId("g_ObjectToScreen");
constexpr uint32_t kCameraToScreen = NameId("g_CameraToScreen");
constexpr uint32_t kVertexScaleFactor = NameId("g_VertexScaleFactor");
constexpr uint32_t kEmissiveAmount = NameId("g_fEmissiveAmount");
constexpr uint32_t kReflectiveAmount = NameId("g_fReflectiveAmount");
constexpr uint32_t kLightInstanceColour = NameId("g_LightInstanceColour");
constexpr uint32_t kLightInstanceDirection = NameId("g_LightInstanceDirection");
constexpr uint32_t kLightInstanceAmbient = NameId("s_LightInstanceAmbientColour");
constexpr uint32_t kAlpha = NameId("g_fAlpha");
constexpr uint32_t kColourWeights = NameId("g_colourWeightsVec");
constexpr uint32_t kDamageFactor = NameId("g_DamageFactor");
constexpr uint32_t kWorldMatrixArray = NameId("g_mWorldMatrixArray");
constexpr uint32_t kExtrusion = NameId("g_fExtrusion");
constexpr uint32_t kTimeAndConstants = NameId("g_TimeAndConstants");
constexpr uint32_t kDiffuseSampler = NameId("g_samDiffuse");
} // namespace Names

const Vector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};
const Vector4 kOne{1.0f, 1.0f, 1.0f, 1.0f};
const Vector4 kDefaultUv{1.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kDownwards{0.0f, -1.0f, 0.0f, 0.0f};
const Vector4 kBlackOpaque{0.0f, 0.0f, 0.0f, 1.0f};

/// Percentages of the "Full bright brightness" setting.
constexpr float kPercent = 0.01f;
/// Fog of dynamic geometry: start and end in world units, no clamp.
constexpr float kDynamicFogStart = 10.0f;
constexpr float kDynamicFogEnd = 100.0f;
/// Sprite colours run from 0 to this.
constexpr float kFullColourByte = 255.0f;
/// Corners a polygon needs for one triangle.
constexpr uint32_t kPolygonMinPoints = 3;
/// Characters sort this much deeper than their distance.
constexpr float kSkinnedDepthBias = 20.0f;
/// Scroll words: both bits set scroll the texture; bits 16-19 give the speed in fifteenths.
constexpr uint32_t kScrollBits = (1u << 22) | (1u << 23);
constexpr uint32_t kScrollSpeedShift = 16;
constexpr uint32_t kScrollSpeedMask = 0xF;
constexpr float kScrollSpeedSteps = 15.0f;
constexpr float kScrollRate = 0.48f;
/// Tree brightness varies with the fractional part of x times this.
constexpr float kTreeVariationScale = 3.1415927f;
/// States of a material made for no texture: bin, second word and flag word.
constexpr uint32_t kUntexturedBin = 57;
constexpr uint32_t kUntexturedFlags = 0x4011;
/// Flag OR-ed into a texture material's third word unless it draws in kOpaqueTextureBin.
constexpr uint32_t kTextureMaterialFlag = 0x4000;
constexpr uint32_t kOpaqueTextureBin = 33;
/// Alignment of the frame-arena memory of a made material, bytes.
constexpr uint32_t kMadeMaterialAlignment = 16;
/// Where byte 26 of a material record (the material word of its flag word) lies in its shading bytes.
constexpr uint32_t kMaterialWordByte = 26 - 8;

/// The previous instance transform and the per-object set made for it: one pair for every view.
const TransformBlock* g_lastInstanceTransform = nullptr;
ParameterSet* g_lastInstanceSet = nullptr;

float Fraction(float value)
{
    return value - std::floor(value);
}

Vector4 Normalised3(const Vector4& v)
{
    const float length = v.Length3();
    return length > 0.0f ? v.Scale3(1.0f / length) : kZero;
}

Vector4 Multiply4(const Vector4& a, const Vector4& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

/// The same instanced object as last time: damage, frame, colour and the byte after the damage.
bool SameInstance(const DrawRequest& a, const DrawRequest& b)
{
    return std::fabs(a.m_damage[0] - b.m_damage[0]) < DrawSubmission::kReuseTolerance &&
           std::fabs(a.m_damage[1] - b.m_damage[1]) < DrawSubmission::kReuseTolerance && a.m_frame == b.m_frame &&
           a.m_tint.Subtract(b.m_tint).IsShorterThan(DrawSubmission::kReuseTolerance) && a.m_extra[0] == b.m_extra[0];
}

/// The light of models that show at full ambient brightness only.
DrawLightInstance FullAmbientLight()
{
    DrawLightInstance light;
    light.m_ambientColour = kOne;
    light.m_direction = kDownwards;
    light.m_colour = kBlackOpaque;
    light.m_mode = DrawLightInstance::kModeAlone;
    return light;
}

void BoxExtent(const RenderSubmodel& box, Vector4& minimum, Vector4& maximum)
{
    minimum = {box.m_boxCorners[0][0], box.m_boxCorners[0][1], box.m_boxCorners[0][2], 0.0f};
    maximum = minimum;
    for (const float(&corner)[4] : box.m_boxCorners)
    {
        const Vector4 point{corner[0], corner[1], corner[2], 0.0f};
        minimum = {std::min(minimum.x, point.x), std::min(minimum.y, point.y), std::min(minimum.z, point.z), 0.0f};
        maximum = {std::max(maximum.x, point.x), std::max(maximum.y, point.y), std::max(maximum.z, point.z), 0.0f};
    }
}

/// The process's geometry: dynamic buffers are the buffer containers of the renderer state.
class StateGeometrySource final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t, GeometryRecord&, uint32_t&, bool&) override { return false; }
    bool GetDynamicGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey) override
    {
        auto* const buffer = dynamic_cast<BufferContainer*>(GetRendererState().GetContainer(handle));
        if (buffer == nullptr || !buffer->GetDrawRange(RenderHandle::Low(handle), out))
            return false;
        materialKey = buffer->GetHandleKey();
        return true;
    }
    bool TakeScreenVertices(uint32_t handle, const ScreenVertex* vertices, uint32_t count,
                            GeometryRecord& out) override
    {
        auto* const buffer = dynamic_cast<BufferContainer*>(GetRendererState().GetContainer(handle));
        if (buffer == nullptr)
            return false;
        const uint32_t start = buffer->GetWritePosition(0);
        BufferWriteRecord record;
        record.m_count = count;
        record.m_source = vertices;
        record.m_handle = handle;
        return buffer->Write(record) != 0 && buffer->GetDrawRangeFrom(start, out);
    }
};

/// 8-bit ARGB of a colour whose components run from 0 to `full` (clamped).
uint32_t PackColour(const Vector4& colour, float full = 1.0f)
{
    auto byte = [full](float c) { return uint32_t(std::clamp(c / full, 0.0f, 1.0f) * 255.0f); };
    return byte(colour.w) << 24 | byte(colour.x) << 16 | byte(colour.y) << 8 | byte(colour.z);
}
} // namespace

DrawSubmissionServices DrawSubmissionServices::Process()
{
    static StateGeometrySource s_geometry;
    DrawSubmissionServices services;
    services.m_queue = &RenderQueue::Instance();
    services.m_registry = &ResourceRegistry::Get();
    services.m_tweakables = &RendererTweakableTable::Instance();
    services.m_parameters = &GetRenderParameterBlock();
    services.m_state = &GetRendererState();
    services.m_geometry = &s_geometry;
    return services;
}

DrawSubmission::DrawSubmission(DrawSubmitter& submitter, ViewParameters& view, const DrawSubmissionServices& services)
    : m_submitter(submitter), m_view(view), m_services(services)
{
}

// ---- Frame ----------------------------------------------------------------------------------------

void DrawSubmission::BeginFrame()
{
    // A remembered instance set belongs to an earlier view or frame: its object-to-screen matrix is
    // that view's, and its frame memory may already be reused.
    g_lastInstanceTransform = nullptr;
    g_lastInstanceSet = nullptr;
    for (ParameterSet*& set : m_shared)
    {
        set = ParameterSet::Create();
        if (set != nullptr)
            set->Reset();
    }
    m_packetsCreated = 0;
    m_effectSwitches = 0;
}

void DrawSubmission::EndFrame()
{
    const CameraBlock& camera = m_view.GetCamera();
    if (ParameterSet* set = m_shared[ESharedSet_Camera])
    {
        set->AddMatrices(Names::kWorldToScreen, &camera.m_worldToScreen, 1);
        set->AddMatrices(Names::kWorldToCam, &camera.m_worldToCamera, 1);
        set->AddVector(Names::kCamPos, camera.m_cameraToWorld.m_rows[3]);
        set->AddVector(Names::kCamDir, m_view.CameraDirection());
    }
    if (m_shared[ESharedSet_Lit] != nullptr)
        AddLighting(*m_shared[ESharedSet_Lit], false);
    if (m_shared[ESharedSet_FullBright] != nullptr)
        AddLighting(*m_shared[ESharedSet_FullBright], true);
    if (ParameterSet* set = m_shared[ESharedSet_IdentityEnvironment])
    {
        const Matrix44 identity = Matrix44::Identity();
        set->AddMatrices(Names::kWorldToEnvMap, &identity, 1);
    }
    if (ParameterSet* set = m_shared[ESharedSet_SunEnvironment])
    {
        const Matrix44 environment = EnvMapMatrix();
        set->AddMatrices(Names::kWorldToEnvMap, &environment, 1);
    }
    if (ParameterSet* set = m_shared[ESharedSet_DefaultUv])
        set->AddVector(Names::kUvScaleAndTranslate, kDefaultUv);
    if (ParameterSet* set = m_shared[ESharedSet_Projector]; set != nullptr && IsNightTime())
    {
        const TextureProjectionBlock& projector = m_view.GetTextureProjection();
        set->AddVector(Names::kProjectedLightColour, projector.m_lightColour);
        set->AddVector(Names::kProjectedLightDir, projector.m_lightDirection);
        set->AddMatrices(Names::kTexToWorld, &projector.m_textureToWorld, 1);
    }
}

void DrawSubmission::AddLighting(ParameterSet& set, bool fullBright) const
{
    const LightingBlock& lighting = m_view.GetLighting();
    const float bias = AmbientBias();
    if (fullBright)
    {
        const float level = FullBrightLevel();
        set.AddVector(Names::kDirectionalColour, kZero);
        set.AddVector(Names::kDirectionalDirection, kZero);
        set.AddVector(Names::kAmbientColour, {level, level, level, level});
    }
    else
    {
        set.AddVector(Names::kDirectionalColour, lighting.m_directionalColour.Scale(1.0f + bias));
        set.AddVector(Names::kDirectionalDirection, lighting.m_directionalDirection);
        set.AddVector(Names::kAmbientColour, lighting.m_ambientColour.Scale(1.0f - bias));
    }
    set.AddVector(Names::kAmbientDirection, lighting.m_ambientDirection);
    set.AddVector(Names::kSpecColourAndPower, lighting.m_specularColourAndPower);
    const Vector4& specular = lighting.m_specularColourAndPower;
    set.AddVector(Names::kEnvSpecColourAndLerp, {specular.x, specular.y, specular.z, 1.0f});
    const int32_t intensityMaximum = m_services.m_tweakables->GetMaximum(ERendererTweakable_AmbientIntensity);
    const float intensity = fullBright || intensityMaximum == 0
                                ? 0.0f
                                : float(Tweakable(ERendererTweakable_AmbientIntensity)) / float(intensityMaximum);
    set.AddFloat(Names::kAmbientDirectionIntensity, intensity);
    Vector4 fogParams;
    Vector4 fogColour;
    m_view.GetFogParams(*m_services.m_tweakables, fogParams, fogColour);
    set.AddVector(Names::kFogParams, fogParams);
    set.AddVector(Names::kFogColour, fogColour);
}

// ---- Packets ----------------------------------------------------------------------------------------

RenderPacket* DrawSubmission::NewPacket(uint32_t pass)
{
    RenderPacket* const packet = AllocParameterPacket();
    if (packet == nullptr)
        return nullptr;
    packet->m_kind = ERenderPacketKind_Model;
    packet->m_viewIndex = m_submitter.GetViewId();
    packet->m_passIndex = pass;
    packet->m_extraEffectMask = 0;
    packet->m_frame = 0;
    packet->m_depth = 0.0f;
    ++m_packetsCreated;
    return packet;
}

void DrawSubmission::AddShared(RenderPacket& packet, ESharedSet set)
{
    if (m_shared[set] != nullptr)
        packet.Get<EPacketComponent_ParameterBlock>()->AddSet(m_shared[set]);
}

void DrawSubmission::SetObjectMatrices(ParameterSet& set, const Matrix44& world) const
{
    set.AddMatrices(Names::kObjectToWorld, &world, 1);
    const Matrix44 toScreen = Matrix44::Multiply(world, m_view.GetCamera().m_worldToScreen);
    set.AddMatrices(Names::kObjectToScreen, &toScreen, 1);
}

void DrawSubmission::AddVertexLighting(RenderPacket& packet, ParameterSet& set, const DrawSubmitModel& model)
{
    int pair = 0;
    switch (model.m_lightingKind)
    {
    case DrawSubmitModel::kLightingNightEmissive: pair = 1; break;
    case DrawSubmitModel::kLightingSecondEmissive: pair = 2; break;
    case DrawSubmitModel::kLightingThirdEmissive:
    case DrawSubmitModel::kLightingFullAmbient: pair = 3; break;
    default: return;
    }
    const Vector4* const amounts = m_view.EmissivePair(pair);
    if (amounts == nullptr)
        return;
    set.AddFloat(Names::kEmissiveAmount, amounts->x);
    set.AddFloat(Names::kReflectiveAmount, amounts->y);
    packet.m_extraEffectMask |= kComponentBitVertexLighting;
}

void DrawSubmission::AddLightInstance(const DrawLightInstance& light, ParameterSet& set)
{
    if (light.m_mode != DrawLightInstance::kModeAdded)
    {
        set.AddVector(Names::kAmbientColour, kZero);
        set.AddVector(Names::kDirectionalColour, kZero);
        set.AddVector(Names::kDirectionalDirection, kZero);
    }
    set.AddVector(Names::kLightInstanceColour, light.m_colour);
    set.AddVector(Names::kLightInstanceDirection, light.m_direction);
    set.AddVector(Names::kLightInstanceAmbient, light.m_ambientColour);
}

// ---- Model draws ----------------------------------------------------------------------------------

void DrawSubmission::DrawModel(const DrawRequest& request, const DrawLightInstance* light, const DrawSubmitModel* model)
{
    if (model == nullptr)
        return;
    uint32_t flags = request.m_flags;
    if (Tweakable(ERendererTweakable_UseHighLodForLowLodStatics) == 1 && (flags & DrawRequestFlags::kLowDetail) != 0)
        flags = (flags & ~DrawRequestFlags::kLowDetail) | DrawRequestFlags::kHighDetail;

    RenderPacket* const packet = NewPacket(0);
    if (packet == nullptr)
        return;
    packet->m_frame = request.m_frame;
    packet->m_depth = ComputeDepth(model, request.GetPosition());
    if (IsNightTime() && model->m_type != DrawSubmitModel::kTypeNoProjection)
        packet->m_extraEffectMask = kComponentBitTextureProjection;
    AddShared(*packet, ESharedSet_Camera);
    AddShared(*packet, ESharedSet_Lit);
    AddShared(*packet, ESharedSet_DefaultUv);
    AddShared(*packet, ESharedSet_Projector);
    AddShared(*packet, ESharedSet_SunEnvironment);

    const DrawLightInstance fullAmbient = FullAmbientLight();
    if (model->TakesFullAmbient())
        light = &fullAmbient;
    if (ParameterSet* set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet())
    {
        SetObjectMatrices(*set, request.m_world);
        AddVertexLighting(*packet, *set, *model);
        set->AddVector(Names::kVertexScaleFactor, model->m_vertexScale);
        const Matrix44 environment = EnvMapMatrix();
        set->AddMatrices(Names::kWorldToEnvMap, &environment, 1);
        if (light != nullptr && light->Lights())
        {
            packet->m_extraEffectMask |= kComponentBitAM2;
            AddLightInstance(*light, *set);
        }
    }
    if ((flags & DrawRequestFlags::kCastShadow) != 0)
    {
        DrawShadow(request, model, kModelShadowOffset, nullptr, 0);
        flags &= ~DrawRequestFlags::kCastShadow;
    }
    if (packet->m_depth > kDrawOnceDepth)
        packet->m_flags |= RenderPacket::kDrawOnceFlag;
    ExpandModel(*packet, flags, *model);
    m_submitter.SetDrew(true);
}

void DrawSubmission::DrawInstance(const DrawRequest& request, const TransformBlock* transform,
                                  const DrawLightInstance* light, const DrawSubmitModel* model)
{
    if (model == nullptr)
        return;
    uint32_t flags = request.m_flags;
    if (Tweakable(ERendererTweakable_UseHighLodForLowLodStatics) == 1 && (flags & DrawRequestFlags::kLowDetail) != 0)
        flags = (flags & ~DrawRequestFlags::kLowDetail) | DrawRequestFlags::kHighDetail;
    const Matrix44& world = transform != nullptr ? transform->m_objectToWorld : request.m_world;

    RenderPacket* const packet = NewPacket(0);
    if (packet == nullptr)
        return;
    packet->m_frame = request.m_frame;
    packet->m_depth = ComputeDepth(model, world.m_rows[3]);
    if (IsNightTime() && model->m_type != DrawSubmitModel::kTypeNoProjection)
        packet->m_extraEffectMask = kComponentBitTextureProjection;
    AddShared(*packet, ESharedSet_Camera);
    AddShared(*packet, ESharedSet_Lit);
    AddShared(*packet, ESharedSet_Projector);
    AddShared(*packet, ESharedSet_DefaultUv);
    AddShared(*packet, ESharedSet_IdentityEnvironment);

    const DrawLightInstance fullAmbient = FullAmbientLight();
    if (model->TakesFullAmbient())
        light = &fullAmbient;
    const bool lit = light != nullptr && light->Lights();
    ParameterSetList& sets = *packet->Get<EPacketComponent_ParameterBlock>();
    if (transform == g_lastInstanceTransform && g_lastInstanceSet != nullptr && SameInstance(request, m_lastRequest))
    {
        sets.AddSet(g_lastInstanceSet);
        if (lit)
            packet->m_extraEffectMask |= kComponentBitAM2;
    }
    else if (ParameterSet* set = sets.NewSet())
    {
        g_lastInstanceTransform = transform;
        g_lastInstanceSet = set;
        m_lastRequest = request;
        SetObjectMatrices(*set, world);
        AddVertexLighting(*packet, *set, *model);
        set->AddFloat(Names::kAlpha, (request.m_flags & DrawRequestFlags::kUseAlpha) != 0 ? request.m_alpha : 1.0f);
        set->AddVector(Names::kColourWeights, {request.m_tint.x, request.m_tint.y, request.m_tint.z,
                                               (request.m_damage[0] + request.m_damage[1]) * 0.5f});
        if (lit)
        {
            packet->m_extraEffectMask |= kComponentBitAM2;
            AddLightInstance(*light, *set);
        }
    }
    if (ParameterSet* set = sets.NewSet())
    {
        set->AddVector(Names::kVertexScaleFactor, model->m_vertexScale);
        set->AddVector(Names::kDamageFactor, {request.m_damage[0], request.m_damage[1], 0.0f, 0.0f});
    }
    if ((flags & DrawRequestFlags::kCastShadow) != 0)
    {
        DrawRequest shadowRequest = request;
        shadowRequest.m_world = world;
        DrawShadow(shadowRequest, model, kInstanceShadowOffset, nullptr, 0);
        flags &= ~DrawRequestFlags::kCastShadow;
    }
    if (packet->m_depth > kDrawOnceDepth)
        packet->m_flags |= RenderPacket::kDrawOnceFlag;
    ExpandModel(*packet, flags, *model);
    m_submitter.SetDrew(true);
}

void DrawSubmission::DrawSkinned(const DrawRequestExtended& request, const DrawLightInstance* light,
                                 const DrawSubmitModel* model)
{
    if (model == nullptr)
        return;
    RenderPacket* const packet = NewPacket(0);
    if (packet == nullptr)
        return;
    packet->m_frame = request.m_frame;
    packet->m_depth = ComputeDepth(model, request.GetPosition()) + kSkinnedDepthBias;
    AddShared(*packet, ESharedSet_Camera);
    AddShared(*packet, ESharedSet_Lit);
    AddShared(*packet, ESharedSet_Projector);
    AddShared(*packet, ESharedSet_DefaultUv);
    AddShared(*packet, ESharedSet_Empty);

    const DrawLightInstance fullAmbient = FullAmbientLight();
    if (model->TakesFullAmbient())
        light = &fullAmbient;
    if (ParameterSet* set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet())
    {
        SetObjectMatrices(*set, request.m_world);
        AddVertexLighting(*packet, *set, *model);
        const Vector4& scale = model->m_vertexScale;
        set->AddVector(Names::kVertexScaleFactor,
                       {scale.x * request.m_scale, scale.y * request.m_scale, scale.z * request.m_scale, scale.w});
        if (request.m_bones != nullptr && request.m_boneCount != 0)
            set->AddMatrices(Names::kWorldMatrixArray, request.m_bones, request.m_boneCount);
        set->AddFloat(Names::kAlpha, (request.m_flags & DrawRequestFlags::kUseAlpha) != 0 ? request.m_alpha : 1.0f);
        if (light != nullptr && light->Lights())
        {
            packet->m_extraEffectMask |= kComponentBitAM2;
            AddLightInstance(*light, *set);
        }
    }
    uint32_t flags = request.m_flags;
    if ((flags & DrawRequestFlags::kCastShadow) != 0)
    {
        DrawRequest shadowRequest{};
        shadowRequest.m_world = request.m_world;
        DrawShadow(shadowRequest, model, kInstanceShadowOffset, request.m_bones, request.m_boneCount);
        flags &= ~DrawRequestFlags::kCastShadow;
    }
    if (packet->m_depth > kFarShadowDepth)
        packet->m_flags |= RenderPacket::kDrawOnceFlag;
    ExpandModel(*packet, flags, *model);
    m_submitter.SetDrew(true);
}

void DrawSubmission::DrawShadow(const DrawRequest& request, const DrawSubmitModel* model, float offset,
                                const Matrix44* bones, uint32_t boneCount)
{
    if (model == nullptr || ComputeDepth(model, request.GetPosition()) > kFarShadowDepth)
        return;
    RenderPacket* const packet = NewPacket(kShadowPass);
    if (packet == nullptr)
        return;
    AddShared(*packet, ESharedSet_Camera);
    AddShared(*packet, ESharedSet_Lit);
    AddShared(*packet, ESharedSet_DefaultUv);
    AddShared(*packet, ESharedSet_Empty);
    const Vector4& shadowDirection = m_view.GetShadow().m_direction;
    Matrix44 moved = request.m_world;
    moved.m_rows[3] = moved.m_rows[3].Add3(shadowDirection.Scale3(offset));
    moved.m_rows[3].w = request.m_world.m_rows[3].w;
    if (ParameterSet* set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet())
    {
        SetObjectMatrices(*set, moved);
        set->AddVector(Names::kVertexScaleFactor, model->m_vertexScale);
        set->AddVector(Names::kDirectionalDirection, shadowDirection);
        if (bones != nullptr && boneCount != 0)
        {
            packet->m_extraEffectMask = kComponentBitBones;
            set->AddMatrices(Names::kWorldMatrixArray, bones, boneCount);
        }
        set->AddFloat(Names::kExtrusion, ExtrusionLength(moved.m_rows[3], *model));
    }
    ExpandModel(*packet, DrawRequestFlags::kCastShadow, *model);
}

void DrawSubmission::ExpandModel(RenderPacket& packet, uint32_t flags, const DrawSubmitModel& model)
{
    if (Tweakable(ERendererTweakable_EnableShadowCulling) == 0)
        packet.m_flags &= ~RenderPacket::kDrawOnceFlag;
    for (const DrawSubmitList& list : model.m_lists)
    {
        if ((list.m_flagMask & flags) == 0 || list.m_entries == nullptr)
            continue;
        for (uint32_t e = 0; e < list.m_entryCount; ++e)
        {
            const ModelDrawEntryInfo& entry = list.m_entries[e];
            for (uint32_t g = 0; g < entry.m_groupCount; ++g)
                if (const PrimitiveGroup* group = model.GetGroup(entry.m_firstGroup + g))
                    QueueGroup(packet, *group);
        }
    }
}

void DrawSubmission::QueueGroup(RenderPacket& packet, const PrimitiveGroup& group)
{
    const RenderMaterial* const first =
        group.m_materialList != nullptr ? group.m_materialList->GetEntry(0) : nullptr;
    auto* const material = static_cast<MaterialParameterSet*>(
        m_services.m_registry->Find(group.m_materialHandle, 0, EResourceCategory_ParameterSet));
    if (first == nullptr || material == nullptr)
        return;
    GeometryRecord* const geometry = const_cast<GeometryRecord*>(&group.m_geometry);
    const uint32_t bin = first->m_renderBin;
    const float scroll = ScrollPhase(*material, packet.m_frame);
    const bool fullBright = bin == kBinFullBrightA || bin == kBinFullBrightB;
    const bool tree = bin == kBinTrees || bin == kBinTreeWalls;
    if (!fullBright && !tree && scroll == 0.0f)
    {
        m_services.m_queue->Submit(&packet, geometry, material);
        return;
    }

    RenderPacket* const copy = NewPacket(0);
    if (copy == nullptr)
        return;
    copy->m_tint = packet.m_tint;
    std::copy(std::begin(packet.m_vertexScale), std::end(packet.m_vertexScale), std::begin(copy->m_vertexScale));
    copy->m_sortHashSource = packet.m_sortHashSource;
    copy->m_flags = packet.m_flags;
    copy->m_alpha = packet.m_alpha;
    copy->m_extraEffectMask = packet.m_extraEffectMask;
    copy->m_passIndex = packet.m_passIndex;
    copy->m_frame = packet.m_frame;
    copy->m_depth = packet.m_depth;

    const ParameterSetList& from = *packet.Get<EPacketComponent_ParameterBlock>();
    ParameterSetList& sets = *copy->Get<EPacketComponent_ParameterBlock>();
    for (uint32_t i = 0; i < from.GetCount(); ++i)
    {
        ParameterSet* set = from.GetSet(i);
        if (set == m_shared[ESharedSet_Lit] && set != nullptr)
        {
            if (tree)
                continue;
            if (fullBright)
                set = m_shared[ESharedSet_FullBright];
        }
        if (set == m_shared[ESharedSet_DefaultUv] && set != nullptr && scroll != 0.0f)
        {
            if (ParameterSet* uv = sets.NewSet())
                uv->AddVector(Names::kUvScaleAndTranslate, {1.0f, 1.0f, scroll, 0.0f});
            continue;
        }
        if (set != nullptr)
            sets.AddSet(set);
    }
    if (tree)
        AddTreeLighting(*copy, sets, from, bin == kBinTreeWalls);
    m_services.m_queue->Submit(copy, geometry, material);
}

void DrawSubmission::AddTreeLighting(RenderPacket& packet, ParameterSetList& sets, const ParameterSetList& from,
                                     bool walls)
{
    ParameterSet* const set = sets.NewSet();
    if (set == nullptr)
        return;
    const LightingBlock& lighting = m_view.GetLighting();
    const float bias = AmbientBias();
    const Vector4 ambient = lighting.m_ambientColour.Scale(1.0f - bias);
    const Vector4 directional = lighting.m_directionalColour.Scale(1.0f + bias);
    const Vector4 lightDirection = Normalised3(lighting.m_directionalDirection);
    if (walls)
    {
        set->AddVector(Names::kDirectionalColour, directional);
        set->AddVector(Names::kDirectionalDirection, lightDirection);
        set->AddVector(Names::kAmbientColour, ambient);
    }
    else
    {
        Vector4 position = kZero;
        for (uint32_t i = from.GetCount(); i-- > 0;)
        {
            const ParameterValue* const world =
                from.GetSet(i) != nullptr ? from.GetSet(i)->Find(Names::kObjectToWorld) : nullptr;
            if (world != nullptr && world->m_data.m_matrices != nullptr)
            {
                const float* const row3 = world->m_data.m_matrices + 12;
                position = {row3[0], row3[1], row3[2], 0.0f};
                break;
            }
        }
        const RenderParameterBlock& parameters = *m_services.m_parameters;
        const Vector4 toCamera = Normalised3(m_view.GetCamera().m_cameraToWorld.m_rows[3].Subtract(position));
        const float t = std::max(0.0f, lightDirection.Dot3(toCamera) * parameters.GetFloat(ERenderParameter_TreeRange) +
                                           parameters.GetFloat(ERenderParameter_TreeOffset));
        const float n = std::fabs(position.x * kTreeVariationScale - std::trunc(position.x * kTreeVariationScale));
        const float u = n * parameters.GetVector(ERenderParameter_TreeColourVariation).x;
        const float e = n * parameters.GetFloat(ERenderParameter_TreeBrightnessVariation);
        const Vector4 keep = kOne.Subtract({e, e + u, e + u, 0.0f});
        set->AddVector(Names::kDirectionalColour, kZero);
        set->AddVector(Names::kDirectionalDirection, kZero);
        set->AddVector(Names::kAmbientColour,
                       Multiply4(ambient, keep).Add(Multiply4(directional.Scale(t), keep)));
    }
    set->AddVector(Names::kAmbientDirection, lighting.m_ambientDirection);
    set->AddVector(Names::kSpecColourAndPower, lighting.m_specularColourAndPower);
    const Vector4& specular = lighting.m_specularColourAndPower;
    set->AddVector(Names::kEnvSpecColourAndLerp, {specular.x, specular.y, specular.z, 1.0f});
    Vector4 fogParams;
    Vector4 fogColour;
    m_view.GetFogParams(*m_services.m_tweakables, fogParams, fogColour);
    set->AddVector(Names::kFogParams, fogParams);
    set->AddVector(Names::kFogColour, fogColour);
    set->AddVector(Names::kLightInstanceColour, kZero);
    set->AddVector(Names::kLightInstanceDirection, kZero);
    packet.m_extraEffectMask &= ~kComponentBitAM2;
}

// ---- Particles and dynamic geometry ---------------------------------------------------------------

void DrawSubmission::RekeyRecord(MaterialPassBlock& record, EffectKey key)
{
    record.m_effectKey = key;
    record.m_sortBin = record.m_renderBin;
    record.m_renderFlags |= kRekeyedFlag;
}

void DrawSubmission::DrawParticles(const ParticleDrawRequest& request)
{
    GeometryRecord geometry{};
    uint32_t resourceMaterial = 0;
    bool lines = false;
    if (m_services.m_geometry == nullptr ||
        !m_services.m_geometry->GetParticleGeometry(request.m_handle, geometry, resourceMaterial, lines) ||
        geometry.m_primitiveCount == 0)
        return;
    const uint32_t materialKey = request.m_materialKey == ParticleDrawRequest::kResourceMaterial
                                     ? resourceMaterial
                                     : uint32_t(request.m_materialKey);
    auto* const material = static_cast<MaterialParameterSet*>(
        m_services.m_registry->Find(materialKey, 0, EResourceCategory_ParameterSet));
    if (material == nullptr || material->m_variantCount == 0 || material->m_passBlocks == nullptr)
        return;
    RenderPacket* const packet = NewPacket(0);
    if (packet == nullptr)
        return;
    packet->m_frame = request.m_frame;

    uint32_t variant = request.m_frame;
    if (material->m_animationRate != 0.0f && m_services.m_state != nullptr)
        variant = uint32_t(m_services.m_state->GetShaderTime() * material->m_animationRate);
    variant %= material->m_variantCount;
    const EffectKey key = PlainEffectKey(lines ? EEffectType_LineParticle : EEffectType_Particle);
    for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
        RekeyRecord(material->m_passBlocks[variant * MaterialParameterSet::kPassCount + pass], key);

    if (ParameterSet* set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet())
    {
        const CameraBlock& camera = m_view.GetCamera();
        set->AddFloat(Names::kAlpha, request.m_alpha);
        set->AddVector(Names::kTimeAndConstants, {std::fmod(request.m_time, kParticleTimeWrap), 0.0f, 1.0f, 0.5f});
        const Matrix44 cameraToScreen = camera.m_cameraToScreen.Transposed();
        set->AddMatrices(Names::kCameraToScreen, &cameraToScreen, 1);
        set->AddMatrices(Names::kObjectToScreen, &camera.m_worldToScreen, 1);
    }
    packet->m_flags |= RenderPacket::kDrawOnceFlag;
    auto* const record = static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), 4));
    if (record == nullptr)
        return;
    *record = geometry;
    m_services.m_queue->Submit(packet, record, material);
    m_submitter.SetDrew(true);
}

void DrawSubmission::DrawDynamic(const DrawRequest& request, const DrawLightInstance* /*light*/)
{
    GeometryRecord geometry{};
    uint32_t materialKey = 0;
    if (request.m_flags == 0 || m_services.m_geometry == nullptr ||
        !m_services.m_geometry->GetDynamicGeometry(request.m_handle, geometry, materialKey) ||
        geometry.m_primitiveCount == 0)
        return;
    RenderPacket* const packet = NewPacket(0);
    if (packet == nullptr)
        return;
    packet->m_frame = request.m_frame;
    packet->m_depth = ComputeDepth(nullptr, request.GetPosition());
    AddShared(*packet, ESharedSet_Camera);
    ParameterSetList& sets = *packet->Get<EPacketComponent_ParameterBlock>();
    if (ParameterSet* set = sets.NewSet())
    {
        const float level = FullBrightLevel();
        set->AddVector(Names::kDirectionalColour, kOne);
        set->AddVector(Names::kDirectionalDirection, kZero);
        set->AddVector(Names::kAmbientColour, {level, level, level, level});
        set->AddVector(Names::kAmbientDirection, kDownwards);
        set->AddFloat(Names::kAmbientDirectionIntensity, 0.0f);
        set->AddVector(Names::kSpecColourAndPower, kBlackOpaque);
        set->AddVector(Names::kEnvSpecColourAndLerp, kBlackOpaque);
    }
    if (ParameterSet* set = sets.NewSet())
    {
        set->AddVector(Names::kVertexScaleFactor, kOne);
        set->AddVector(Names::kUvScaleAndTranslate, kDefaultUv);
        set->AddVector(Names::kFogParams, FogParamsFromRange(kDynamicFogStart, kDynamicFogEnd, 0.0f));
        set->AddVector(Names::kFogColour, kOne);
    }
    if (ParameterSet* set = sets.NewSet())
    {
        SetObjectMatrices(*set, request.m_world);
        set->AddVector(Names::kVertexScaleFactor, kOne);
    }

    auto* material = static_cast<MaterialParameterSet*>(
        m_services.m_registry->Find(materialKey, 0, EResourceCategory_ParameterSet));
    if (material == nullptr)
    {
        const RenderMaterial* texture =
            m_services.m_state != nullptr
                ? m_services.m_state->GetMaterial(materialKey, 0, true)
                : nullptr;
        material = MakeTextureMaterial(sets, request.m_frame, texture,
                                       StaticEffectKey(0),
                                       materialKey);
    }
    if (material == nullptr)
        return;
    if (MaterialPassBlock* record = const_cast<MaterialPassBlock*>(material->GetPassBlock(request.m_frame, 0)))
    {
        record->m_sortBin = record->m_renderBin;
        record->m_renderFlags |= kRekeyedFlag;
    }
    auto* const record = static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), 4));
    if (record == nullptr)
        return;
    *record = geometry;
    m_services.m_queue->Submit(packet, record, material);
    m_submitter.SetDrew(true);
}

void DrawSubmission::DrawSprite(const SpriteDrawRequest& request, uint32_t target)
{
    if (request.m_corners == nullptr || request.m_spriteCount == 0 || m_services.m_geometry == nullptr)
        return;
    const uint32_t count = request.m_spriteCount * SpriteDrawRequest::kCornersPerSprite;
    auto* const vertices = static_cast<ScreenVertex*>(
        FrameArena::Instance().Allocate(count * uint32_t(sizeof(ScreenVertex)), alignof(ScreenVertex)));
    if (vertices == nullptr)
        return;
    // Half a pixel towards the top left puts texel centres on pixel centres.
    const float width = m_view.GetTargetWidthPixels() * m_view.GetViewportWidth();
    const float height = m_view.GetTargetHeightPixels() * m_view.GetViewportHeight();
    const float halfPixelX = width > 0.0f ? 1.0f / width : 0.0f;
    const float halfPixelY = height > 0.0f ? 1.0f / height : 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpriteCorner& corner = request.m_corners[i];
        ScreenVertex& vertex = vertices[i];
        vertex.m_position[0] = 2.0f * corner.m_x - 1.0f - halfPixelX;
        vertex.m_position[1] = 1.0f - 2.0f * corner.m_y + halfPixelY;
        vertex.m_position[2] = 0.0f;
        vertex.m_colour = PackColour(corner.m_colour, kFullColourByte);
        vertex.m_u = corner.m_u;
        vertex.m_v = corner.m_v;
    }
    GeometryRecord geometry{};
    if (!m_services.m_geometry->TakeScreenVertices(target, vertices, count, geometry))
        return;
    RenderPacket* const packet = NewPacket(0);
    if (packet == nullptr)
        return;
    packet->m_frame = request.m_frame;
    packet->m_depth = kBin42KeepDepth;
    const EffectKey spriteKey = PlainEffectKey(EEffectType_Sprite);
    auto* material = static_cast<MaterialParameterSet*>(
        m_services.m_registry->Find(request.m_materialKey, 0, EResourceCategory_ParameterSet));
    if (material != nullptr)
    {
        if (MaterialPassBlock* record = const_cast<MaterialPassBlock*>(material->GetPassBlock(request.m_frame, 0)))
            RekeyRecord(*record, spriteKey);
    }
    else
    {
        const RenderMaterial* texture =
            m_services.m_state != nullptr ? m_services.m_state->GetMaterial(request.m_materialKey, 0, true) : nullptr;
        material = MakeTextureMaterial(*packet->Get<EPacketComponent_ParameterBlock>(), request.m_frame, texture,
                                       spriteKey, request.m_materialKey);
    }
    auto* const record = static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), 4));
    if (material == nullptr || record == nullptr)
        return;
    *record = geometry;
    m_services.m_queue->Submit(packet, record, material);
    m_submitter.SetDrew(true);
}

void DrawSubmission::SubmitByHandle(const PolygonDrawRequest& request, uint32_t handle)
{
    if (request.m_points == nullptr || request.m_pointCount < kPolygonMinPoints || m_services.m_geometry == nullptr)
        return;
    const uint32_t triangles = request.m_pointCount - 2;
    const uint32_t count = triangles * 3;
    auto* const vertices = static_cast<ScreenVertex*>(
        FrameArena::Instance().Allocate(count * uint32_t(sizeof(ScreenVertex)), alignof(ScreenVertex)));
    if (vertices == nullptr)
        return;
    // Each run of three corners is one triangle, its first two corners swapped.
    static constexpr uint32_t kCornerOrder[3] = {1, 0, 2};
    for (uint32_t t = 0; t < triangles; ++t)
        for (uint32_t k = 0; k < 3; ++k)
        {
            const PolygonPoint& point = request.m_points[t + kCornerOrder[k]];
            ScreenVertex& vertex = vertices[t * 3 + k];
            vertex.m_position[0] = 2.0f * point.m_x - 1.0f;
            vertex.m_position[1] = 1.0f - 2.0f * point.m_y;
            vertex.m_position[2] = 0.0f;
            vertex.m_colour = PackColour(point.m_colour);
            vertex.m_u = point.m_u;
            vertex.m_v = point.m_v;
        }
    GeometryRecord geometry{};
    if (!m_services.m_geometry->TakeScreenVertices(handle, vertices, count, geometry))
        return;
    RenderMaterial* const material =
        m_services.m_state != nullptr ? m_services.m_state->GetMaterial(request.m_textureHandle, 0, true) : nullptr;
    if (material == nullptr)
        return;
    auto* const record = static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), 4));
    RenderPacket* const packet = AllocPacket(PacketComponentBit(EPacketComponent_Substance), nullptr, 0);
    if (record == nullptr || packet == nullptr)
        return;
    *record = geometry;
    ++m_packetsCreated;
    packet->m_kind = ERenderPacketKind_Sprite;
    packet->m_effectType = EEffectType_Sprite;
    packet->m_viewIndex = m_submitter.GetViewId();
    packet->m_sortHashSource = 0;
    SubstanceBlock& substance = *packet->Get<EPacketComponent_Substance>();
    substance.m_material = material;
    substance.m_handle = request.m_textureHandle;
    m_services.m_queue->Submit(packet, record, nullptr);
    m_submitter.SetDrew(true);
}

MaterialParameterSet* DrawSubmission::MakeTextureMaterial(ParameterSetList& list, uint32_t frame,
                                                          const RenderMaterial* texture, EffectKey key,
                                                          uint64_t textureKey)
{
    FrameArena& arena = FrameArena::Instance();
    void* const setMemory = arena.Allocate(sizeof(MaterialParameterSet), kMadeMaterialAlignment);
    void* const blockMemory =
        arena.Allocate(sizeof(MaterialPassBlock) * MaterialParameterSet::kPassCount, kMadeMaterialAlignment);
    if (setMemory == nullptr || blockMemory == nullptr)
        return nullptr;
    // Frame memory is dropped, never destroyed: the set owns no heap memory (its owned-block and
    // reference members stay empty).
    auto* const material = new (setMemory) MaterialParameterSet(0, 0);
    auto* const blocks = new (blockMemory) MaterialPassBlock[MaterialParameterSet::kPassCount];
    material->m_variantCount = 1;
    material->m_passBlocks = blocks;
    MaterialPassBlock& record = blocks[0];
    (void)frame;   // one variant: every frame reads record 0
    if (texture != nullptr)
    {
        record.m_renderBin = texture->m_renderBin;
        record.m_blendMode = texture->m_blendMode;
        const uint32_t materialWord = texture->m_shading[kMaterialWordByte];
        record.m_renderFlags = uint32_t(texture->m_renderFlags) | (materialWord << 8) | kRekeyedFlag;
        if (record.m_renderBin != kOpaqueTextureBin)
            record.m_renderFlags |= kTextureMaterialFlag;
    }
    else
    {
        record.m_renderBin = kUntexturedBin;
        record.m_blendMode = 0;
        record.m_renderFlags = kUntexturedFlags;
    }
    record.m_sortBin = record.m_renderBin;
    record.m_effectKey = key;
    if (ParameterSet* set = list.NewSet())
        set->AddTexture(Names::kDiffuseSampler, textureKey);
    return material;
}

// ---- Shared maths -------------------------------------------------------------------------------

void DrawSubmission::FillInstanceTransform(TransformBlock& block, const DrawRequest& request,
                                           const DrawSubmitModel* model, uint32_t flags) const
{
    block.m_objectToWorld = request.m_world;
    block.m_positionOffset = kZero;
    block.m_offsetScale = 0.0f;
    block.m_zero[0] = 0;
    block.m_zero[1] = 0;
    block.m_depth = (flags & DrawRequestFlags::kNoInstanceDepth) == 0 && model != nullptr
                        ? ComputeDepth(model, request.GetPosition())
                        : request.m_instanceDepth;
}

float DrawSubmission::ComputeDepth(const DrawSubmitModel* model, const Vector4& position) const
{
    const Vector4& camera = m_view.GetCamera().m_cameraToWorld.m_rows[3];
    const float distance = position.Subtract(camera).Length3();
    if (model == nullptr || model->m_box == nullptr)
        return distance;
    Vector4 centre = kZero;
    for (const float(&corner)[4] : model->m_box->m_boxCorners)
        centre = centre.Add3({corner[0], corner[1], corner[2], 0.0f});
    centre = centre.Scale3(1.0f / 8.0f);
    const float(&first)[4] = model->m_box->m_boxCorners[0];
    const Vector4 toCorner = centre.Subtract({first[0], first[1], first[2], 0.0f});
    return distance - (centre.Length3() + toCorner.Length3());
}

float DrawSubmission::ExtrusionLength(const Vector4& position, const DrawSubmitModel& model) const
{
    Vector4 minimum = kZero;
    Vector4 maximum = kZero;
    if (model.m_box != nullptr)
        BoxExtent(*model.m_box, minimum, maximum);
    return ShadowExtrusionLength(maximum.Subtract(minimum), model.m_type, position.y,
                                 m_view.GetShadow().m_direction.y);
}

Matrix44 DrawSubmission::EnvMapMatrix() const
{
    // The frame whose forward axis is the light; for a light straight up or down the world's up
    // axis cannot serve, so z then takes its place.
    const Vector4 forward = Normalised3(m_view.GetLighting().m_directionalDirection);
    const Vector4 worldUp{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector4 up = worldUp.Cross(forward).IsNearlyZero3() ? Vector4{0.0f, 0.0f, 1.0f, 0.0f} : worldUp;
    const Vector4 origin = kZero;
    Matrix44 frame;
    frame.MakeLookAt(origin, forward.Negate3(), up);
    frame.m_rows[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return frame;
}

float DrawSubmission::ScrollPhase(const MaterialParameterSet& material, uint32_t frame) const
{
    const MaterialPassBlock* const record = material.GetPassBlock(frame, 0);
    if (record == nullptr || (record->m_renderFlags & kScrollBits) != kScrollBits)
        return 0.0f;
    const float speed = float((record->m_renderFlags >> kScrollSpeedShift) & kScrollSpeedMask) / kScrollSpeedSteps;
    const float time = m_services.m_state != nullptr ? m_services.m_state->GetShaderTime() : 0.0f;
    return 1.0f - Fraction(time * speed * kScrollRate);
}

// ---- Settings -----------------------------------------------------------------------------------

int32_t DrawSubmission::Tweakable(int32_t index) const
{
    return m_services.m_tweakables->GetValue(index);
}

float DrawSubmission::AmbientBias() const
{
    const int32_t maximum = m_services.m_tweakables->GetMaximum(ERendererTweakable_AmbientBias);
    return maximum != 0 ? float(Tweakable(ERendererTweakable_AmbientBias)) / float(maximum) : 0.0f;
}

float DrawSubmission::FullBrightLevel() const
{
    return float(Tweakable(ERendererTweakable_FullBrightBrightness)) * kPercent;
}

bool DrawSubmission::IsNightTime() const
{
    return m_services.m_parameters->GetInteger(ERenderParameter_NightTime) != 0;
}
