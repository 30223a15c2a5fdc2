#include "characters/onfoot/OnFootAnimController.h"

#include "characters/CharacterBody.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/CharacterInterface.h"
#include "world/static/GroundBsp.h"

void OnFootAnimController::Attach(CharacterInterface* character, CharacterBody* body)
{
    m_character = character;
    m_body = body;
    m_fullBodyMode = body != nullptr && body->GetRideMode() == ERideMode_OnFoot ? kStandMode : kRideOwnsMode;
    // Spawned crouching: it stays down.
    if (m_fullBodyMode == kStandMode && body->m_crouchRequest)
        m_fullBodyMode = kCrouchMode;
    m_overlayMode = 0;
    m_savedSeat = -2;
    m_velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void OnFootAnimController::EnterStand()
{
    if (m_body == nullptr)
        return;
    if (m_fullBodyMode != kCrouchMode)
        m_fullBodyMode = kStandMode;
    CharacterBody::ClipHandle& layer0 = m_body->m_clipHandles[0];
    if (layer0.m_animation == kStandAnimation || m_body->m_animationPlayer == nullptr)
        return;
    if (layer0.m_handle.IsValid())
        m_body->m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle =
        PlayCharacterAnimation(*m_body->m_animationPlayer, m_body->ClipContext(), kStandAnimation, 0, kFadeIn);
    layer0.m_animation = kStandAnimation;
}

void OnFootAnimController::Update(float /*step*/)
{
    if (m_body == nullptr)
        return;
    if (m_body->GetRideMode() != ERideMode_OnFoot)
    {
        m_fullBodyMode = kRideOwnsMode;
        return;
    }
    // Standing only: a character in the middle of getting in or out stays where the ride left it.
    if (m_body->m_state != ECharacterState_OnFoot)
        return;
    EnterStand();
    ProbeStep();
}

bool OnFootAnimController::ProbeStep()
{
    if (m_body == nullptr)
        return false;
    GroundBsp* const ground = GroundBsp::GetMade();
    if (ground == nullptr)
        return false;
    Vector4& position = m_body->m_worldMatrix.m_rows[3];
    const GroundQueryResult& result = ground->QueryGround(position);
    if (result.m_groundHeight <= GroundBsp::kNoGround)
        return false;
    position.y = result.m_groundHeight;
    m_body->m_groundSurface = int32_t(result.m_surfaceType);
    return true;
}

void OnFootAnimController::HandleGroundContact(const GroundContactRecord& record)
{
    m_lastGround = record;
    if (m_body == nullptr)
        return;
    m_body->m_groundSurface = record.m_groundSurface;
    m_body->m_onMovingGround = false;
    m_body->m_groundObject = nullptr;
    m_body->m_groundNormal = record.m_grounded != 0 ? record.m_groundNormal : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    if (record.m_grounded != 0 && m_body->m_state == ECharacterState_OnFoot)
        m_body->m_worldMatrix.m_rows[3].y = record.m_groundHeight;
}

bool OnFootAnimController::HandleImpact(const Vector4& /*velocity*/, const Vector4& /*offset*/, PhysicsBody* /*body*/,
                                        int32_t /*flag*/)
{
    return false;
}

void OnFootAnimController::ReleaseClips()
{
    if (m_body == nullptr)
        return;
    CharacterBody::ClipHandle& layer0 = m_body->m_clipHandles[0];
    if (layer0.m_animation != kStandAnimation)
        return;
    if (m_body->m_animationPlayer != nullptr && layer0.m_handle.IsValid())
        m_body->m_animationPlayer->Release(layer0.m_handle);
    layer0.m_handle.Clear();
    layer0.m_animation = CharacterBody::kNoAnimation;
}
