// Draw submission of geometry the draw geometry source holds: particle systems, dynamic buffers,
// screen sprites and polygons, and the one-variant materials made for bare textures.

#include "render/queue/DrawSubmission.h"

#include "render/queue/DrawSubmissionParameters.h"
#include "render/device/FrameArena.h"
#include "render/device/RenderFlags.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderPass.h"
#include "render/queue/RenderQueue.h"
#include "render/queue/RenderQueueKey.h"
#include "render/core/RenderView.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RendererState.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewParameters.h"
#include "render/resources/SharedTextureTable.h"
#include "render/resources/SpriteMaterial.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace DrawSubmissionParameters;

namespace
{
/// Fog of dynamic geometry: start and end in world units, no clamp.
constexpr float kDynamicFogStart = 10.0f;
constexpr float kDynamicFogEnd = 100.0f;
/// Sprite colours run from 0 to this.
constexpr float kFullColourByte = 255.0f;
/// Corners a polygon needs for one triangle.
constexpr uint32_t kPolygonMinPoints = 3;
/// States of a material made for no texture: bin and render flags (depth test always passes, two-sided,
/// no depth writes).
constexpr uint32_t kUntexturedBin = 57;
constexpr uint32_t kUntexturedFlags = RenderFlag::kZAlways | RenderFlag::kTwoSided | RenderFlag::kZWriteOff01;
/// A texture material's depth test always passes unless it draws in kRenderBinAfterOpaque.
constexpr uint32_t kTextureMaterialFlag = RenderFlag::kZAlways;
/// Alignment of the frame-arena memory of a made material, bytes.
constexpr uint32_t kMadeMaterialAlignment = 16;
/// Where byte 26 of a material record (the material word of its flag word) lies in its shading bytes.
constexpr uint32_t kMaterialWordByte = 26 - 8;
/// 8-bit ARGB of a colour whose components run from 0 to `full` (clamped).
uint32_t PackColour(const Vector4& colour, float full = 1.0f)
{
    auto byte = [full](float c) { return uint32_t(std::clamp(c / full, 0.0f, 1.0f) * 255.0f); };
    return byte(colour.w) << 24 | byte(colour.x) << 16 | byte(colour.y) << 8 | byte(colour.z);
}

/// Frame memory for `count` screen vertices; null when the arena is exhausted.
ScreenVertex* AllocateScreenVertices(uint32_t count)
{
    return static_cast<ScreenVertex*>(
        FrameArena::Instance().Allocate(count * uint32_t(sizeof(ScreenVertex)), alignof(ScreenVertex)));
}
} // namespace

void DrawSubmission::RekeyRecord(MaterialPassBlock& record, EffectKey key)
{
    record.m_effectKey = key;
    record.m_sortBin = record.m_renderBin;
    record.m_renderFlags |= kRekeyedFlag;
}

// ---- Particles and dynamic geometry ---------------------------------------------------------------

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
    MaterialParameterSet* const material = FindMaterial(materialKey);
    if (material == nullptr || material->m_variantCount == 0 || material->m_passBlocks == nullptr)
        return;
    RenderPacket* const packet = BeginPacket(0, request.m_frame, 0.0f, {});
    if (packet == nullptr)
        return;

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
        // Particles are written in world space: the world-to-screen matrix places their centres.
        set->AddMatrices(Names::kWorldToScreen, &camera.m_worldToScreen, 1);
    }
    packet->m_flags |= RenderPacket::kDrawOnceFlag;
    SubmitGeometryCopy(*packet, geometry, material);
}

void DrawSubmission::DrawDynamic(const DrawRequest& request, const DrawLightInstance* /*light*/)
{
    GeometryRecord geometry{};
    uint32_t materialKey = 0;
    if (request.m_flags == 0 || m_services.m_geometry == nullptr ||
        !m_services.m_geometry->GetDynamicGeometry(request.m_handle, geometry, materialKey) ||
        geometry.m_primitiveCount == 0)
        return;
    RenderPacket* const packet =
        BeginPacket(0, request.m_frame, ComputeDepth(nullptr, request.GetPosition()), {ESharedSet_Camera});
    if (packet == nullptr)
        return;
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

    MaterialParameterSet* material = FindMaterial(materialKey);
    if (material == nullptr)
        material = MakeMaterialForTexture(sets, request.m_frame, materialKey, StaticEffectKey(0));
    if (material == nullptr)
        return;
    if (MaterialPassBlock* record = const_cast<MaterialPassBlock*>(material->GetPassBlock(request.m_frame, 0)))
    {
        record->m_sortBin = record->m_renderBin;
        record->m_renderFlags |= kRekeyedFlag;
    }
    SubmitGeometryCopy(*packet, geometry, material);
}

// ---- Screen sprites and polygons ------------------------------------------------------------------

void DrawSubmission::DrawSprite(const SpriteDrawRequest& request, uint32_t target)
{
    if (request.m_corners == nullptr || request.m_spriteCount == 0 || m_services.m_geometry == nullptr)
        return;
    // A sprite that names a picture the renderer does not hold draws nothing: with no texture to
    // bind, its quad would show whatever texture an earlier draw left bound. (Without the renderer's
    // state nothing can be told, and the sprite draws.)
    MaterialParameterSet* material = FindMaterial(request.m_materialKey);
    const RenderMaterial* picture = nullptr;
    if (material == nullptr)
    {
        picture = FindSpritePicture(request);
        if (picture == nullptr && NamesPicture(request.m_materialKey) && m_services.m_state != nullptr)
            return;
    }
    const uint32_t count = request.m_spriteCount * SpriteDrawRequest::kCornersPerSprite;
    ScreenVertex* const vertices = AllocateScreenVertices(count);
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
    RenderPacket* const packet = BeginPacket(0, request.m_frame, kSpriteBinKeepDepth, {});
    if (packet == nullptr)
        return;
    const EffectKey spriteKey = PlainEffectKey(EEffectType_Sprite);
    if (material != nullptr)
    {
        if (MaterialPassBlock* record = const_cast<MaterialPassBlock*>(material->GetPassBlock(request.m_frame, 0)))
            RekeyRecord(*record, spriteKey);
    }
    else
    {
        material = MakeSpriteMaterial(*packet->Get<EPacketComponent_ParameterBlock>(), request, picture, spriteKey);
    }
    SubmitGeometryCopy(*packet, geometry, material);
}

