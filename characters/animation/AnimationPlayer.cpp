/*
 * Plays clips as instances linked oldest to newest in one chain per layer, and gives callers
 * handles that read and steer a single instance. Play creates and links an instance, Update
 * advances the chains and deletes what has ended or is covered, and the pose code reads what
 * remains. Instances keep current and previous values of phase and weight so that a pose can be
 * taken between two steps. The player owns the instances; a handle only points at one and must not
 * be used after its instance is deleted. The skeleton has to be set before Play, which passes it
 * to the new instance.
 */
#include "characters/animation/AnimationPlayer.h"

#include "characters/animation/AnimationFormat.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/SkeletonBank.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>

namespace
{
// Weights at or below this count as gone, and weights from kCoverWeight up count as full, so a
// fade need not reach exactly 0 or 1.
constexpr float kRemoveWeight = 0.02f;
constexpr float kCoverWeight = 0.98f;
// Two character steps of 1/30 s; kShortestFadeOut is one step.
constexpr float kReleasedFadeOut = 1.0f / 15.0f;
constexpr float kShortestFadeOut = 1.0f / 30.0f;

ClipRef FindClip(NameKey key)
{
    const AnimationSystem* const system = AnimationSystem::Get();
    return system != nullptr ? system->FindClip(key) : ClipRef();
}
} // namespace

// Entry numbers start at 1 because 0 means the instance itself, so entry 1 is m_entries[0]. Zero
// and numbers past the count give null, which the callers treat as nothing to do.
BlendEntry* AnimHandle::Entry(uint32_t entry) const
{
    if (m_instance == nullptr || entry < 1 || entry > m_instance->m_entryCount)
        return nullptr;
    return &m_instance->m_entries[entry - 1];
}

float AnimHandle::GetPhase(uint32_t entry) const
{
    if (entry == 0)
        return m_instance != nullptr ? m_instance->GetPhase() : 0.0f;
    const BlendEntry* const blend = Entry(entry);
    return blend != nullptr ? blend->m_phase : 0.0f;
}

void AnimHandle::SetPhase(float phase, uint32_t entry, bool jump)
{
    if (entry == 0)
    {
        AnimInstance* const instance = m_instance;
        if (instance == nullptr)
            return;
        instance->m_phaseSet = true;
        // Without a jump the old phase becomes the previous one, so poses between steps move from
        // old to new; with a jump both end up equal and there is nothing to interpolate.
        if (!jump)
            instance->m_previousPhase = instance->GetPhase();
        // Compared with the old pinned phase before that is overwritten: going from 0.6 to 0.4
        // clears the forward flag, while a step ahead leaves it as it was.
        const bool forward = instance->Has(AnimInstance::kFlag_Forward) && !(phase < instance->m_pinnedPhase);
        instance->m_pinnedPhase = phase;
        instance->Set(AnimInstance::kFlag_Forward, forward);
        if (jump)
            instance->m_previousPhase = phase;
        return;
    }
    if (BlendEntry* const blend = Entry(entry))
    {
        if (!jump)
            blend->m_previousPhase = blend->m_phase;
        blend->m_phase = phase;
        if (jump)
            blend->m_previousPhase = phase;
        blend->m_phaseSet = true;
    }
}

void AnimHandle::RestartAt(float phase)
{
    // SetPhase writes the pinned phase but not the time; Resume is what turns the pinned phase
    // into a time, and it does so only for a paused instance. An instance that was already paused
    // is running afterwards.
    Pause();
    SetPhase(phase, 0, false);
    Resume();
}

float AnimHandle::GetWeight(uint32_t entry) const
{
    if (entry == 0)
        return m_instance != nullptr ? m_instance->GetWeight() : 0.0f;
    const BlendEntry* const blend = Entry(entry);
    return blend != nullptr ? blend->m_weight : 0.0f;
}

void AnimHandle::SetEntryWeight(float weight, uint32_t entry, bool jump)
{
    if (BlendEntry* const blend = Entry(entry))
    {
        if (!jump)
            blend->m_previousWeight = blend->m_weight;
        blend->m_weight = weight;
        if (jump)
            blend->m_previousWeight = weight;
        blend->m_weightSet = true;
    }
}

