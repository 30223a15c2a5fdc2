/*
 * Makes the chaser's AI pilot avoid another actor between the node's trigger and its stop. The
 * trigger obtains pilot and target from the behaviour manager, stores strength and range in the
 * target, then starts the avoidance; the stop undoes this in reverse. The two pointers also record
 * what must be given back.
 */
#include "missions/nodes/vehicles/AiAvoidNode.h"

#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"
#include "world/EntityInstance.h"

AiAvoidNode::~AiAvoidNode()
{
    if (IsRegistered())
        OnStop();
}

void AiAvoidNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindActor("Chaser", m_chaser))
        m_chaser = nullptr;
    if (!reader.BindActor("Anti-Target", m_avoided))
        m_avoided = nullptr;
    if (!reader.BindScalar("Strength", m_strength))
        m_strength = 0.0f;
    if (!reader.BindScalar("Range", m_range))
        m_range = 0.0f;
}

void AiAvoidNode::OnTrigger()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    // A pointer already set means a reference is held; fetching again would take a second one that
    // the single release in OnStop could not match.
    if (behaviours == nullptr || m_pilot != nullptr || m_target != nullptr || m_chaser == nullptr ||
        m_avoided == nullptr)
        return;
    m_pilot = behaviours->GetPilot(m_chaser);
    m_target = behaviours->GetAvoidTarget(m_avoided);
    // If only one was obtained it stays stored, so that OnStop still releases it.
    if (m_pilot == nullptr || m_target == nullptr)
        return;
    AiTargetRef& ref = m_target->GetTargetRef();
    ref.m_strength = m_strength;
    // The range is kept squared: 20 is stored as 400.
    ref.m_rangeSq = m_range * m_range;
    behaviours->StartAvoid(m_pilot, m_target);
}

void AiAvoidNode::OnStop()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    // Stopping needs both halves and comes before the release, while the node's references still
    // hold them.
    if (behaviours != nullptr && m_pilot != nullptr && m_target != nullptr)
        behaviours->StopAvoid(m_pilot, m_target);
    if (behaviours != nullptr && (m_pilot != nullptr || m_target != nullptr))
        behaviours->ReleaseAvoid(m_pilot, m_target);
    m_pilot = nullptr;
    m_target = nullptr;
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<AiAvoidNode, AiAvoidNode::kPool>(); }};
