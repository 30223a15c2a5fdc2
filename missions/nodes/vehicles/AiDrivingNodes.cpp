/*
 * Runs three AI driving behaviours, chasing an actor, wandering and race-track driving, on a pilot
 * borrowed from the behaviour manager. Each trigger obtains the pilot and writes the node's
 * settings into its record before the behaviour begins; each stop returns what was taken. Chasing
 * also holds a target, while the other two end the pilot's pursuit and need none. The chase and
 * race-track nodes poll the pilot and fail once it cannot act.
 */
#include "missions/nodes/vehicles/AiDrivingNodes.h"

#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/EntityInstance.h"

namespace
{
/// Drops the node's one reference on the pilot (the pilot goes with its last one).
void DropPilot(AiPilot*& pilot)
{
    // The null target makes this a release of the pilot alone. The pointer is cleared even without
    // the manager, so a second call does nothing.
    if (pilot != nullptr)
        if (AiBehaviourManagerService* const behaviours = Behaviours())
            behaviours->ReleaseChase(pilot, nullptr);
    pilot = nullptr;
}

EntityInstance* ReadActor(const PropertyReader& reader, const char* name)
{
    EntityInstance* actor = nullptr;
    // The result depends on the return value, so a failed bind gives null whatever it left in
    // `actor`.
    return reader.BindActor(name, actor) ? actor : nullptr;
}

/// The car a character instance drives (its actor's, else its initial vehicle's world object) keeps
/// its streaming area: the area takes the car as its spawner and stays registered, so that it
/// follows the car as the car leaves the place it was made at.
void KeepTheCarsArea(EntityInstance* character)
{
    // The type check is what makes the downcast below valid; actors of other types are left alone.
    if (character == nullptr || character->GetTypeId() != EEntityTypeId_Character)
        return;
    const auto* const instance = static_cast<CharacterInstance*>(character);
    MissionVehicleBase* car = instance->GetActor() != nullptr ? instance->GetActor()->GetVehicleObject() : nullptr;
    // The fallback also serves an actor that exists but has no vehicle object.
    if (car == nullptr && instance->GetInitialVehicle() != nullptr)
        car = instance->GetInitialVehicle()->GetWorldObject();
    if (car != nullptr)
        car->GetStreamingAreaLink().Retarget(car);
}
} // namespace

// ---- Chase ------------------------------------------------------------------------------------

uint8_t AiChaseNode::TargetFlags(uint8_t current, uint32_t flags, int32_t pursuitMode)
{
    // These two bits follow the node's flags exactly, so they are cleared first; the other current
    // bits pass through. With only bit 16 set and mode 3, the result gains CloseInEntity and
    // Tactics and loses RamAtRest.
    uint32_t value = current & ~uint32_t(EPursuitTargetFlag_CloseInEntity | EPursuitTargetFlag_RamAtRest);
    if ((flags & (1u << 16)) != 0)
        value |= EPursuitTargetFlag_CloseInEntity;
    if ((flags & (1u << 17)) != 0)
        value |= EPursuitTargetFlag_RamAtRest;
    if (pursuitMode == 2)
        value |= EPursuitTargetFlag_TacticWhenFast;
    else if (pursuitMode == 3)
        value |= EPursuitTargetFlag_Tactics;
    else if (pursuitMode == 4)
        value |= EPursuitTargetFlag_ForceCloseIn;
    return uint8_t(value);
}

AiChaseNode::~AiChaseNode()
{
    // A node destroyed while registered still gives its references back here; OnStop copes with
    // null pointers, so it need not have been triggered.
    if (IsRegistered())
        OnStop();
}

void AiChaseNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_chaser = ReadActor(reader, "Chaser");
    m_chased = ReadActor(reader, "Chase Target");
    m_settings.Read(reader);
    // Mode 0 matches no case in TargetFlags, so a missing key adds no tactic bit.
    if (!reader.BindEnum("Pusuit Mode", m_pursuitMode))
        m_pursuitMode = 0;
}

