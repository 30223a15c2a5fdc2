/*
 * Drives a chain of AI vehicles toward a target and reports success when the leader arrives.
 * Reading the properties packs the chasers found into an array; the trigger gives each a pilot and
 * a chase target, the leader's being the goal and each follower's the chaser before it. Polling
 * then measures the leader alone, and stopping gives every pair back.
 */
#include "missions/nodes/vehicles/AiConvoyNode.h"

#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/EntityInstance.h"

#include <cstdio>

AiConvoyNode::~AiConvoyNode()
{
    if (IsRegistered())
        OnStop();
}

void AiConvoyNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // Chasers whose keys do not resolve are skipped, so that each follows the one found before it.
    m_chaserCount = 0;
    char key[32];
    // If "Chaser 02" does not resolve, "Chaser 03" takes index 1 and follows "Chaser 01"; the
    // count never exceeds the array, as each key adds at most one.
    for (int32_t i = 1; i <= kMostChasers; ++i)
    {
        std::snprintf(key, sizeof key, "Chaser %02d", int(i));
        EntityInstance* chaser = nullptr;
        if (reader.BindActor(key, chaser) && chaser != nullptr)
            m_chasers[m_chaserCount++] = chaser;
    }
    m_target = nullptr;
    if (!reader.BindActor("Target", m_target))
        m_target = nullptr;
    // The read comes first because the flag is cleared in the flags it delivers.
    m_settings.Read(reader);
    // The convoy never follows the traffic.
    m_settings.m_flags &= ~PilotSettings::kTrafficFollowFlag;
    if (!reader.BindScalar("Trigger Radius", m_triggerRadius))
        m_triggerRadius = 0.0f;
}

void AiConvoyNode::OnTrigger()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    if (behaviours == nullptr || m_holding || m_target == nullptr || m_chaserCount == 0)
        return;
    // Set before anything is fetched, so that even a start that obtains only some pairs blocks a
    // second trigger until Release.
    m_holding = true;
    // The followers get their own copy of the settings at the higher speed: the stored speed is
    // never scaled, so that every start drives at the same speeds.
    PilotSettings followers = m_settings;
    // A leader's speed of 20 gives every follower 30; the factor does not build up along the
    // chain.
    followers.m_speed = m_settings.m_speed * kFollowerSpeedFactor;
    for (int32_t i = 0; i < m_chaserCount; ++i)
    {
        Pair& pair = m_pairs[i];
        pair.m_pilot = behaviours->GetPilot(m_chasers[i]);
        pair.m_target = behaviours->GetChaseTarget(i == 0 ? m_target : m_chasers[i - 1]);
        // An incomplete pair is left without a chase but stays stored for Release, and the
        // remaining chasers still start.
        if (pair.m_pilot == nullptr || pair.m_target == nullptr)
            continue;
        (i == 0 ? m_settings : followers).WriteTo(pair.m_pilot->GetRecord(), 1);
        WriteGotoTargetOptions(pair.m_target->GetTargetRef(), m_settings.m_flags);
        behaviours->StartChase(pair.m_pilot, pair.m_target);
    }
}

int32_t AiConvoyNode::Poll()
{
    const Pair& leader = m_pairs[0];
    // Arrival cannot be measured without both halves of the leading pair, so the node goes on
    // polling without an outcome; missing followers do not matter.
    if (leader.m_pilot == nullptr || leader.m_target == nullptr)
        return 1;
    const Vector4 at = leader.m_pilot->GetPosition();
    const Vector4 goal = leader.m_target->GetPosition();
    const float dx = at.x - goal.x;
    const float dy = at.y - goal.y;
    const float dz = at.z - goal.z;
    const float radius = (m_settings.m_flags & kNearFlag) != 0 ? kNearRadius : m_triggerRadius;
    // Squares are compared to avoid a square root: with the near flag the squared distance must be
    // below 81. The test is strict, so a trigger radius of 0 never succeeds.
    if (dx * dx + dy * dy + dz * dz < radius * radius)
    {
        Stop();
        FireOutputs(EMissionNodeOutcome_Success);
    }
    return 1;
}

void AiConvoyNode::OnStop()
{
    Release();
}

void AiConvoyNode::Release()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    for (Pair& pair : m_pairs)
    {
        // Either half may be missing after a partial start, so one is enough to call for a
        // release. The pair is cleared in any case, which makes a repeated Release harmless.
        if (behaviours != nullptr && (pair.m_pilot != nullptr || pair.m_target != nullptr))
            behaviours->ReleaseChase(pair.m_pilot, pair.m_target);
        pair = Pair{};
    }
    m_holding = false;
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<AiConvoyNode, AiConvoyNode::kPool>(); }};