uint32_t AnimHandle::AddBlendEntry(const ClipRef& clip)
{
    if (m_instance == nullptr)
        return 1;
    // With all entries taken nothing is added, and the number returned lies one past the last
    // entry. Entry() rejects it, so later calls with that number do nothing.
    const uint32_t count = m_instance->m_entryCount;
    if (count < AnimInstance::kMaxEntries)
    {
        m_instance->m_entries[count] = BlendEntry{};
        m_instance->m_entries[count].m_clip = clip.GetClip();
        ++m_instance->m_entryCount;
    }
    return count + 1;
}

ClipRef AnimHandle::GetClip(uint32_t entry) const
{
    // Looks the clip up again by its key instead of wrapping the stored clip, so the result is
    // empty when the animation system does not find the key.
    if (entry == 0)
        return m_instance != nullptr && !m_instance->m_clip.IsNull() ? FindClip(m_instance->m_clip.GetKey())
                                                                     : ClipRef();
    const BlendEntry* const blend = Entry(entry);
    return blend != nullptr && !blend->m_clip.IsNull() ? FindClip(blend->m_clip.GetKey()) : ClipRef();
}

void AnimHandle::SetBlendWeights(const float* weights, uint32_t count, bool matchDuration, bool jump)
{
    if (m_instance == nullptr || weights == nullptr)
        return;
    // Entries are mixed one after another over the result so far, hence the running sum. Weights
    // 1, 1, 2 give entry 1 the weight 1/2 and entry 2 the weight 2/4; the final shares are then
    // 1/4, 1/4 and 1/2, in the proportion asked for.
    float sum = count > 0 ? weights[0] : 0.0f;
    for (uint32_t i = 1; i < count; ++i)
    {
        sum += weights[i];
        if (sum > 0.0f)
            SetEntryWeight(weights[i] / sum, i, jump);
        else
            SetEntryWeight(0.0f, i, false);
    }
    if (!matchDuration)
        return;
    // The speed adds up the duration ratios scaled by the raw weights, so it is a weighted mean
    // only when they sum to 1. With weights 0.5 and 0.5, an own duration of 1 s and an entry of 2
    // s, it is 0.5 * 1 + 0.5 * 0.5 = 0.75.
    const float ownDuration = m_instance->m_clip.IsNull() ? 0.0f : m_instance->m_clip.GetDuration();
    float speed = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationClip clip =
            i == 0 ? m_instance->m_clip : (Entry(i) != nullptr ? Entry(i)->m_clip : AnimationClip());
        const float duration = clip.IsNull() ? 0.0f : clip.GetDuration();
        // A clip without length has no cycle to match.
        if (duration > 0.0f)
            speed += weights[i] * (ownDuration / duration);
    }
    m_instance->m_speed = speed;
}

float AnimHandle::GetSpeed() const
{
    return m_instance != nullptr ? m_instance->m_speed : 0.0f;
}

void AnimHandle::SetSpeed(float rate)
{
    if (m_instance != nullptr)
        m_instance->m_speed = rate;
}

void AnimHandle::Pause()
{
    AnimInstance* const instance = m_instance;
    if (instance == nullptr || instance->Has(AnimInstance::kFlag_Paused))
        return;
    // The phase is taken before the paused flag is set and stored as both previous and pinned
    // phase, so the pose holds still at the point where the pause began.
    const float phase = instance->GetPhase();
    instance->m_previousPhase = phase;
    instance->m_phaseSet = true;
    instance->m_pinnedPhase = phase;
    instance->Set(AnimInstance::kFlag_Paused, true);
}

void AnimHandle::Resume()
{
    AnimInstance* const instance = m_instance;
    if (instance == nullptr || !instance->Has(AnimInstance::kFlag_Paused))
        return;
    instance->m_previousPhase = instance->GetPhase();
    instance->m_phaseSet = true;
    instance->Set(AnimInstance::kFlag_Paused, false);
    // Playback goes on from the pinned phase, which SetPhase may have moved during the pause: a
    // phase of 0.25 in a 2 s clip gives a time of 0.5 s.
    instance->m_time = instance->m_pinnedPhase * instance->m_duration;
}

bool AnimHandle::IsPaused() const
{
    return m_instance != nullptr && m_instance->Has(AnimInstance::kFlag_Paused);
}