void AiChaseNode::OnTrigger()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    // Either pointer being set means the node still holds something from an earlier trigger, and
    // overwriting it would lose that reference.
    if (behaviours == nullptr || m_pilot != nullptr || m_target != nullptr || m_chaser == nullptr ||
        m_chased == nullptr)
        return;
    m_pilot = behaviours->GetPilot(m_chaser);
    m_target = behaviours->GetChaseTarget(m_chased);
    // No chase starts with half a pair; the half obtained stays stored for OnStop, and the next
    // Poll reports failure.
    if (m_pilot == nullptr || m_target == nullptr)
        return;
    m_settings.WriteTo(m_pilot->GetRecord(), 1);
    AiPursuitTargetRef& ref = m_target->GetTargetRef();
    // The target's current flags are passed in so that bits this node does not control survive.
    ref.m_flags = TargetFlags(ref.m_flags, m_settings.m_flags, m_pursuitMode);
    if (GetMissionId() == kAreaKeepingMission)
        KeepTheCarsArea(m_chaser);
    behaviours->StartChase(m_pilot, m_target);
}

int32_t AiChaseNode::Poll()
{
    // The null tests come first because CanAct needs a pilot. Failure is the only outcome this
    // node fires itself; catching the target does not end it.
    if (m_pilot == nullptr || m_target == nullptr || !m_pilot->CanAct())
    {
        Stop();
        FireOutputs(EMissionNodeOutcome_Failure);
    }
    return kCheckTicks;
}

void AiChaseNode::OnStop()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    // One call returns both references, and either may be null after a partial start.
    if (behaviours != nullptr && (m_pilot != nullptr || m_target != nullptr))
        behaviours->ReleaseChase(m_pilot, m_target);
    m_pilot = nullptr;
    m_target = nullptr;
}

// ---- Wander -----------------------------------------------------------------------------------

AiWanderNode::~AiWanderNode()
{
    if (IsRegistered())
        OnStop();
}

void AiWanderNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_wanderer = ReadActor(reader, "Wanderer");
    m_settings.Read(reader);
}

void AiWanderNode::OnTrigger()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    if (behaviours == nullptr || m_pilot != nullptr || m_wanderer == nullptr)
        return;
    m_pilot = behaviours->GetPilot(m_wanderer);
    if (m_pilot == nullptr)
        return;
    m_settings.WriteTo(m_pilot->GetRecord(), 1);
    // The pilot may come with a pursuit from elsewhere, so it is stopped once the wander settings
    // are in the record.
    behaviours->StopPursuit(m_pilot);
}

void AiWanderNode::OnStop()
{
    DropPilot(m_pilot);
}

// ---- Race track -------------------------------------------------------------------------------

AiRaceTrackNode::~AiRaceTrackNode()
{
    if (IsRegistered())
        OnStop();
}

void AiRaceTrackNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_character = ReadActor(reader, "Character");
    m_settings.Read(reader);
}

VehicleBody* AiRaceTrackNode::Vehicle() const
{
    // Null for an actor that is not a character, or for a character without a vehicle; callers
    // test the result each time, as it is looked up afresh.
    if (m_character == nullptr || m_character->GetTypeId() != EEntityTypeId_Character)
        return nullptr;
    return static_cast<CharacterInstance*>(m_character)->GetVehicle();
}

void AiRaceTrackNode::OnTrigger()
{
    AiBehaviourManagerService* const behaviours = Behaviours();
    if (behaviours == nullptr || m_pilot != nullptr || m_character == nullptr)
        return;
    m_pilot = behaviours->GetPilot(m_character);
    if (m_pilot == nullptr)
        return;
    m_settings.WriteTo(m_pilot->GetRecord(), 0);
    behaviours->StopPursuit(m_pilot);
    KeepTheCarsArea(m_character);
    // A missing vehicle does not fail the start: the pilot is kept and Poll tries the mode again.
    if (VehicleBody* const vehicle = Vehicle())
        vehicle->SetAiMode(kRaceTrackMode);
}

int32_t AiRaceTrackNode::Poll()
{
    if (m_pilot == nullptr || !m_pilot->CanAct())
    {
        Stop();
        FireOutputs(EMissionNodeOutcome_Failure);
        // Returning here keeps the mode from being set again after the node has stopped.
        return kCheckTicks;
    }
    // Setting the mode at each check also reaches a vehicle the character got after the trigger.
    if (VehicleBody* const vehicle = Vehicle())
        vehicle->SetAiMode(kRaceTrackMode);
    return kCheckTicks;
}

void AiRaceTrackNode::OnStop()
{
    DropPilot(m_pilot);
}

// One static object registers all three classes, each with its own pool; a node class added here
// needs its own line.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<AiChaseNode, AiChaseNode::kPool>();
    RegisterNodeClass<AiWanderNode, AiWanderNode::kPool>();
    RegisterNodeClass<AiRaceTrackNode, AiRaceTrackNode::kPool>();
}};
