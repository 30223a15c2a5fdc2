// Draw submission: the process's services, the frame's shared sets and the packet set-up every
// draw shares. Model draws are in DrawSubmissionModels.cpp; particle, dynamic and screen draws in
// DrawSubmissionParticlesSprites.cpp.

#include "render/queue/DrawSubmission.h"

#include "render/queue/DrawSubmissionParameters.h"
#include "render/queue/DrawSubmitModel.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/resources/BuilderContainer.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewLighting.h"
#include "render/core/ViewParameters.h"

using namespace DrawSubmissionParameters;

namespace
{
/// Percentages of the "Full bright brightness" setting.
constexpr float kPercent = 0.01f;

/// Every element of a particle range: the range is drawn whole.
constexpr uint32_t kWholeRange = 0xFFFFFFFFu;

/// The process's geometry: particle systems are the builder containers of the renderer state,
/// dynamic buffers its buffer containers.
class StateGeometrySource final : public DrawGeometrySource
{
public:
    // The cast gives null both for a handle with no container and for a container of another kind,
    // so one test covers the two. The material key and the line flag are written only on success,
    // so a caller must not read them after false.
    bool GetParticleGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey, bool& lines) override
    {
        RenderContainer* const container = GetRendererState().GetContainer(handle);
        auto* const builder = dynamic_cast<BuilderContainer*>(container);
        // The order of these tests matters: the builder is checked before it is used, and the
        // writer before its tag is read below. The primitive range is asked for last, once the
        // builder reports itself ready.
        if (builder == nullptr || !builder->IsReady() || builder->GetWriter() == nullptr ||
            !builder->GetPrimitiveDrawRange(handle, kWholeRange, out))
            return false;
        // The range's tag is the material its registrant drew it with.
        materialKey = builder->GetWriter()->GetTag(handle);
        lines = builder->GetTopology() == EBufferTopology_LineList;
        return true;
    }
    bool GetDynamicGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey) override
    {
        // The container is looked up by the whole handle, but the range inside it by the handle's
        // low part alone. The material key then comes from the buffer itself, not from a tag on
        // the range as for particles.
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
        // The write position has to be read before the write, as it marks where the new vertices
        // will begin. Read afterwards, it would no longer point at their start and the range below
        // would miss them.
        const uint32_t start = buffer->GetWritePosition(0);
        BufferWriteRecord record;
        record.m_count = count;
        record.m_source = vertices;
        record.m_handle = handle;
        // A write that returns 0 ends the test here, so no range is asked for when the buffer took
        // nothing.
        return buffer->Write(record) != 0 && buffer->GetDrawRangeFrom(start, out);
    }
};
} // namespace

// Gathers plain pointers and owns nothing. The geometry source is a function static, built on the
// first call and shared by every later caller, so its pointer stays good after this returns.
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

// The submitter and view are kept by reference and must outlive this object, while the services
// are copied. The shared sets are null until BeginFrame, and a packet made before then gets none
// of them.
DrawSubmission::DrawSubmission(DrawSubmitter& submitter, ViewParameters& view, const DrawSubmissionServices& services)
    : m_submitter(submitter), m_view(view), m_services(services)
{
}

// ---- Frame ----------------------------------------------------------------------------------------

void DrawSubmission::BeginFrame()
{
    // The call is static, so what it drops is not held in this object: it is forgotten for every
    // DrawSubmission at once.
    ForgetLastInstance();
    for (ParameterSet*& set : m_shared)
    {
        // A failed creation leaves null in the slot. Nothing stops the frame for it: AddShared and
        // EndFrame both test a slot before using it.
        set = ParameterSet::Create();
        if (set != nullptr)
            set->Reset();
    }
    m_packetsCreated = 0;
    m_effectSwitches = 0;
}

