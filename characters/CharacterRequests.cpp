/*
 * Keeps a small queue of requested clips for each of two layers, the whole body on layer 0 and an
 * overlay on layer 1, and plays them on the character's animation player. Requests only fill
 * slots; UpdateScriptedClips, meant to run once a step, starts waiting ones, marks ended ones
 * finished and turns the body by the clip's own rotation. Slots and clip handles are shared state:
 * a slot goes from free to waiting, playing and finished, and can then be reused. The state
 * queries read the same slots, and the bone samplers at the end read a clip without playing it.
 */
#include "characters/Character.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/maths/FastTrig.h"
#include "core/maths/Matrix33.h"

#include <cmath>

namespace
{
constexpr int32_t kLayers = 2;
/// The clip type of a mission's clips that plays on the overlay layer.
constexpr int32_t kOverlayClipType = 1;
constexpr float kOverlayFadeOut = 0.2f;
constexpr float kDefaultFade = -1.0f;
constexpr int32_t kReleasedAnimation = -1;
constexpr int32_t kSkeletonBone = 0;
constexpr int32_t kPelvisBone = 1;
constexpr int32_t kHeadBone = 2;
constexpr int32_t kLeftFootBone = 3;

// Without an animation system the result is a null clip, the same as for an unknown key, so
// callers need only one test.
ClipRef FindScriptedClip(NameKey key)
{
    const AnimationSystem* const system = AnimationSystem::Get();
    return system != nullptr ? system->FindClip(key) : ClipRef{};
}

/// The clip's root displacement a step, in the world by the character's rotation rows; zero for a
/// clip without length.
Vector4 RootMotionOf(const ClipRef& clip, const Matrix44& world)
{
    // Written as a negated comparison so that a NaN duration is turned away along with zero and
    // negative ones.
    const float duration = clip.GetDuration();
    if (!(duration > 0.0f))
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // The duration times 30 is the number of steps the clip lasts. A clip of 2 s that moves 3
    // units lasts 60 steps and gives 0.05 units a step.
    const Vector4 local = clip.GetRootDisplacement().Scale3(1.0f / (duration * 30.0f));
    Vector4 motion =
        world.m_rows[0].Scale3(local.x).Add3(world.m_rows[1].Scale3(local.y)).Add3(world.m_rows[2].Scale3(local.z));
    motion.w = 0.0f;
    return motion;
}

/// The clip's turn a second about the vertical; zero for a clip without length.
float TurnRateOf(const ClipRef& clip)
{
    const float duration = clip.GetDuration();
    if (!(duration > 0.0f))
        return 0.0f;
    Matrix33 rotation;
    rotation.SetFromQuaternion(clip.GetRootRotationDelta());
    // atan2 gives an angle within half a turn either way, so a larger total turn is read as the
    // shorter one. A quarter turn over 2 s gives about 0.785 radians a second.
    return std::atan2(rotation.m_rows[2].x, rotation.m_rows[2].z) / duration;
}
} // namespace

void Character::RequestSide(bool first)
{
    m_body.m_sideRequests[first ? 0 : 1] = true;
}

void Character::RequestHoldPose()
{
    m_body.m_poseRequest = true;
}

void Character::PlayScriptedClip(uint32_t key, bool force)
{
    const ClipRef clip = FindScriptedClip(key);
    // The lowest bit of the clip's flags chooses the layer. An unknown key queues nothing.
    if (!clip.IsNull())
        QueueScriptedClip(key, clip.GetFlags() & 1, force);
}

