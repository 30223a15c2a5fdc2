#include "characters/animation/CharacterModelState.h"

#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/AnimationPose.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/Skeleton.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceRegistry.h"
#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "render/services/VisualEffectSeams.h"
#include "core/registry/ServiceIds.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LookupTables.h"
#include "world/static/PropModelTable.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

namespace
{
constexpr double kSecondsPerTick = 0.008333334;
/// Bones whose positions the model state keeps (hand, hand, foot), the head and its end.
constexpr uint32_t kKeptBones[3] = {7, 14, 8};
constexpr uint32_t kHeadBone = 20;
constexpr uint32_t kHeadEndBone = 21;
constexpr uint32_t kBodyPassMask = 0x41F;
constexpr int32_t kCachedFlags = 4;
constexpr int32_t kSecondPassFlags = 32;
constexpr uint32_t kSecondPassBit = 0x20;
/// The cached slots whose clips cycle; the others hold a still pose at mid clip.
constexpr int32_t kCyclingSlots = 3;
constexpr float kStillPhase = 0.5f;
constexpr float kShadowRaise = 0.1f;
constexpr float kShadowHalfSize = 0.3f;
constexpr float kShadowStrength = 0.5f;
/// A static model drawn whole, at its first level of detail.
constexpr uint32_t kWeaponDrawFlags = 4;
constexpr uint32_t kNoModel = 0xFFFF;

/// The static pose cache.
struct PoseCache
{
    Matrix44 m_local[CharacterModelState::kCachedSlots][CharacterModelState::kBoneCount];
    float m_phase[CharacterModelState::kCachedSlots];
    /// The clip each slot was built from (a slot is built again when its clip changes).
    uint32_t m_clipKey[CharacterModelState::kCachedSlots];

    PoseCache() { Reset(); }
    void Reset()
    {
        for (int32_t s = 0; s < CharacterModelState::kCachedSlots; ++s)
        {
            for (Matrix44& m : m_local[s])
                m = Matrix44::Identity();
            m_phase[s] = -1.0f;
            m_clipKey[s] = 0;
        }
    }
};

PoseCache& Cache()
{
    static PoseCache s_cache;
    return s_cache;
}

CharacterPoseDrawCache* s_currentDrawCache = nullptr;

Matrix44 BoneMatrix(const BoneTransform& bone)
{
    return Matrix44::FromQuaternionAndPosition(bone.m_rotation, bone.m_position);
}

const Skeleton* SkeletonOf(const AnimationPlayer* player)
{
    return player != nullptr ? player->GetSkeleton() : nullptr;
}

/// The scene's lighting at a place, or a fixed ambient light without a light gatherer.
DrawLightInstance LightAt(const Vector4& at)
{
    DrawLightInstance light;
    if (const auto* gatherer = GetService<LightGatherer>(EWorldService_LightGatherer))
        gatherer->FillInstanceLighting(at, light);
    else
    {
        light.m_ambientColour = LightGatherer::kFixedAmbientColour;
        light.m_direction = Vector4{0.0f, -1.0f, 0.0f, 0.0f};
        light.m_colour = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        light.m_mode = DrawLightInstance::kModeAdded;
    }
    return light;
}

uint32_t BoneCountOf(const Skeleton* skeleton)
{
    if (skeleton == nullptr)
        return 0;
    return std::min<uint32_t>(skeleton->GetBoneCount(), CharacterModelState::kBoneCount);
}
} // namespace

CharacterPoseDrawCache* CharacterPoseDrawCache::GetCurrent()
{
    return s_currentDrawCache;
}

void CharacterPoseDrawCache::SetCurrent(CharacterPoseDrawCache* cache)
{
    s_currentDrawCache = cache;
}

void CharacterModelState::InvalidateCachedPoses()
{
    Cache().Reset();
}

const Matrix44* CharacterModelState::GetCachedPose(int32_t slot)
{
    return slot >= 0 && slot < kCachedSlots ? Cache().m_local[slot] : nullptr;
}

float CharacterModelState::GetCachedPhase(int32_t slot)
{
    return slot >= 0 && slot < kCachedSlots ? Cache().m_phase[slot] : -1.0f;
}

double CharacterModelState::Now()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? double(clock->m_worldTickCount) * kSecondsPerTick : 0.0;
}

