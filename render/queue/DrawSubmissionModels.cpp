// Draw submission of models: static and generic models, instances, characters, their shadow
// volumes, and the expansion of a model's template packet into one entry per primitive group.

#include "render/queue/DrawSubmission.h"

#include "render/queue/DrawSubmissionParameters.h"
#include "render/queue/DrawSubmitModel.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderPass.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewLighting.h"
#include "render/core/ViewParameters.h"

#include <algorithm>
#include <cmath>

using namespace DrawSubmissionParameters;

namespace
{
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

/// The previous instance transform and the per-object set made for it: one pair for every view.
const TransformBlock* g_lastInstanceTransform = nullptr;
// Not owned here: the set comes from the parameter block of the packet that first used it. This
// pointer, g_lastInstanceTransform and m_lastRequest together form the reuse key in DrawInstance,
// so they are written together.
ParameterSet* g_lastInstanceSet = nullptr;

float Fraction(float value)
{
    return value - std::floor(value);
}

Vector4 Multiply4(const Vector4& a, const Vector4& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

/// The same instanced object as last time: damage, frame, colour and the byte after the damage.
bool SameInstance(const DrawRequest& a, const DrawRequest& b)
{
    // Compares the request values but not the transform; DrawInstance checks the transform pointer
    // itself before calling this. The float tests are strict, so a difference equal to the
    // tolerance counts as a change.
    return std::fabs(a.m_damage[0] - b.m_damage[0]) < DrawSubmission::kReuseTolerance &&
           std::fabs(a.m_damage[1] - b.m_damage[1]) < DrawSubmission::kReuseTolerance && a.m_frame == b.m_frame &&
           a.m_tint.Subtract(b.m_tint).IsShorterThan(DrawSubmission::kReuseTolerance) && a.m_extra[0] == b.m_extra[0];
}

/// The light of models that show at full ambient brightness only.
const DrawLightInstance& FullAmbientLight()
{
    // Built once on the first call and kept for the life of the program, so the pointer ModelLight
    // hands out stays valid after the draw returns.
    static const DrawLightInstance s_light = []
    {
        DrawLightInstance light;
        light.m_ambientColour = kOne;
        light.m_direction = kDownwards;
        light.m_colour = kBlackOpaque;
        light.m_mode = DrawLightInstance::kModeAlone;
        return light;
    }();
    return s_light;
}

/// The light a model draws with: full ambient for the models that take only that.
const DrawLightInstance* ModelLight(const DrawSubmitModel& model, const DrawLightInstance* light)
{
    // The model's choice wins over the caller's light, even when the caller passed null. The
    // result can still be null, which AddLightInstance accepts.
    return model.TakesFullAmbient() ? &FullAmbientLight() : light;
}

void BoxExtent(const RenderSubmodel& box, Vector4& minimum, Vector4& maximum)
{
    // Starting from the first corner, not from zero, keeps the origin out of the box: corners with
    // x from 5 to 8 give 5 and 8, not 0 and 8.
    minimum = {box.m_boxCorners[0][0], box.m_boxCorners[0][1], box.m_boxCorners[0][2], 0.0f};
    maximum = minimum;
    for (const float(&corner)[4] : box.m_boxCorners)
    {
        const Vector4 point{corner[0], corner[1], corner[2], 0.0f};
        minimum = {std::min(minimum.x, point.x), std::min(minimum.y, point.y), std::min(minimum.z, point.z), 0.0f};
        maximum = {std::max(maximum.x, point.x), std::max(maximum.y, point.y), std::max(maximum.z, point.z), 0.0f};
    }
}
} // namespace

void DrawSubmission::ForgetLastInstance()
{
    // A remembered instance set belongs to an earlier view or frame: its object-to-screen matrix is
    // that view's, and its frame memory may already be reused.
    g_lastInstanceTransform = nullptr;
    // m_lastRequest may keep its old value, because DrawInstance requires a non-null transform
    // equal to the remembered one before it compares requests.
    g_lastInstanceSet = nullptr;
}

uint32_t DrawSubmission::ModelDrawFlags(const DrawRequest& request) const
{
    uint32_t flags = request.m_flags;
    // The detail bits select lists in ExpandModel, so swapping the low bit for the high one makes
    // a low-detail request draw the lists marked for high detail. The change is made to a copy,
    // and the caller's request keeps its own flags.
    if (Tweakable(ERendererTweakable_UseHighLodForLowLodStatics) == 1 && (flags & DrawRequestFlags::kLowDetail) != 0)
        flags = (flags & ~DrawRequestFlags::kLowDetail) | DrawRequestFlags::kHighDetail;
    return flags;
}

// ---- Per-object lighting --------------------------------------------------------------------------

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
    // The pair holds the emissive amount in x and the reflective amount in y. When the view has no
    // such pair, the effect bit stays clear as well, so the packet does not ask for vertex
    // lighting without its two amounts.
    const Vector4* const amounts = m_view.EmissivePair(pair);
    if (amounts == nullptr)
        return;
    set.AddFloat(Names::kEmissiveAmount, amounts->x);
    set.AddFloat(Names::kReflectiveAmount, amounts->y);
    packet.m_extraEffectMask |= kComponentBitVertexLighting;
}

