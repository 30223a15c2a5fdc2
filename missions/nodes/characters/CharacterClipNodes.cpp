/*
 * Plays scripted animation clips on a mission character and switches character speech through a
 * sound service. The three free functions reach the linked character and reduce its request states
 * to playing, finished or failed. The animation node starts its clip in OnStart, polls that
 * reduced state in OnUpdate to replay or end, and cancels a clip still in progress when it is
 * stopped or destroyed. The speech node does its whole work in OnStart and needs no character.
 */
#include "missions/nodes/characters/CharacterClipNodes.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/ActorQueries.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/characters/CharacterQueries.h"
#include "sound/game/CharacterSoundBank.h"

namespace
{
/// The character's own clip request states: waiting 0, playing 1, finished 2, free 3.
constexpr int32_t kRequestWaiting = 0;
constexpr int32_t kRequestPlaying = 1;
constexpr int32_t kRequestFinished = 2;
} // namespace

void PlayCharacterClip(CharacterInstance& character, int32_t clip, int32_t clipType, bool force)
{
    if (CharacterInterface* const linked = LinkedCharacter(character))
        linked->PlayAnimationClip(clip, clipType, force);
}

int32_t GetCharacterClipState(const CharacterInstance& character, int32_t clip, int32_t clipType)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    if (linked == nullptr)
        return CharacterAnimationControlNode::EClipState_Finished;
    const int32_t state = linked->GetAnimationClipState(clip, clipType);
    // A waiting request counts as playing, so a clip that is queued but not yet begun neither ends
    // the node nor escapes cancelling in StopPlayingClip.
    if (state == kRequestWaiting || state == kRequestPlaying)
        return CharacterAnimationControlNode::EClipState_Playing;
    if (state == kRequestFinished)
        return CharacterAnimationControlNode::EClipState_Finished;
    // No request of the clip: it could not be played.
    return CharacterAnimationControlNode::EClipState_Failed;
}

void StopCharacterClips(CharacterInstance& character)
{
    if (CharacterInterface* const linked = LinkedCharacter(character))
        linked->StopScriptedClips();
}

// Animation.

CharacterAnimationControlNode::~CharacterAnimationControlNode()
{
    // Deleting a node does not go through OnStop, so a clip still in progress has to be ended here
    // too.
    StopPlayingClip();
}

void CharacterAnimationControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_configured = ReadCharacter(reader);
    if (!m_configured)
        return;
    if (!reader.BindInteger("Animation Clip", m_clip))
        m_clip = 0;
    int32_t type = 0;
    // 1 selects clip type 0 and 2 clip type 1; anything else plays as type 0.
    m_clipType = reader.BindEnum("Animation Type", type) && type == 2 ? 1 : 0;
    uint32_t flags = 0;
    m_loop = reader.BindFlags("Flags", flags) && (flags & kLoopFlag) != 0;
}

void CharacterAnimationControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Health is 0 without a character, so the dead check also turns away a null m_character, which
    // the dereference below relies on.
    if (!BeginStart(proceed, outcome) || FailWhenDead(proceed, outcome))
        return;
    PlayCharacterClip(*m_character, m_clip, m_clipType, true);
    m_startTick = CurrentGameTick();
    outcome = EMissionNodeOutcome_None;
}

int32_t CharacterAnimationControlNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (m_character == nullptr)
        return 1;
    const int32_t state = GetCharacterClipState(*m_character, m_clip, m_clipType);
    if (state == EClipState_Finished)
    {
        // A looping node never reports success: it runs until the clip fails, the character dies
        // or the node is stopped. Without a linked character the state is always finished, so a
        // looping node keeps asking in vain, while a plain one succeeds on its first update.
        if (m_loop)
            PlayCharacterClip(*m_character, m_clip, m_clipType, false);
        else
        {
            outcome = EMissionNodeOutcome_Success;
            proceed = 0;
            return 1;
        }
    }
    else if (state == EClipState_Failed)
    {
        outcome = EMissionNodeOutcome_Failure;
        proceed = 0;
        return 1;
    }
    // Death is tested after the clip state, so a plain clip found finished on the update that
    // finds the character dead still ends in success.
    FailWhenDead(proceed, outcome);
    return 1;
}

void CharacterAnimationControlNode::OnStop()
{
    // Replaces the base's Detach, which has nothing to undo because this node never attaches to an
    // aspect.
    StopPlayingClip();
}

void CharacterAnimationControlNode::StopPlayingClip()
{
    if (!IsRegistered() || m_character == nullptr)
        return;
    // The stop call names no clip, so it is made only while this node's own clip is waiting or
    // playing; otherwise it could cut off scripted clips started elsewhere.
    if (GetCharacterClipState(*m_character, m_clip, m_clipType) == EClipState_Playing)
        StopCharacterClips(*m_character);
}

// Speech.

void CharacterSoundControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // A missing "Activity" means 1, so the node then switches speech off.
    if (!reader.BindEnum("Activity", m_activity))
        m_activity = 1;
}

void CharacterSoundControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome))
        return;
    // Without the sound bank nothing is switched, yet the node still succeeds.
    if (auto* const bank = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        bank->SetSpeechEnabled(m_activity != 1);
    outcome = EMissionNodeOutcome_Success;
}

int32_t CharacterSoundControlNode::OnUpdate(uint8_t& /*proceed*/, int32_t& outcome)
{
    // OnStart has already given the result, so later updates add none.
    outcome = EMissionNodeOutcome_None;
    return 120;
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterAnimationControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterSoundControlNode, EObjectPool_MissionNodesB>();
}};