void CharacterModelState::Initialise(int32_t type, AnimationPlayer* player)
{
    m_player = player;
    CharacterModelRoster* const roster = CharacterModelRoster::Get();
    if (roster != nullptr && !roster->IsResident(type))
        type = roster->FindResidentType();
    m_characterType = type;
    m_lastLiveTime = -1.0;
    m_lastCachedTime = -1.0;
    m_fireRequested = false;
    m_poseFilled = false;
    m_specialPoints = false;
    m_secondPassModel = false;
    m_lastSkin = nullptr;
    m_muzzlePoint = Vector4{0.0f, 1.7f, 0.35f, m_muzzlePoint.w};
    for (Vector4& position : m_bonePositions)
        position = Vector4{0.0f, 1.7f, 0.35f, position.w};
    m_sizeFactor = roster != nullptr ? roster->RandomScale(type) : 1.0f;
}

void CharacterModelState::Clear()
{
    m_player = nullptr;
    m_fireRequested = false;
    m_poseFilled = false;
    m_lastSkin = nullptr;
}

void CharacterModelState::RequestFireEffects(const Matrix44& matrix, const Vector4& point, NameKey locator,
                                             int32_t weaponClass, float flash)
{
    m_fireMatrix = matrix;
    m_firePoint = point;
    m_fireLocator = locator;
    m_fireClass = weaponClass;
    m_fireFlash = flash;
    m_fireRequested = true;
}

Matrix44 CharacterModelState::BoneBindMatrix(uint32_t bone) const
{
    const Skeleton* const skeleton = SkeletonOf(m_player);
    if (skeleton == nullptr || bone >= skeleton->GetBoneCount())
        return Matrix44::Identity();
    return skeleton->GetWorldBind(bone);
}

void CharacterModelState::OutputBindBones(CharacterModelDrawResult* result) const
{
    if (result == nullptr)
        return;
    result->m_bone20 = BoneBindMatrix(kHeadBone);
    result->m_second = BoneBindMatrix(kHeadEndBone);
}

bool CharacterModelState::EvaluateLive(float fraction, Matrix44 (&local)[kBoneCount]) const
{
    const Skeleton* const skeleton = SkeletonOf(m_player);
    if (skeleton == nullptr)
        return false;
    EvaluatePose(*m_player, fraction);
    const uint32_t count = BoneCountOf(skeleton);
    for (uint32_t i = 0; i < count; ++i)
        local[i] = GetPoseBoneMatrix(i);
    for (uint32_t i = count; i < uint32_t(kBoneCount); ++i)
        local[i] = Matrix44::Identity();
    return true;
}

void CharacterModelState::Skin(const Matrix44 (&local)[kBoneCount], Matrix44 (&skin)[kBoneCount],
                               const Matrix44* headOverride)
{
    const Skeleton* const skeleton = SkeletonOf(m_player);
    const uint32_t count = BoneCountOf(skeleton);
    Matrix44 world[kBoneCount];
    for (uint32_t i = 0; i < uint32_t(kBoneCount); ++i)
    {
        world[i] = local[i];
        if (i >= count)
        {
            skin[i] = Matrix44::Identity();
            continue;
        }
        const int32_t parent = skeleton->GetParent(i);
        // A parent that does not come before its child has no world matrix yet: the bone stays local.
        if (parent >= 0 && uint32_t(parent) < i)
            world[i] = Matrix44::Multiply(local[i], world[parent]);
        if (i == kHeadBone && headOverride != nullptr)
        {
            const Vector4 position = world[i].m_rows[3];
            world[i] = *headOverride;
            world[i].m_rows[3] = position;
        }
        else if (i == kHeadEndBone && headOverride != nullptr && parent == int32_t(kHeadBone))
            world[i] = Matrix44::Multiply(skeleton->GetLocalBind(i), world[kHeadBone]);
        skin[i] = Matrix44::Multiply(skeleton->GetInverseBind(i), world[i]);
    }
    for (uint32_t k = 0; k < 3; ++k)
        if (kKeptBones[k] < count)
            m_bonePositions[k] = world[kKeptBones[k]].m_rows[3];
    m_poseFilled = true;
}