// Packets made during the frame already reference these sets, so the values added here reach them
// without touching the packets. It must therefore run after BeginFrame and before the queued
// packets are drawn. Each set is filled on its own, a null one is skipped, and the Empty set is
// left without values.
void DrawSubmission::EndFrame()
{
    const CameraBlock& camera = m_view.GetCamera();
    if (ParameterSet* set = m_shared[ESharedSet_Camera])
    {
        set->AddMatrices(Names::kWorldToScreen, &camera.m_worldToScreen, 1);
        set->AddMatrices(Names::kWorldToCam, &camera.m_worldToCamera, 1);
        // Row 3 of the camera-to-world matrix is its translation, which is the camera's position
        // in the world.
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
    // By day the projector set stays without values, though packets may still reference it.
    if (ParameterSet* set = m_shared[ESharedSet_Projector]; set != nullptr && IsNightTime())
    {
        const TextureProjectionBlock& projector = m_view.GetTextureProjection();
        set->AddVector(Names::kProjectedLightColour, projector.m_lightColour);
        set->AddVector(Names::kProjectedLightDir, projector.m_lightDirection);
        set->AddMatrices(Names::kTexToWorld, &projector.m_textureToWorld, 1);
    }
}

// Both variants share ambient direction, specular and fog. They differ in the directional and
// ambient colours, the directional direction and the ambient direction's intensity, which full
// bright sets to zero or to one flat level.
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
        // The bias moves light from ambient to directional. A setting of 5 with a maximum of 20
        // gives 0.25, so directional is scaled by 1.25 and ambient by 0.75; a bias of 0 leaves
        // both as they are.
        set.AddVector(Names::kDirectionalColour, lighting.m_directionalColour.Scale(1.0f + bias));
        set.AddVector(Names::kDirectionalDirection, lighting.m_directionalDirection);
        set.AddVector(Names::kAmbientColour, lighting.m_ambientColour.Scale(1.0f - bias));
    }
    set.AddVector(Names::kAmbientDirection, lighting.m_ambientDirection);
    set.AddVector(Names::kSpecColourAndPower, lighting.m_specularColourAndPower);
    const Vector4& specular = lighting.m_specularColourAndPower;
    // The first three components repeat the specular colour, but the fourth is a fixed 1 here
    // instead of the specular power.
    set.AddVector(Names::kEnvSpecColourAndLerp, {specular.x, specular.y, specular.z, 1.0f});
    const int32_t intensityMaximum = m_services.m_tweakables->GetMaximum(ERendererTweakable_AmbientIntensity);
    // The zero test keeps the division defined. Both integers become floats first, so 3 of 4 gives
    // 0.75 where integer division would give 0.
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
    // Counted only once the allocation has succeeded, so the total leaves out packets that could
    // not be made.
    ++m_packetsCreated;
    return packet;
}

RenderPacket* DrawSubmission::BeginPacket(uint32_t pass, uint32_t frame, float depth,
                                          std::initializer_list<ESharedSet> shared)
{
    RenderPacket* const packet = NewPacket(pass);
    if (packet == nullptr)
        return nullptr;
    // These replace the zero frame and depth that NewPacket sets for callers that use it directly.
    packet->m_frame = frame;
    packet->m_depth = depth;
    for (const ESharedSet set : shared)
        AddShared(*packet, set);
    return packet;
}

void DrawSubmission::AddShared(RenderPacket& packet, ESharedSet set)
{
    // When the set could not be made the packet simply goes without it, and the draw carries on.
    if (m_shared[set] != nullptr)
        packet.Get<EPacketComponent_ParameterBlock>()->AddSet(m_shared[set]);
}

void DrawSubmission::SetObjectMatrices(ParameterSet& set, const Matrix44& world) const
{
    set.AddMatrices(Names::kObjectToWorld, &world, 1);
    // The world matrix comes first: translations sit in row 3, so points are row vectors and pass
    // through the left matrix before the right one.
    const Matrix44 toScreen = Matrix44::Multiply(world, m_view.GetCamera().m_worldToScreen);
    set.AddMatrices(Names::kObjectToScreen, &toScreen, 1);
}

MaterialParameterSet* DrawSubmission::FindMaterial(uint32_t key) const
{
    // The cast is not checked at run time. It relies on each parameter set found under such a key
    // being a material one; null stays null.
    return static_cast<MaterialParameterSet*>(m_services.m_registry->Find(key, 0, EResourceCategory_ParameterSet));
}