void DrawSubmission::AddLightInstance(RenderPacket& packet, ParameterSet& set, const DrawLightInstance* light)
{
    // Without a light that contributes, both the set and the effect bits are left as they were,
    // and the model keeps the scene's lighting.
    if (light == nullptr || !light->Lights())
        return;
    packet.m_extraEffectMask |= kComponentBitAM2;
    // In any mode but kModeAdded the instance light replaces the scene's ambient and directional
    // light, so zeros for those go into the object's own set. In kModeAdded they are left out and
    // the scene's values still apply.
    if (light->m_mode != DrawLightInstance::kModeAdded)
    {
        set.AddVector(Names::kAmbientColour, kZero);
        set.AddVector(Names::kDirectionalColour, kZero);
        set.AddVector(Names::kDirectionalDirection, kZero);
    }
    set.AddVector(Names::kLightInstanceColour, light->m_colour);
    set.AddVector(Names::kLightInstanceDirection, light->m_direction);
    set.AddVector(Names::kLightInstanceAmbient, light->m_ambientColour);
}

// ---- Model draws ----------------------------------------------------------------------------------

void DrawSubmission::DrawModel(const DrawRequest& request, const DrawLightInstance* light, const DrawSubmitModel* model)
{
    if (model == nullptr)
        return;
    // A local copy, because the shadow bit is cleared from it further down once the shadow has
    // been queued.
    uint32_t flags = ModelDrawFlags(request);
    RenderPacket* const packet =
        BeginPacket(0, request.m_frame, ComputeDepth(model, request.GetPosition()),
                    {ESharedSet_Camera, ESharedSet_Lit, ESharedSet_DefaultUv, ESharedSet_Projector,
                     ESharedSet_SunEnvironment});
    // No packet means no draw at all: the shadow is skipped too, and the submitter is not told
    // that something was drawn.
    if (packet == nullptr)
        return;
    // This assigns the mask instead of adding to it, so it has to come before AddVertexLighting
    // and AddLightInstance, which add their own bits.
    if (IsNightTime() && model->m_type != DrawSubmitModel::kTypeNoProjection)
        packet->m_extraEffectMask = kComponentBitTextureProjection;

    light = ModelLight(*model, light);
    if (ParameterSet* set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet())
    {
        SetObjectMatrices(*set, request.m_world);
        AddVertexLighting(*packet, *set, *model);
        set->AddVector(Names::kVertexScaleFactor, model->m_vertexScale);
        const Matrix44 environment = EnvMapMatrix();
        set->AddMatrices(Names::kWorldToEnvMap, &environment, 1);
        AddLightInstance(*packet, *set, light);
    }
    // The shadow goes out through a packet of its own. Clearing the bit afterwards keeps
    // ExpandModel from also drawing, with the main packet, the lists that match on the shadow bit
    // alone.
    if ((flags & DrawRequestFlags::kCastShadow) != 0)
    {
        DrawShadow(request, model, kModelShadowOffset, nullptr, 0);
        flags &= ~DrawRequestFlags::kCastShadow;
    }
    // Must be decided before ExpandModel, which may clear the flag again and passes the packet's
    // flags on to the copies made for single groups.
    if (packet->m_depth > kDrawOnceDepth)
        packet->m_flags |= RenderPacket::kDrawOnceFlag;
    ExpandModel(*packet, flags, *model);
    m_submitter.SetDrew(true);
}