bool CharacterModelState::Submit(RenderView& view, const CharacterModelDrawArgs& args, const Matrix44* skin)
{
    // The shader takes each bone's whole way to the world: skin × the character's matrix.
    for (int32_t i = 0; i < kBoneCount; ++i)
        m_boneToWorld[i] = Matrix44::Multiply(skin[i], *args.m_matrix);
    DrawRequestExtended request;
    request.m_world = *args.m_matrix;
    request.m_handle = (kModelIdBase + uint32_t(m_characterType)) << 16;
    request.m_boneCount = uint32_t(kBoneCount);
    request.m_bones = m_boneToWorld;
    m_lastSkin = skin;
    request.m_flags = uint32_t(args.m_flags) & kBodyPassMask;
    if (request.m_flags == 0)
        request.m_flags = kSecondPassBit;
    request.m_alpha = args.m_fade;
    if (args.m_fade < 1.0f)
        request.m_flags |= DrawRequestFlags::kUseAlpha;
    request.m_frame = uint32_t(args.m_modelValue);
    if (!view.AcceptExtendedRequest(request))
        return false;
    const DrawLightInstance light = LightAt(args.m_matrix->m_rows[3]);
    view.DrawExtendedModelLit(request, light);
    ++m_submissions;
    m_lastHandle = request.m_handle;
    m_lastBones = request.m_boneCount;
    if (args.m_blobShadow)
    {
        if (auto* effects = static_cast<VisualEffectsManager*>(ServiceTable[VisualEffectsManager::kServiceNumber]))
        {
            BlobShadowDesc shadow;
            shadow.m_axisA = args.m_matrix->m_rows[0];
            shadow.m_normal = args.m_matrix->m_rows[1];
            shadow.m_axisB = args.m_matrix->m_rows[2];
            shadow.m_centre = args.m_matrix->m_rows[3];
            shadow.m_centre.y += kShadowRaise;
            shadow.m_halfLengthA = kShadowHalfSize;
            shadow.m_halfLengthB = kShadowHalfSize;
            shadow.m_alpha = kShadowStrength;
            shadow.m_kind = 0;
            effects->AddBlobShadow(shadow);
        }
    }
    return true;
}

uint32_t CharacterModelState::WeaponModelId(int32_t weaponModel)
{
    // The look-up table is known by its chunk interface.
    const auto* const table = static_cast<const IdLookupTable*>(GetServiceInSlot<ChunkResource>(EService_IdLookupTable));
    const int32_t id = table != nullptr && weaponModel >= 0 ? table->Find(uint32_t(weaponModel)) : -1;
    return id < 0 || uint32_t(id) == kNoModel ? 0 : PropModelTable::ExpandModelId(uint32_t(id));
}

void CharacterModelState::DrawWeapon(RenderView& view, const CharacterModelDrawArgs& args, const Matrix44* skin)
{
    const Skeleton* const skeleton = SkeletonOf(m_player);
    if (!args.m_drawWeapon || skeleton == nullptr)
        return;
    const LocatorRef* const locator = skeleton->GetLocators().FindByKey(args.m_weaponLocator);
    const uint32_t model = WeaponModelId(args.m_weaponModel);
    if (locator == nullptr || model == 0 || locator->GetBone() >= BoneCountOf(skeleton))
        return;
    DrawRequest request{};
    request.m_world = Matrix44::Multiply(Matrix44::Multiply(locator->GetMatrix(), skin[locator->GetBone()]), *args.m_matrix);
    request.m_handle = model;
    request.m_occluderMask = 0xFFFFFFFFu;
    request.m_flags = kWeaponDrawFlags | (uint32_t(args.m_flags) & kSecondPassBit);
    request.m_alpha = args.m_fade;
    if (args.m_fade < 1.0f)
        request.m_flags |= DrawRequestFlags::kUseAlpha;
    const DrawLightInstance light = LightAt(request.m_world.m_rows[3]);
    view.DrawModelLit(request, light);
    m_weaponMatrix = request.m_world;
    m_weaponDrawn = true;
}

bool CharacterModelState::Draw(RenderView& view, const CharacterModelDrawArgs& args, CharacterModelDrawResult* result)
{
    if (args.m_matrix == nullptr)
        return false;
    const double t = Now();
    if (args.m_cachedSlot >= 0 && args.m_cachedSlot < kCachedSlots)
    {
        const bool cachedOnly = args.m_flags == kCachedFlags;
        if (cachedOnly)
        {
            const bool drawn = DrawCachedPose(view, args, result, false);
            m_lastCachedTime = t;
            return drawn;
        }
        if (m_lastCachedTime >= 0.0 && t - m_lastCachedTime < kCrossFadeSeconds)
            return DrawCachedPose(view, args, result, true);
    }
    m_lastLiveTime = t;
    if (args.m_flags == 0)
        return false;
    Matrix44 local[kBoneCount];
    if (!EvaluateLive(args.m_fraction, local))
    {
        OutputBindBones(result);
        return false;
    }
    Skin(local, m_skin, args.m_overrideMatrix);
    const Skeleton* const skeleton = SkeletonOf(m_player);
    const uint32_t count = BoneCountOf(skeleton);
    if (result != nullptr)
    {
        // Bones 20 and 21 only when the skeleton has them.
        result->m_bone20 = kHeadBone < count ? Matrix44::Multiply(skeleton->GetWorldBind(kHeadBone), m_skin[kHeadBone])
                                             : Matrix44::Identity();
        result->m_second = kHeadEndBone < count
                               ? Matrix44::Multiply(skeleton->GetWorldBind(kHeadEndBone), m_skin[kHeadEndBone])
                               : Matrix44::Identity();
    }
    for (Matrix44& m : m_skin)
    {
        m.m_rows[3].x *= m_sizeFactor;
        m.m_rows[3].y *= m_sizeFactor;
        m.m_rows[3].z *= m_sizeFactor;
    }
    const bool drawn = Submit(view, args, m_skin);
    m_weaponDrawn = false;
    if (drawn)
        DrawWeapon(view, args, m_skin);
    // The fire effects come with the weapons' muzzle markers; a pending request is dropped.
    m_fireRequested = false;
    return drawn;
}