void DrawSubmission::SubmitByHandle(const PolygonDrawRequest& request, uint32_t handle)
{
    if (request.m_points == nullptr || request.m_pointCount < kPolygonMinPoints || m_services.m_geometry == nullptr)
        return;
    const uint32_t triangles = request.m_pointCount - 2;
    const uint32_t count = triangles * 3;
    ScreenVertex* const vertices = AllocateScreenVertices(count);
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
    auto* const record =
        static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), kGeometryRecordAlignment));
    RenderPacket* const packet = AllocPacket(PacketComponentBit(EPacketComponent_Substance), nullptr, 0);
    if (record == nullptr || packet == nullptr)
        return;
    *record = geometry;
    ++m_packetsCreated;
    packet->m_kind = ERenderPacketKind_Sprite;
    packet->m_effectType = EEffectType_Sprite;
    packet->m_viewIndex = m_submitter.GetViewId();
    packet->m_sortHashSource = 0;
    // The sprite runs bind the packet's alpha as the draw's opacity: the corners' colours carry
    // the polygon's own.
    packet->m_alpha = 1.0f;
    SubstanceBlock& substance = *packet->Get<EPacketComponent_Substance>();
    substance.m_material = material;
    substance.m_handle = request.m_textureHandle;
    m_services.m_queue->Submit(packet, record, nullptr);
    m_submitter.SetDrew(true);
}

// ---- Materials made for bare textures -------------------------------------------------------------

MaterialParameterSet* DrawSubmission::MakeMaterialForTexture(ParameterSetList& list, uint32_t frame,
                                                             uint32_t textureKey, EffectKey key)
{
    const RenderMaterial* const texture =
        m_services.m_state != nullptr ? m_services.m_state->GetMaterial(textureKey, 0, true) : nullptr;
    return MakeTextureMaterial(list, frame, texture, key, textureKey);
}

bool DrawSubmission::NamesPicture(uint32_t materialKey)
{
    return materialKey != kPlainSpriteKey && materialKey < RenderHandle::kDefaultListKey;
}

const RenderMaterial* DrawSubmission::FindSpritePicture(const SpriteDrawRequest& request) const
{
    RendererState* const state = m_services.m_state;
    return state != nullptr
               ? GetSpriteMaterial(*state, SpriteMaterialSource{nullptr, request.m_materialKey}, request.m_frame)
               : nullptr;
}

MaterialParameterSet* DrawSubmission::MakeSpriteMaterial(ParameterSetList& list, const SpriteDrawRequest& request,
                                                         const RenderMaterial* sprite, EffectKey key)
{
    RendererState* const state = m_services.m_state;
    MaterialParameterSet* const material = MakeOneVariantMaterial(sprite, key);
    if (material == nullptr || sprite == nullptr)
        return material;
    uint32_t texture = sprite->m_texture;
    if (RenderHandle::High(request.m_materialKey) == RenderHandle::kScreenCapture)
    {
        const PoolHandle capture = state->GetSharedTextures().GetSlotTexture(ESharedTexture_ScreenCapture);
        if (capture != kNoHandle)
            texture = uint32_t(capture);
    }
    if (ParameterSet* set = list.NewSet())
        set->AddTextureHandle(Names::kDiffuseSampler, texture);
    return material;
}

MaterialParameterSet* DrawSubmission::MakeTextureMaterial(ParameterSetList& list, uint32_t /*frame*/,
                                                          const RenderMaterial* texture, EffectKey key,
                                                          uint64_t textureKey)
{
    // One variant: every frame reads record 0.
    MaterialParameterSet* const material = MakeOneVariantMaterial(texture, key);
    if (material == nullptr)
        return nullptr;
    ParameterSet* const set = list.NewSet();
    if (set == nullptr)
        return material;
    // A bin-only key names the default material, whose white texture no registry key names; a key
    // that names no texture at all draws untextured. Both bind the white texture by its handle, or
    // the draw would sample whatever texture an earlier draw left bound.
    const bool binOnly = RenderHandle::High(uint32_t(textureKey)) == RenderHandle::kBinOnly;
    if (texture != nullptr && binOnly)
        set->AddTextureHandle(Names::kDiffuseSampler, texture->m_texture);
    else if (texture == nullptr && m_services.m_state != nullptr)
        set->AddTextureHandle(Names::kDiffuseSampler, uint32_t(m_services.m_state->GetWhiteTexture()));
    else
        set->AddTexture(Names::kDiffuseSampler, textureKey);
    return material;
}

MaterialParameterSet* DrawSubmission::MakeOneVariantMaterial(const RenderMaterial* texture, EffectKey key)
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
    if (texture != nullptr)
    {
        record.m_renderBin = texture->m_renderBin;
        record.m_blendMode = texture->m_blendMode;
        const uint32_t materialWord = texture->m_shading[kMaterialWordByte];
        record.m_renderFlags = uint32_t(texture->m_renderFlags) | (materialWord << 8) | kRekeyedFlag;
        if (record.m_renderBin != kRenderBinAfterOpaque)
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
    return material;
}
