/*
 * Plays one sound of a sound bank for a mission and succeeds when it has ended. OnStart asks for
 * the bank and notes the world tick; OnUpdate then waits for the bank, calls Play once and watches
 * for the end of the sound. A bank that stays away too long also ends in success, so that the
 * mission goes on without the sound. OnStop undoes what Play began, with m_subtitled telling
 * whether there is a bank sample to stop.
 */
#include "missions/nodes/presentation/PlayAudioNode.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/EntityInstance.h"
#include "world/Spooling/SoundBankStreamer.h"
#include "world/WorldServiceIds.h"

#include <cstring>

namespace
{
constexpr float kStepsPerSecond = 120.0f;

// Without a clock both the start and the current tick are 0, so the load time-out does not run.
int32_t WorldTicks()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_worldTickCount : 0;
}

SoundBankStreamer* Streamer()
{
    return GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer);
}
} // namespace

void PlayAudioNode::PointFollower::GetPosition(Vector4& out) const
{
    out = m_point != nullptr ? m_point->GetPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void PlayAudioNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    uint8_t clip[8] = {};
    m_bank = -1;
    m_sound = -1;
    if (reader.BindAudioClip("Audio", clip))
    {
        // The clip's eight bytes hold the bank in the first four and the sound in the last four.
        // When the property cannot be read, both stay -1.
        std::memcpy(&m_bank, clip, 4);
        std::memcpy(&m_sound, clip + 4, 4);
    }
    m_actor = nullptr;
    if (!reader.BindActorOrNone("Actor", m_actor))
        m_actor = nullptr;
    m_volume = 1.0f;
    reader.BindScalar("Volume", m_volume);
    m_flags = 0;
    reader.BindFlags("Flags", m_flags);
}

void PlayAudioNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // A start while the node is already registered leaves the running sound and its start tick
    // alone.
    if (IsRegistered())
        return;
    m_scripted.Prepare(m_bank);
    m_startTick = WorldTicks();
    m_played = false;
    m_subtitled = false;
    outcome = EMissionNodeOutcome_Pending;
}

// Prefers the actor's own positioned object and otherwise wraps its point in m_pointFollower. That
// wrapper is a member, so the returned pointer must not outlive this node.
const PositionedObject* PlayAudioNode::FollowedObject()
{
    if (m_actor == nullptr)
        return nullptr;
    if (const auto* positioned =
            static_cast<const PositionedObject*>(m_actor->QueryInterface(EInterfaceKind_Positioned)))
        return positioned;
    m_pointFollower.m_point = static_cast<const LocatableInterface*>(m_actor->QueryInterface(EInterfaceKind_Locatable));
    return m_pointFollower.m_point != nullptr ? &m_pointFollower : nullptr;
}

void PlayAudioNode::Play()
{
    // Set before any way of playing is tried, so that a sound that fails to start is not tried
    // again on the next update.
    m_played = true;
    if (m_actor != nullptr)
    {
        // An actor without a place in the world yet hears nothing: the play resets the sound.
        m_scripted.PlayAttached(m_sound, m_volume, FollowedObject());
        return;
    }
    // Reached without an actor: an attached sound ignores the speech flag and gets no subtitles.
    if ((m_flags & kSpeechFlag) == 0)
    {
        m_scripted.Play(m_sound, m_volume);
        return;
    }
    m_scripted.PlayOnReservedVoice(m_sound, m_volume);
    SoundBankStreamer* const streamer = Streamer();
    if (streamer != nullptr && streamer->PlayBankSample(m_bank, m_sound))
    {
        m_subtitled = true;
        if (EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("start_subs");
    }
}

int32_t PlayAudioNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    m_scripted.Update();
    if (!m_played)
    {
        // Readiness is tested before the time-out, so a bank that arrives on the last tick still
        // plays. At 120 ticks a second the limit of 3 seconds is reached 360 ticks after the
        // start.
        if (m_scripted.IsPrepared())
            Play();
        else if (float(WorldTicks() - m_startTick) / kStepsPerSecond >= kLoadTimeout)
        {
            outcome = EMissionNodeOutcome_Success;
            proceed = 0;
            return 1;
        }
    }
    // Also runs in the update that called Play, so a sound that did not start ends the node at
    // once.
    if (m_played && !m_scripted.IsPlaying())
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

void PlayAudioNode::OnStop()
{
    m_scripted.StopVoice();
    if (m_subtitled)
    {
        // Cleared first, so that a second stop does not stop the bank sample again.
        m_subtitled = false;
        if (SoundBankStreamer* const streamer = Streamer())
            streamer->StopBankSample(m_bank, m_sound);
    }
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<PlayAudioNode, EObjectPool_MissionNodesB>(); }};