bool CharacterModelState::DrawCachedPose(RenderView& view, const CharacterModelDrawArgs& args,
                                         CharacterModelDrawResult* result, bool crossFade)
{
    const int32_t slot = args.m_cachedSlot;
    const double t = Now();
    PoseCache& cache = Cache();
    const Skeleton* const skeleton = SkeletonOf(m_player);
    const uint32_t count = BoneCountOf(skeleton);
    if (skeleton == nullptr)
    {
        OutputBindBones(result);
        return false;
    }
    // The slot's clip; a slot whose clip is missing or empty draws the live pose.
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    const CharacterModelRoster::EraClip* clip = roster != nullptr ? &roster->GetEraClip(slot) : nullptr;
    const bool usable = clip != nullptr && !clip->m_clip.IsNull() && clip->m_duration > 0.0f;
    float phase = kStillPhase;
    if (usable && slot < kCyclingSlots)
        phase = float(std::fmod(t, double(clip->m_duration)) / double(clip->m_duration));
    Matrix44 local[kBoneCount];
    if (!usable)
    {
        if (!EvaluateLive(args.m_fraction, local))
            return false;
        Skin(local, m_skin);
        return Submit(view, args, m_skin);
    }
    const NameKey key = clip->m_clip.GetKey();
    if (cache.m_phase[slot] != phase || cache.m_clipKey[slot] != key)
    {
        AnimationPose pose;
        SampleClipIntoPose(clip->m_clip.GetClip(), *skeleton, phase, 0.0f, pose, 0, nullptr, 0);
        for (uint32_t i = 0; i < count; ++i)
            cache.m_local[slot][i] = BoneMatrix(pose.m_bones[i]);
        cache.m_phase[slot] = phase;
        cache.m_clipKey[slot] = key;
    }
    float g = 1.0f;
    Matrix44 live[kBoneCount];
    if (m_lastLiveTime >= 0.0 && t - m_lastLiveTime < kCrossFadeSeconds)
    {
        if (EvaluateLive(args.m_fraction, live))
            g = float(2.0 * (t - m_lastLiveTime));
    }
    else if (crossFade && m_lastCachedTime >= 0.0 && t - m_lastCachedTime < kCrossFadeSeconds)
    {
        if (EvaluateLive(args.m_fraction, live))
            g = float(1.0 - 2.0 * (t - m_lastCachedTime));
    }
    CharacterPoseDrawCache* const shared = CharacterPoseDrawCache::GetCurrent();
    const Matrix44* skin = nullptr;
    if (g == 1.0f && shared != nullptr && shared->m_filled[slot])
        skin = shared->m_skin[slot];
    else
    {
        for (uint32_t i = 0; i < uint32_t(kBoneCount); ++i)
        {
            local[i] = cache.m_local[slot][i];
            if (g < 1.0f)
                for (int row = 0; row < 4; ++row)
                    local[i].m_rows[row] = local[i].m_rows[row].Lerp(live[i].m_rows[row], 1.0f - g);
        }
        Skin(local, m_skin);
        skin = m_skin;
        if (g == 1.0f && shared != nullptr)
        {
            for (int32_t i = 0; i < kBoneCount; ++i)
                shared->m_skin[slot][i] = m_skin[i];
            shared->m_filled[slot] = true;
            skin = shared->m_skin[slot];
        }
    }
    if (m_sizeFactor < 0.999f || m_sizeFactor > 1.001f)
    {
        for (int32_t i = 0; i < kBoneCount; ++i)
        {
            Matrix44 m = skin[i];
            m.m_rows[3].x *= m_sizeFactor;
            m.m_rows[3].y *= m_sizeFactor;
            m.m_rows[3].z *= m_sizeFactor;
            m_skin[i] = m;
        }
        skin = m_skin;
    }
    OutputBindBones(result);
    return Submit(view, args, skin);
}