void DrawSubmission::SubmitGeometryCopy(RenderPacket& packet, const GeometryRecord& geometry,
                                        MaterialParameterSet* material)
{
    // The queue is handed a pointer, so the geometry is copied into frame memory and the caller's
    // own record may go out of scope after the call.
    auto* const record = static_cast<GeometryRecord*>(
        FrameArena::Instance().Allocate(sizeof(GeometryRecord), kGeometryRecordAlignment));
    if (material == nullptr || record == nullptr)
        return;
    *record = geometry;
    m_services.m_queue->Submit(&packet, record, material);
    // Reached only after a submit, so a draw dropped for want of a material or memory does not
    // mark the view as having drawn.
    m_submitter.SetDrew(true);
}

// ---- Shared maths -------------------------------------------------------------------------------

float DrawSubmission::ComputeDepth(const DrawSubmitModel* model, const Vector4& position) const
{
    // The model's radius is bounded from its origin, not from its box centre: the centre's
    // distance from the origin plus the half diagonal. With a centre of (3, 0, 0) and a first
    // corner of (2, -1, -1) that is 3 + 1.73, so a distance of 10 gives a depth of about 5.27. The
    // result is negative when the camera is inside that radius.
    const Vector4& camera = m_view.GetCamera().m_cameraToWorld.m_rows[3];
    const float distance = position.Subtract(camera).Length3();
    if (model == nullptr || model->m_box == nullptr)
        return distance;
    Vector4 centre = kZero;
    for (const float(&corner)[4] : model->m_box->m_boxCorners)
        centre = centre.Add3({corner[0], corner[1], corner[2], 0.0f});
    // The average needs exactly eight corners. One corner then serves for the radius, since all
    // corners of a box lie equally far from its centre.
    centre = centre.Scale3(1.0f / 8.0f);
    const float(&first)[4] = model->m_box->m_boxCorners[0];
    const Vector4 toCorner = centre.Subtract({first[0], first[1], first[2], 0.0f});
    return distance - (centre.Length3() + toCorner.Length3());
}

Matrix44 DrawSubmission::EnvMapMatrix() const
{
    // The frame whose forward axis is the light; for a light straight up or down the world's up
    // axis cannot serve, so z then takes its place.
    const Vector4 forward = Normalised3(m_view.GetLighting().m_directionalDirection);
    const Vector4 worldUp{0.0f, 1.0f, 0.0f, 0.0f};
    // The cross product of parallel vectors is zero, so a light along (0, -1, 0) takes z as its up
    // axis, and one along (1, 0, 0) keeps y.
    const Vector4 up = worldUp.Cross(forward).IsNearlyZero3() ? Vector4{0.0f, 0.0f, 1.0f, 0.0f} : worldUp;
    const Vector4 origin = kZero;
    Matrix44 frame;
    frame.MakeLookAt(origin, forward.Negate3(), up);
    // Resetting the last row leaves the frame without translation, so it only turns directions.
    frame.m_rows[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return frame;
}

// ---- Settings -----------------------------------------------------------------------------------

int32_t DrawSubmission::Tweakable(int32_t index) const
{
    return m_services.m_tweakables->GetValue(index);
}

float DrawSubmission::AmbientBias() const
{
    const int32_t maximum = m_services.m_tweakables->GetMaximum(ERendererTweakable_AmbientBias);
    // A maximum of 0 gives no bias instead of a division by zero.
    return maximum != 0 ? float(Tweakable(ERendererTweakable_AmbientBias)) / float(maximum) : 0.0f;
}

float DrawSubmission::FullBrightLevel() const
{
    // A setting of 80 gives 0.8. Nothing is clamped here, so a setting above 100 gives a level
    // above 1.
    return float(Tweakable(ERendererTweakable_FullBrightBrightness)) * kPercent;
}

bool DrawSubmission::IsNightTime() const
{
    return m_services.m_parameters->GetInteger(ERenderParameter_NightTime) != 0;
}
