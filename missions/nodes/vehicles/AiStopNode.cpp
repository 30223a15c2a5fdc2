/*
 * Halts the AI pilot of a living character and finishes within OnStart, without any polling.
 */
#include "missions/nodes/vehicles/AiStopNode.h"

#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/ActorQueries.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"
#include "world/EntityInstance.h"

void AiStopNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_character = nullptr;
    if (!reader.BindActor("Character", m_character))
        m_character = nullptr;
}

void AiStopNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Cleared before the checks, so the node does not go on running on either outcome.
    proceed = 0;
    // A dynamic_cast of a null pointer gives null, so a missing character and an actor without a
    // health query both end in the failure below.
    const auto* const state = dynamic_cast<const ActorStateQuery*>(m_character);
    if (state == nullptr || state->GetActorHealth() == 0.0f)
    {
        outcome = EMissionNodeOutcome_Failure;
        return;
    }
    // The result is dropped and a missing service is skipped: success says that the character was
    // alive, not that a pilot was there to halt.
    if (AiBehaviourManagerService* const behaviours = Behaviours())
        (void)behaviours->HaltPilot(m_character);
    outcome = EMissionNodeOutcome_Success;
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<AiStopNode, AiStopNode::kPool>(); }};