bool AnimHandle::IsForward() const
{
    return m_instance != nullptr && m_instance->Has(AnimInstance::kFlag_Forward);
}

void AnimHandle::SetDirectionBackward()
{
    AnimInstance* const instance = m_instance;
    if (instance == nullptr)
        return;
    if (instance->Has(AnimInstance::kFlag_Forward))
    {
        instance->Set(AnimInstance::kFlag_Forward, false);
        // At time 0 a backward run would have nothing left to play, so it begins at the clip's
        // end.
        if (instance->m_time == 0.0f)
            instance->m_time = instance->m_duration;
    }
    // A previous phase exactly at one end becomes the other end, matching the time's move from
    // start to end; values in between stay.
    if (instance->m_previousPhase == 0.0f || instance->m_previousPhase == 1.0f)
        instance->m_previousPhase = 1.0f - instance->m_previousPhase;
}

void AnimHandle::SetDirectionForward()
{
    AnimInstance* const instance = m_instance;
    if (instance == nullptr || instance->Has(AnimInstance::kFlag_Forward))
        return;
    instance->Set(AnimInstance::kFlag_Forward, true);
    // The mirror case: a clip standing at its end starts over from 0 when it is turned forward.
    if (instance->m_time == instance->m_duration)
        instance->m_time = 0.0f;
}

void AnimHandle::SetFadeIn(float time)
{
    if (m_instance != nullptr)
        m_instance->m_fadeInTime = time;
}

void AnimHandle::FadeOut(float time)
{
    if (m_instance == nullptr)
        return;
    // UpdateChain removes a faded-out instance only if its fade-out time is at least this minimum,
    // so a shorter time must not be stored here.
    m_instance->m_fadeOutTime = std::max(time, kShortestFadeOut);
    m_instance->StartFadingOut();
}

bool AnimHandle::HasFinished() const
{
    return m_instance != nullptr && m_instance->HasFinished();
}

AnimationPlayer::~AnimationPlayer()
{
    DeleteChains();
}

void AnimationPlayer::DeleteChains()
{
    for (AnimInstance*& head : m_chains)
    {
        while (head != nullptr)
        {
            // The next pointer has to be read before the instance that holds it is deleted. Each
            // head ends up null, so the chains can be filled again at once.
            AnimInstance* const next = head->m_next;
            DeleteObject(head);
            head = next;
        }
    }
}

void AnimationPlayer::SetSkeleton(uint32_t index)
{
    // Without an animation system or a skeleton bank the player is left with no skeleton.
    // Instances already started are not touched by the change.
    const AnimationSystem* const system = AnimationSystem::Get();
    const SkeletonBank* const bank = system != nullptr ? system->GetSkeletonBank() : nullptr;
    m_skeleton = bank != nullptr ? bank->GetSkeleton(index) : nullptr;
}

