/*
 * Lends the "Chaser" to the vehicle AI until it reaches the "Target". The trigger takes a pilot
 * and a chase target from the behaviour service, writes the node's settings into both and starts
 * the chase; the poll then compares the two positions every 60 ticks. Release undoes the trigger:
 * it returns both objects and puts back the driving mode saved before the chase.
 */
#include "missions/nodes/vehicles/AiGotoNode.h"

#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/EntityInstance.h"

AiGotoNode::~AiGotoNode()
{
    if (IsRegistered())
        OnStop();
}

void AiGotoNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_chaser = nullptr;
    m_target = nullptr;
    if (!reader.BindActor("Chaser", m_chaser))
        m_chaser = nullptr;
    if (!reader.BindActor("Target", m_target))
        m_target = nullptr;
    m_settings.Read(reader);
    if (!reader.BindScalar("Trigger Radius", m_triggerRadius))
        m_triggerRadius = 0.0f;
}

float AiGotoNode::GetTriggerRadius() const
{
    return (m_settings.m_flags & kNearFlag) != 0 ? kNearRadius : m_triggerRadius;
}

VehicleBody* AiGotoNode::ChaserVehicle() const
{
    if (m_chaser == nullptr || m_chaser->GetTypeId() != EEntityTypeId_Character)
        return nullptr;
    return static_cast<CharacterInstance*>(m_chaser)->GetVehicle();
}

void AiGotoNode::OnTrigger()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    // A pilot already held makes a second trigger do nothing, so no further references are taken
    // and the saved mode is not overwritten.
    if (behaviours == nullptr || m_pilot != nullptr || m_chaser == nullptr || m_target == nullptr)
        return;
    m_pilot = behaviours->GetPilot(m_chaser);
    m_chase = behaviours->GetChaseTarget(m_target);
    // One of the two may have been obtained here. It stays in its member, so the next Poll sees
    // the other missing and fails the node, and Release hands back the one that is held.
    if (m_pilot == nullptr || m_chase == nullptr)
        return;
    // Saved before the settings are written and the chase starts, so the mode restored later is
    // the one from before the AI took over.
    if (VehicleBody* const vehicle = ChaserVehicle())
    {
        m_savedMode = vehicle->GetAiMode();
        m_modeSaved = true;
    }
    m_settings.WriteTo(m_pilot->GetRecord(), 1);
    WriteGotoTargetOptions(m_chase->GetTargetRef(), m_settings.m_flags);
    behaviours->StartChase(m_pilot, m_chase);
}

int32_t AiGotoNode::Poll()
{
    if (m_pilot == nullptr || m_chase == nullptr || !m_pilot->CanAct())
    {
        Stop();
        FireOutputs(EMissionNodeOutcome_Failure);
        return kCheckTicks;
    }
    const Vector4 at = m_pilot->GetPosition();
    const Vector4 goal = m_chase->GetPosition();
    const float dx = at.x - goal.x;
    const float dy = at.y - goal.y;
    const float dz = at.z - goal.z;
    const float radius = GetTriggerRadius();
    // Compares squares, so the near radius of 9 means a squared distance below 81. A radius of 0
    // can never pass this strict test, which leaves the pilot's arrived mark as the only way to
    // succeed.
    if (dx * dx + dy * dy + dz * dz < radius * radius || m_pilot->GetRecord().m_arrived != 0)
    {
        Stop();
        FireOutputs(EMissionNodeOutcome_Success);
    }
    return kCheckTicks;
}

void AiGotoNode::OnStop()
{
    Release();
}

void AiGotoNode::Release()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    if (behaviours != nullptr && (m_pilot != nullptr || m_chase != nullptr))
        behaviours->ReleaseChase(m_pilot, m_chase);
    m_pilot = nullptr;
    m_chase = nullptr;
    // Cleared even when the chaser no longer has a vehicle, so a repeated release cannot write an
    // old mode.
    if (m_modeSaved)
    {
        if (VehicleBody* const vehicle = ChaserVehicle())
            vehicle->SetAiMode(m_savedMode);
        m_modeSaved = false;
    }
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<AiGotoNode, AiGotoNode::kPool>(); }};
