/*
 * Freezes a single clip on layer 0 and later lets it go; the animation number kept beside the
 * handle decides whether either call acts.
 */
#include "vehicle_use/RideClipHold.h"

#include "characters/CharacterBody.h"
#include "characters/animation/CharacterClipPlay.h"

void HoldRideClip(CharacterBody& body, int32_t animation, float phase)
{
    CharacterBody::ClipHandle& layer0 = body.m_clipHandles[0];
    if (body.m_animationPlayer == nullptr || layer0.m_animation == animation)
        return;
    if (layer0.m_handle.IsValid())
        body.m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle = PlayCharacterAnimation(*body.m_animationPlayer, body.ClipContext(), animation, 0, 0.0f);
    // The number is kept even when no clip could be started, so a repeated call for it returns
    // early instead of trying again.
    layer0.m_animation = animation;
    if (layer0.m_handle.IsValid())
    {
        layer0.m_handle.SetPhase(phase, 0, true);
        layer0.m_handle.Pause();
    }
}

void ReleaseRideClip(CharacterBody& body, int32_t animation)
{
    CharacterBody::ClipHandle& layer0 = body.m_clipHandles[0];
    // A layer that has since taken another number is left alone.
    if (layer0.m_animation != animation)
        return;
    if (body.m_animationPlayer != nullptr && layer0.m_handle.IsValid())
        body.m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle.Clear();
    layer0.m_animation = CharacterBody::kNoAnimation;
}