AnimHandle AnimationPlayer::Play(const ClipRef& clipRef, int layer, float fadeIn, float fadeOut)
{
    const AnimationClip clip = clipRef.GetClip();
    if (clip.IsNull())
        return {nullptr, AnimHandle::EState_NotStarted};
    auto* const instance = CreateObjectOfType<AnimInstance>(EObjectType_AnimInstance);
    if (instance == nullptr)
        return {nullptr, AnimHandle::EState_Started};
    // Start comes first, since the fades given by the caller replace the values it set up; a
    // negative fade leaves them alone.
    instance->Start(clip, m_skeleton);
    if (fadeIn >= 0.0f)
        instance->m_fadeInTime = fadeIn;
    if (fadeOut >= 0.0f)
        instance->m_fadeOutTime = fadeOut;
    const bool upper = clip.GetFlags() & AnimationFormat::kClipFlag_Partial;
    const bool additive = clip.GetFlags() & AnimationFormat::kClipFlag_Additive;

    // The first clip after construction or Reset ignores the requested layer and goes to layer 0
    // at full weight, its fade-in counted as already done, because there is nothing below to fade
    // from. The layer weights are set to 1 here; until then they are 0 on a new player.
    if (!m_started)
    {
        DeleteChains();
        for (int i = 0; i < kLayers; ++i)
            m_layerWeights[i] = m_previousLayerWeights[i] = 1.0f;
        instance->m_blendMode = 1;
        instance->m_previousWeight = 1.0f;
        instance->m_fadeInElapsed = instance->m_fadeInTime;
        m_chains[0] = instance;
        m_eventMask = 0;
        m_stepTime = kStepTime;
        m_started = true;
        return {instance, AnimHandle::EState_Started};
    }

    // Takes the lowest empty layer. If none is empty, `layer` stays -1 and the range check below
    // deletes the new instance again.
    if (layer == kAnyLayer || layer == kAnyLayerAlternative)
    {
        layer = -1;
        for (int i = 0; i < kLayers && layer < 0; ++i)
            if (m_chains[i] == nullptr)
                layer = i;
    }
    if (layer < 0 || layer >= kLayers)
    {
        DeleteObject(instance);
        return {nullptr, AnimHandle::EState_Started};
    }
    // Layer 0 uses mode 1 whatever the clip's flags say. On the layers above, the partial flag
    // wins over the additive one when a clip has both.
    instance->m_blendMode = layer == 0 ? 1 : (upper ? 2 : (additive ? 3 : 1));
    if (m_chains[layer] == nullptr)
        m_chains[layer] = instance;
    else
    {
        AnimInstance* newest = m_chains[layer];
        while (newest->m_next != nullptr)
            newest = newest->m_next;
        // Once a newer instance follows, the older one no longer loops. The new one goes to the
        // tail because the chain order is also the blending order.
        newest->Set(AnimInstance::kFlag_Looping, false);
        newest->m_next = instance;
    }
    return {instance, AnimHandle::EState_Started};
}

AnimHandle AnimationPlayer::PlayByKey(NameKey key, int layer, float fadeIn)
{
    const ClipRef clip = FindClip(key);
    if (!clip.IsValid())
        return {nullptr, AnimHandle::EState_NotStarted};
    return PlayClip(clip, layer, fadeIn);
}

void AnimationPlayer::PlayOnce(const ClipRef& clip, int layer, float speed, float startPhase)
{
    // Negative fades keep the clip's own. Speed and start phase must be set before Release, which
    // empties the handle.
    AnimHandle handle = Play(clip, layer, -1.0f, -1.0f);
    if (!handle.IsValid())
        return;
    if (speed != 1.0f)
        handle.SetSpeed(speed);
    if (startPhase != 0.0f)
        handle.RestartAt(startPhase);
    Release(handle);
}

void AnimationPlayer::PlayOnceByKey(NameKey key, int layer, float speed, float startPhase)
{
    const ClipRef clip = FindClip(key);
    if (clip.IsValid())
        PlayOnce(clip, layer, speed, startPhase);
}

void AnimationPlayer::Release(AnimHandle& handle)
{
    if (handle.m_instance == nullptr)
        return;
    handle.m_state = AnimHandle::EState_Released;
    // The instance stays in its chain and plays on; only the handle lets go of it. UpdateChain
    // reads this flag when a newer neighbour fades out.
    handle.m_instance->Set(AnimInstance::kFlag_RemoveWhenFinished, true);
    handle.m_instance = nullptr;
}

void AnimationPlayer::FadeOutAndRelease(AnimHandle& handle, float time)
{
    // The fade-out alone brings the removal about, so the remove-when-finished flag and the
    // handle's state are left as they were.
    handle.FadeOut(time);
    handle.m_instance = nullptr;
}

void AnimationPlayer::SetLayerWeight(int layer, float weight)
{
    if (layer < 0 || layer >= kLayers)
        return;
    // The old weight is kept because EvaluatePose interpolates from it to the new one.
    m_previousLayerWeights[layer] = m_layerWeights[layer];
    m_layerWeights[layer] = weight;
}

float AnimationPlayer::GetLayerWeight(int layer) const
{
    return layer >= 0 && layer < kLayers ? m_layerWeights[layer] : 0.0f;
}

float AnimationPlayer::GetPreviousLayerWeight(int layer) const
{
    return layer >= 0 && layer < kLayers ? m_previousLayerWeights[layer] : 0.0f;
}