// A forced request takes the first slot, overwriting whatever it held. Any other takes the first
// slot that is neither waiting nor playing, and is dropped without notice when there is none. The
// layer is used as an index unchecked, so it must be 0 or 1.
void Character::QueueScriptedClip(uint32_t key, int32_t layer, bool force)
{
    CharacterBody::ClipRequest* chosen = nullptr;
    if (force)
        chosen = &m_body.m_clipRequests[layer][0];
    else
        for (CharacterBody::ClipRequest& request : m_body.m_clipRequests[layer])
            if (request.m_state != kRequestWaiting && request.m_state != kRequestPlaying)
            {
                chosen = &request;
                break;
            }
    if (chosen == nullptr)
        return;
    chosen->m_state = kRequestWaiting;
    chosen->m_key = key;
    chosen->m_flag = force ? 1 : 0;
}

uint32_t Character::FindAnimationClipKey(int32_t animation, int32_t clipType) const
{
    // A local copy, so clearing the seat class below does not touch the character.
    CharacterClipContext context = m_body.ClipContext();
    // The overlay clips are found without the seat set, as the on-foot overlays are.
    if (clipType == kOverlayClipType)
        context.m_seatClass = 0;
    const ClipRef clip = FindCharacterClipRef(context, animation);
    return clip.IsNull() ? 0u : clip.GetKey();
}

void Character::PlayAnimationClip(int32_t animation, int32_t clipType, bool force)
{
    const uint32_t key = FindAnimationClipKey(animation, clipType);
    if (key != 0)
        QueueScriptedClip(key, clipType == kOverlayClipType ? 1 : 0, force);
}

// The key is looked up afresh from the character's present context. If the seat or another part of
// that context has changed since the request, a different clip may be found and the old request
// not seen.
int32_t Character::GetAnimationClipState(int32_t animation, int32_t clipType) const
{
    const uint32_t key = FindAnimationClipKey(animation, clipType);
    return key != 0 ? GetScriptedClipState(key, clipType == kOverlayClipType ? 1 : 0) : kRequestFree;
}

int32_t Character::GetScriptedClipState(uint32_t key, int32_t layer) const
{
    if (layer < 0 || layer >= kLayers)
        return kRequestFree;
    // A finished request goes on being reported as finished until its slot is reused or the clips
    // are stopped, so a caller can poll for the end.
    for (const CharacterBody::ClipRequest& request : m_body.m_clipRequests[layer])
        if (request.m_state != kRequestFree && request.m_key == key)
            return request.m_state;
    return kRequestFree;
}

bool Character::HasPendingScriptedClip() const
{
    for (const auto& layer : m_body.m_clipRequests)
        for (const CharacterBody::ClipRequest& request : layer)
            if (request.m_state == kRequestWaiting)
                return true;
    return false;
}

// Frees every slot, but releases a layer's clip only if one of its requests was playing. A request
// still waiting is dropped without disturbing the clip now on that layer.
void Character::StopScriptedClips()
{
    CharacterBody& b = m_body;
    for (int32_t layer = 0; layer < kLayers; ++layer)
    {
        bool playing = false;
        for (CharacterBody::ClipRequest& request : b.m_clipRequests[layer])
        {
            // Has to be read before the next line wipes the state.
            playing = playing || request.m_state == kRequestPlaying;
            request.m_state = kRequestFree;
        }
        if (!playing)
            continue;
        CharacterBody::ClipHandle& handle = b.m_clipHandles[layer];
        if (b.m_animationPlayer != nullptr && handle.m_handle.IsValid())
        {
            // The overlay fades out over 0.2 s; the whole body clip is released at once.
            if (layer == 1)
                b.m_animationPlayer->FadeOutAndRelease(handle.m_handle, kOverlayFadeOut);
            else
                b.m_animationPlayer->Release(handle.m_handle);
        }
        handle.m_handle.Clear();
        handle.m_animation = kReleasedAnimation;
    }
}