// Draws one placed object and shares its per-object set with the previous draw where it can. The
// reused set saves rebuilding the matrices, tint and alpha when the same transform block comes in
// again with matching request values. Vertex scale and damage go into a second set made for every
// draw.
void DrawSubmission::DrawInstance(const DrawRequest& request, const TransformBlock* transform,
                                  const DrawLightInstance* light, const DrawSubmitModel* model)
{
    if (model == nullptr)
        return;
    uint32_t flags = ModelDrawFlags(request);
    // The block's matrix takes precedence over the request's. Depth, object matrices and shadow
    // below must all use this one, or the shadow would part from the object.
    const Matrix44& world = transform != nullptr ? transform->m_objectToWorld : request.m_world;
    RenderPacket* const packet =
        BeginPacket(0, request.m_frame, ComputeDepth(model, world.m_rows[3]),
                    {ESharedSet_Camera, ESharedSet_Lit, ESharedSet_Projector, ESharedSet_DefaultUv,
                     ESharedSet_IdentityEnvironment});
    if (packet == nullptr)
        return;
    if (IsNightTime() && model->m_type != DrawSubmitModel::kTypeNoProjection)
        packet->m_extraEffectMask = kComponentBitTextureProjection;

    light = ModelLight(*model, light);
    const bool lit = light != nullptr && light->Lights();
    ParameterSetList& sets = *packet->Get<EPacketComponent_ParameterBlock>();
    // The set is shared only through a transform block: without one each object's matrix is its own.
    if (transform != nullptr && transform == g_lastInstanceTransform && g_lastInstanceSet != nullptr &&
        SameInstance(request, m_lastRequest))
    {
        // The effect bit belongs to the packet, not to the set, so a new packet that reuses the
        // set needs the bit set again.
        sets.AddSet(g_lastInstanceSet);
        if (lit)
            packet->m_extraEffectMask |= kComponentBitAM2;
    }
    else if (ParameterSet* set = sets.NewSet())
    {
        // Remembered only once a new set exists; if none could be made, the earlier transform, set
        // and request still belong together.
        g_lastInstanceTransform = transform;
        g_lastInstanceSet = set;
        m_lastRequest = request;
        SetObjectMatrices(*set, world);
        AddVertexLighting(*packet, *set, *model);
        set->AddFloat(Names::kAlpha, (request.m_flags & DrawRequestFlags::kUseAlpha) != 0 ? request.m_alpha : 1.0f);
        // The fourth component is the mean of the two damage values: 0.2 and 0.6 give 0.4. The
        // second set below carries them separately.
        set->AddVector(Names::kColourWeights, {request.m_tint.x, request.m_tint.y, request.m_tint.z,
                                               (request.m_damage[0] + request.m_damage[1]) * 0.5f});
        AddLightInstance(*packet, *set, light);
    }
    if (ParameterSet* set = sets.NewSet())
    {
        // SameInstance does not compare models, so a scale kept in the reused set could be that of
        // another model.
        set->AddVector(Names::kVertexScaleFactor, model->m_vertexScale);
        set->AddVector(Names::kDamageFactor, {request.m_damage[0], request.m_damage[1], 0.0f, 0.0f});
    }
    if ((flags & DrawRequestFlags::kCastShadow) != 0)
    {
        // DrawShadow reads its matrix from the request, so it gets a copy holding the matrix
        // actually drawn with, which may have come from the transform block.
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

// Draws a character from a bone palette. Unlike the other model draws it uses the request's flags
// as they are, without the detail swap of ModelDrawFlags, and adds the depth bias, so a character
// at depth 100 is sorted as if at 120.
void DrawSubmission::DrawSkinned(const DrawRequestExtended& request, const DrawLightInstance* light,
                                 const DrawSubmitModel* model)
{
    if (model == nullptr)
        return;
    RenderPacket* const packet =
        BeginPacket(0, request.m_frame, ComputeDepth(model, request.GetPosition()) + kSkinnedDepthBias,
                    {ESharedSet_Camera, ESharedSet_Lit, ESharedSet_Projector, ESharedSet_DefaultUv,
                     ESharedSet_Empty});
    if (packet == nullptr)
        return;

    light = ModelLight(*model, light);
    if (ParameterSet* set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet())
    {
        SetObjectMatrices(*set, request.m_world);
        AddVertexLighting(*packet, *set, *model);
        const Vector4& scale = model->m_vertexScale;
        // The character's own scale multiplies x, y and z, while w passes through: (2, 2, 2, 1) at
        // scale 0.5 becomes (1, 1, 1, 1).
        set->AddVector(Names::kVertexScaleFactor,
                       {scale.x * request.m_scale, scale.y * request.m_scale, scale.z * request.m_scale, scale.w});
        if (request.m_bones != nullptr && request.m_boneCount != 0)
            set->AddMatrices(Names::kWorldMatrixArray, request.m_bones, request.m_boneCount);
        set->AddFloat(Names::kAlpha, (request.m_flags & DrawRequestFlags::kUseAlpha) != 0 ? request.m_alpha : 1.0f);
        AddLightInstance(*packet, *set, light);
    }
    uint32_t flags = request.m_flags;
    if ((flags & DrawRequestFlags::kCastShadow) != 0)
    {
        // A plain request is enough here, since DrawShadow reads just the position and the world
        // matrix. The bones go along separately so that the shadow follows the pose.
        DrawRequest shadowRequest{};
        shadowRequest.m_world = request.m_world;
        DrawShadow(shadowRequest, model, kInstanceShadowOffset, request.m_bones, request.m_boneCount);
        flags &= ~DrawRequestFlags::kCastShadow;
    }
    // This depth already includes the bias of 20, while DrawShadow tests the depth without it. A
    // character less than 20 short of kFarShadowDepth is therefore flagged draw-once and can still
    // cast a shadow.
    if (packet->m_depth > kFarShadowDepth)
        packet->m_flags |= RenderPacket::kDrawOnceFlag;
    ExpandModel(*packet, flags, *model);
    m_submitter.SetDrew(true);
}

// Queues the model's shadow volume in the shadow pass: the model is shifted along the shadow
// direction by the offset and given the length by which to extrude it. Models deeper than
// kFarShadowDepth cast none. Null bones or a zero count give an unskinned volume.
void DrawSubmission::DrawShadow(const DrawRequest& request, const DrawSubmitModel* model, float offset,
                                const Matrix44* bones, uint32_t boneCount)
{
    if (model == nullptr || ComputeDepth(model, request.GetPosition()) > kFarShadowDepth)
        return;
    RenderPacket* const packet = BeginPacket(
        kShadowPass, 0, 0.0f, {ESharedSet_Camera, ESharedSet_Lit, ESharedSet_DefaultUv, ESharedSet_Empty});
    if (packet == nullptr)
        return;
    const Vector4& shadowDirection = m_view.GetShadow().m_direction;
    Matrix44 moved = request.m_world;
    // With direction (0, -1, 0) and an offset of 0.5, a model at height 10 casts from height 9.5.
    moved.m_rows[3] = moved.m_rows[3].Add3(shadowDirection.Scale3(offset));
    // The shift concerns the position alone, so the fourth component is put back from the original
    // matrix.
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
        // Measured from the shifted position, the same one that the object matrices above use.
        set->AddFloat(Names::kExtrusion, ExtrusionLength(moved.m_rows[3], *model));
    }
    // Passing the shadow bit alone, not the request's flags, limits the expansion to the lists
    // marked for shadows.
    ExpandModel(*packet, DrawRequestFlags::kCastShadow, *model);
}

// ---- Expansion into primitive groups --------------------------------------------------------------

void DrawSubmission::ExpandModel(RenderPacket& packet, uint32_t flags, const DrawSubmitModel& model)
{
    // Changes the template packet itself, before any group is queued, so that every group of this
    // model sees the flag cleared.
    if (Tweakable(ERendererTweakable_EnableShadowCulling) == 0)
        packet.m_flags &= ~RenderPacket::kDrawOnceFlag;
    for (const DrawSubmitList& list : model.m_lists)
    {
        // One shared bit is enough to select a list, and a list that matches on several bits is
        // still expanded once.
        if ((list.m_flagMask & flags) == 0 || list.m_entries == nullptr)
            continue;
        for (uint32_t e = 0; e < list.m_entryCount; ++e)
        {
            const ModelDrawEntryInfo& entry = list.m_entries[e];
            // Entries name a run of groups: a first group of 4 and a count of 3 visit 4, 5 and 6.
            // Indices for which the model has no group are passed over.
            for (uint32_t g = 0; g < entry.m_groupCount; ++g)
                if (const PrimitiveGroup* group = model.GetGroup(entry.m_firstGroup + g))
                    QueueGroup(packet, *group);
        }
    }
}

// Submits the template packet itself for ordinary groups. A group that needs other lighting, a
// scrolling texture or the white texture gets its own packet with an adjusted list of sets; the
// template stays unchanged, so the next group starts from the original sets.
void DrawSubmission::QueueGroup(RenderPacket& packet, const PrimitiveGroup& group)
{
    const RenderMaterial* const first =
        group.m_materialList != nullptr ? group.m_materialList->GetEntry(0) : nullptr;
    MaterialParameterSet* const material = FindMaterial(group.m_materialHandle);
    if (first == nullptr || material == nullptr)
        return;
    GeometryRecord* const geometry = const_cast<GeometryRecord*>(&group.m_geometry);
    const uint32_t bin = first->m_renderBin;
    // Zero means no scrolling. A scrolling material gives a phase above 0 and up to 1, so the two
    // cases cannot be confused.
    const float scroll = ScrollPhase(*material, packet.m_frame);
    // Bins with their own lighting: full-bright bins, trees and tree walls.
    const bool fullBright = IsFullBrightBin(bin);
    const bool tree = bin == kRenderBinTrees || bin == kRenderBinTreeWalls;
    // "Draw untextured": the main pass draws with the white default material's texture, in the
    // group's own bin and with its material's depth and blend state.
    const RenderMaterial* const white = UntexturedMaterial(packet, bin);
    if (!fullBright && !tree && scroll == 0.0f && white == nullptr)
    {
        m_services.m_queue->Submit(&packet, geometry, material);
        return;
    }

    RenderPacket* const copy = NewPacket(0);
    if (copy == nullptr)
        return;
    // The copy is made field by field, so a packet field that has to reach these groups must be
    // listed here. The pass index is among them, because NewPacket was given 0 even for a shadow
    // packet.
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
        // Shared sets are recognised by pointer. The null test matters because a shared set that
        // does not exist would otherwise match an empty slot in the list.
        if (set == m_shared[ESharedSet_Lit] && set != nullptr)
        {
            // Trees leave the shared lighting out altogether; AddTreeLighting supplies a
            // replacement after the loop.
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
        AddTreeLighting(*copy, sets, from, bin == kRenderBinTreeWalls);
    // Bound after the material's own values, so its diffuse texture gives way to the white one.
    if (white != nullptr)
        if (ParameterSet* texture = sets.NewSet())
            texture->AddTextureHandle(Names::kDiffuseSampler, white->m_texture);
    m_services.m_queue->Submit(copy, geometry, material);
}

// Gives the white material for a bin, or null when the group should keep its texture: without
// renderer state, with untextured drawing off, or in a pass other than 0.
const RenderMaterial* DrawSubmission::UntexturedMaterial(const RenderPacket& packet, uint32_t bin) const
{
    RendererState* const state = m_services.m_state;
    if (state == nullptr || !state->IsDrawingUntextured() || packet.m_passIndex != 0)
        return nullptr;
    // The low eight bits of the bin pick the entry, so each bin from 0 to 255 has a key of its
    // own.
    return state->GetMaterial(RenderHandle::kDefaultListKey + (bin & 0xFFu), 0, false);
}

// Writes the lighting for a tree group in place of the shared lit set. Walls keep a directional
// light for the shader to apply. Other trees have it folded into one ambient colour, worked out
// here from the view angle and the tree's position.
void DrawSubmission::AddTreeLighting(RenderPacket& packet, ParameterSetList& sets, const ParameterSetList& from,
                                     bool walls)
{
    ParameterSet* const set = sets.NewSet();
    if (set == nullptr)
        return;
    const LightingBlock& lighting = m_view.GetLighting();
    const float bias = AmbientBias();
    // The bias moves strength from ambient to directional light: at 0.2, ambient is scaled by 0.8
    // and directional by 1.2.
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
        // Searches from the last set to the first and stops at the first object matrix found. The
        // test before the decrement lets the unsigned index end cleanly at 0 and handles an empty
        // list. With no matrix the position stays at the origin.
        for (uint32_t i = from.GetCount(); i-- > 0;)
        {
            const ParameterValue* const world =
                from.GetSet(i) != nullptr ? from.GetSet(i)->Find(Names::kObjectToWorld) : nullptr;
            if (world != nullptr && world->m_data.m_matrices != nullptr)
            {
                // Twelve floats in is the start of the fourth row of a 4x4 matrix, which holds the
                // translation.
                const float* const row3 = world->m_data.m_matrices + 12;
                position = {row3[0], row3[1], row3[2], 0.0f};
                break;
            }
        }
        const RenderParameterBlock& parameters = *m_services.m_parameters;
        const Vector4 toCamera = Normalised3(m_view.GetCamera().m_cameraToWorld.m_rows[3].Subtract(position));
        // The share of directional light follows the angle between light direction and camera and
        // is held at 0 or above. With a range and an offset of 0.5, a dot product of 1 gives 1 and
        // one of -1 gives 0.
        const float t = std::max(0.0f, lightDirection.Dot3(toCamera) * parameters.GetFloat(ERenderParameter_TreeRange) +
                                           parameters.GetFloat(ERenderParameter_TreeOffset));
        // Depends on x alone, so a tree keeps its shade from frame to frame. At x = 10 the product
        // is about 31.416 and n about 0.416; x = -10 gives the same, as the sign is dropped.
        const float n = std::fabs(position.x * kTreeVariationScale - std::trunc(position.x * kTreeVariationScale));
        const float u = n * parameters.GetVector(ERenderParameter_TreeColourVariation).x;
        const float e = n * parameters.GetFloat(ERenderParameter_TreeBrightnessVariation);
        // Green and blue lose u more than red does: e = 0.1 and u = 0.05 keep (0.9, 0.85, 0.85,
        // 1).
        const Vector4 keep = kOne.Subtract({e, e + u, e + u, 0.0f});
        // The directional light is already part of the ambient colour below, so it is zeroed here
        // to keep it from being added twice.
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
    // The template may carry an instance light. Zeroing its colour and direction and clearing its
    // effect bit on the copy keeps that light off trees.
    set->AddVector(Names::kLightInstanceColour, kZero);
    set->AddVector(Names::kLightInstanceDirection, kZero);
    packet.m_extraEffectMask &= ~kComponentBitAM2;
}

// ---- Model maths ----------------------------------------------------------------------------------

void DrawSubmission::FillInstanceTransform(TransformBlock& block, const DrawRequest& request,
                                           const DrawSubmitModel* model, uint32_t flags) const
{
    block.m_objectToWorld = request.m_world;
    block.m_positionOffset = kZero;
    block.m_offsetScale = 0.0f;
    block.m_zero[0] = 0;
    block.m_zero[1] = 0;
    // The depth is computed unless the flags forbid it or there is no model; in those cases the
    // depth supplied in the request is used.
    block.m_depth = (flags & DrawRequestFlags::kNoInstanceDepth) == 0 && model != nullptr
                        ? ComputeDepth(model, request.GetPosition())
                        : request.m_instanceDepth;
}

// Passes the box's size, not its corners: x from -2 to 3 counts as 5. A model without a box has
// size zero, which leaves its type, its height and the slope of the shadow direction to decide the
// length.
float DrawSubmission::ExtrusionLength(const Vector4& position, const DrawSubmitModel& model) const
{
    Vector4 minimum = kZero;
    Vector4 maximum = kZero;
    if (model.m_box != nullptr)
        BoxExtent(*model.m_box, minimum, maximum);
    return ShadowExtrusionLength(maximum.Subtract(minimum), model.m_type, position.y,
                                 m_view.GetShadow().m_direction.y);
}

// Turns shader time into a texture offset that falls from 1 towards 0 and then starts again.
// Materials without a pass block for this frame, or with just one of the two scroll bits, return
// 0.
float DrawSubmission::ScrollPhase(const MaterialParameterSet& material, uint32_t frame) const
{
    const MaterialPassBlock* const record = material.GetPassBlock(frame, 0);
    if (record == nullptr || (record->m_renderFlags & kScrollBits) != kScrollBits)
        return 0.0f;
    // A speed field of 5 gives 5 / 15, or one third. At time 10 the product with the rate is 1.6,
    // its fraction 0.6 and the phase 0.4. A speed of 0 gives a constant phase of 1.
    const float speed = float((record->m_renderFlags >> kScrollSpeedShift) & kScrollSpeedMask) / kScrollSpeedSteps;
    const float time = m_services.m_state != nullptr ? m_services.m_state->GetShaderTime() : 0.0f;
    return 1.0f - Fraction(time * speed * kScrollRate);
}