void AnimationPlayer::RemoveFromChain(int layer, AnimInstance* instance, AnimInstance* previous)
{
    // `previous` must be the direct predecessor, or null when the instance is the head; anything
    // else would unlink the wrong part of the chain.
    if (previous == nullptr)
        m_chains[layer] = instance->m_next;
    else
        previous->m_next = instance->m_next;
    DeleteObject(instance);
}

void AnimationPlayer::UpdateChain(int layer)
{
    const float dt = m_stepTime;
    // All instances advance before any is removed, because the tests below compare the weights of
    // neighbours and need them from the same step.
    for (AnimInstance* instance = m_chains[layer]; instance != nullptr; instance = instance->m_next)
        instance->Advance(dt * instance->m_speed, m_eventMask);

    AnimInstance* kept = nullptr;
    for (AnimInstance* instance = m_chains[layer]; instance != nullptr;)
    {
        AnimInstance* const next = instance->m_next;
        // On upper layers a released clip below one that is fading out starts its own short fade,
        // so that the two leave the layer together instead of the older one coming back into view.
        if (layer != 0 && kept != nullptr && kept->Has(AnimInstance::kFlag_RemoveWhenFinished) &&
            instance->Has(AnimInstance::kFlag_FadingOut) && !kept->Has(AnimInstance::kFlag_FadingOut))
        {
            kept->m_fadeOutTime = kReleasedFadeOut;
            kept->StartFadingOut();
        }
        const float weight = instance->GetWeight();
        // The newest instance goes on its weight alone; an older one must also be fading out,
        // since a low weight there may have other causes.
        const bool newestFaded = next == nullptr && weight <= kRemoveWeight;
        const bool fadedOut = instance->Has(AnimInstance::kFlag_FadingOut) && weight <= kRemoveWeight &&
                              instance->m_fadeOutTime >= kShortestFadeOut;
        if (newestFaded || fadedOut)
            RemoveFromChain(layer, instance, kept);
        else
            kept = instance;
        // `kept` is the last survivor. Everything between it and `next` has been unlinked, so it
        // is the direct predecessor RemoveFromChain needs.
        instance = next;
    }

    // Instances fully covered by a newer one go.
    AnimInstance* lastCovered = nullptr;
    for (AnimInstance* instance = m_chains[layer]; instance != nullptr; instance = instance->m_next)
    {
        const AnimInstance* const next = instance->m_next;
        // The newer instance must be full in both the current and the previous step. If only the
        // current weight were full, poses between the two steps would still show the older
        // instance.
        if (next != nullptr && next->GetWeight() >= kCoverWeight && next->m_previousWeight >= kCoverWeight)
            lastCovered = instance;
    }
    if (lastCovered != nullptr)
    {
        AnimInstance* instance = m_chains[layer];
        // The last covered instance has a successor, so the chain keeps at least one. In a chain
        // A, B, C with C full, B is the last covered: the head moves to C, then A and B are
        // deleted.
        m_chains[layer] = lastCovered->m_next;
        while (instance != m_chains[layer])
        {
            AnimInstance* const next = instance->m_next;
            DeleteObject(instance);
            instance = next;
        }
    }
}

void AnimationPlayer::Update()
{
    // Cleared once before the layers rather than per chain, so the mask gathers the events of all
    // layers and lasts until the next step.
    m_eventMask = 0;
    for (int layer = 0; layer < kLayers; ++layer)
        if (m_chains[layer] != nullptr)
            UpdateChain(layer);
}

uint32_t AnimationPlayer::GetBoneCount() const
{
    return m_skeleton != nullptr ? m_skeleton->GetBoneCount() : 0;
}

void AnimationPlayer::Reset()
{
    DeleteChains();
    m_skeleton = nullptr;
    // The next Play then sets the layer weights to 1 again and starts on layer 0.
    m_started = false;
}

uint32_t AnimationPlayer::CountInstances(int layer) const
{
    uint32_t count = 0;
    for (const AnimInstance* instance = GetChain(layer); instance != nullptr; instance = instance->m_next)
        ++count;
    return count;
}

static const StaticRegistration s_registration{[] {
    // The pool is declared before the creator that takes players from it is registered.
    DeclarePooledType<AnimationPlayer>(EObjectPool_AnimationPlayers);
    RegisterObjectType(&CreateInPool<AnimationPlayer, EObjectPool_AnimationPlayers>, EObjectType_AnimationPlayer);
}};