// Returns whether a scripted clip is running on either layer. The turn comes first, at the rate
// stored when the whole body clip was started, so a clip begun in this call turns the body only
// from the next one.
bool Character::UpdateScriptedClips()
{
    CharacterBody& b = m_body;
    const float a = b.m_scriptedTurnRate * kStepSeconds;
    if (a != 0.0f)
    {
        const float s = FastSin(a);
        const float c = FastCos(a);
        Matrix44& world = b.m_worldMatrix;
        // Copied first because row 0 is overwritten before row 2 is worked out from both. For a
        // quarter turn (s = 1, c = 0) the new row 0 is the old row 2 negated, and the new row 2 is
        // the old row 0.
        const Vector4 rows[3] = {world.m_rows[0], world.m_rows[1], world.m_rows[2]};
        // Rotation rows (c, 0, -s), (0, 1, 0), (s, 0, c) before the world matrix.
        world.m_rows[0] = rows[0].Scale3(c).Add3(rows[2].Scale3(-s));
        world.m_rows[2] = rows[0].Scale3(s).Add3(rows[2].Scale3(c));
    }
    // Playing requests are settled on both layers before any waiting one is started, so a clip
    // that has just ended makes room for the next in the same step.
    bool running[kLayers] = {false, false};
    for (int32_t layer = 0; layer < kLayers; ++layer)
    {
        CharacterBody::ClipHandle& handle = b.m_clipHandles[layer];
        for (CharacterBody::ClipRequest& request : b.m_clipRequests[layer])
        {
            if (request.m_state != kRequestPlaying)
                continue;
            if (!handle.m_handle.IsValid() || handle.m_handle.HasFinished())
                request.m_state = kRequestFinished;
            else if (handle.m_handle.GetClip().GetKey() == request.m_key)
                running[layer] = true;
        }
    }
    for (int32_t layer = 0; layer < kLayers; ++layer)
    {
        CharacterBody::ClipHandle& handle = b.m_clipHandles[layer];
        for (CharacterBody::ClipRequest& request : b.m_clipRequests[layer])
        {
            // An unforced request waits until its layer is idle; a forced one replaces the running
            // clip.
            if (request.m_state != kRequestWaiting || (running[layer] && request.m_flag == 0))
                continue;
            const ClipRef clip = FindScriptedClip(request.m_key);
            // The request stays waiting and is tried again on the next call.
            if (clip.IsNull() || b.m_animationPlayer == nullptr)
                continue;
            if (handle.m_handle.IsValid())
                b.m_animationPlayer->Release(handle.m_handle);
            handle.m_handle = b.m_animationPlayer->PlayClip(clip, layer, kDefaultFade);
            handle.m_animation = kScriptedAnimation;
            // Only the whole body layer moves and turns the character; an overlay leaves the root
            // motion alone.
            if (layer == 0)
            {
                b.m_rootMotion = RootMotionOf(clip, b.m_worldMatrix);
                b.m_scriptedTurnRate = TurnRateOf(clip);
            }
            request.m_state = kRequestPlaying;
            // Keeps a second unforced request on this layer waiting behind the one just started.
            running[layer] = true;
        }
    }
    return running[0] || running[1];
}

void Character::SampleSkeletonBone(Matrix44& out, const ClipRef& clip, float phase) const
{
    out = SampleNamedBone(kSkeletonBone, clip, phase);
}

void Character::SamplePelvisBone(Matrix44& out, const ClipRef& clip, float phase) const
{
    out = SampleNamedBone(kPelvisBone, clip, phase);
}

void Character::SampleHeadBone(Matrix44& out, const ClipRef& clip, float phase) const
{
    out = SampleNamedBone(kHeadBone, clip, phase);
}

void Character::SampleLeftFootBone(Matrix44& out, const ClipRef& clip, float phase) const
{
    out = SampleNamedBone(kLeftFootBone, clip, phase);
}

// The first argument is a slot in the character's bone index table, not a bone number. A negative
// entry means the skeleton lacks that bone, and the identity matrix is returned.
Matrix44 Character::SampleNamedBone(int32_t which, const ClipRef& clip, float phase) const
{
    const int32_t bone = m_body.m_boneIndices[which];
    return bone >= 0 ? clip.SampleTrackMatrix(uint32_t(bone), phase) : Matrix44::Identity();
}
