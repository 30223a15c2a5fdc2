/*
 * Compares one quantity of a character with a fixed value or with a baseline, as the "Watchover"
 * number selects. OnStart records the health and felony baselines before handing over to the base
 * watch, and Evaluate reads them on later tests. Speed is converted to miles per hour before it is
 * compared.
 */
#include "missions/nodes/watch/CharacterWatchNode.h"

#include "core/app/seams/CharacterInterface.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/characters/CharacterControlNode.h"
#include "missions/nodes/characters/CharacterQueries.h"
#include "missions/nodes/watch/WatchNodeSupport.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/SimulationSeams.h"

void CharacterWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* actor = nullptr;
    m_configured = reader.BindActor("Character", actor);
    // An actor that is not a character leaves this null while m_configured stays true: the watch
    // still starts, but its condition is false throughout.
    m_character = m_configured ? AsCharacter(actor) : nullptr;
    if (!reader.BindEnum("Watchover", m_watchover))
        m_watchover = 0;
    if (!reader.BindScalar("Value", m_value))
        m_value = 0.0f;
    ReadWatchFlags(reader);
}

void CharacterWatchNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!m_configured)
    {
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    // Taken before the base start so that a test made there already has its baselines. A start
    // while already registered keeps the old ones.
    if (!IsRegistered() && m_character != nullptr)
    {
        m_healthAtStart = m_character->GetHealth();
        m_felonyAtStart = m_character->GetFelony(0);
    }
    WatchNode::OnStart(proceed, outcome);
}

// Sources are tried in order: the vehicle, the linked character, then the length of the actor's
// own velocity. 10 m/s comes out as about 22.4 mph.
float CharacterWatchNode::SpeedInMilesPerHour(const CharacterInstance& character)
{
    float speed = 0.0f;
    if (const VehicleBody* const vehicle = character.GetVehicle())
        speed = vehicle->GetSpeed();
    else if (const CharacterInterface* const linked = LinkedCharacter(character))
        speed = linked->GetSpeed();
    else
        speed = character.GetActorVelocity().Length3();
    return speed * kMilesPerHourPerMetrePerSecond;
}

bool CharacterWatchNode::Evaluate()
{
    if (m_character == nullptr)
        return false;
    // "Rose" and "fell" compare strictly with the start, not with the previous test: health going
    // 100, 60, 80 still counts as fallen. The "at most" and "at least" cases include equality. An
    // unlisted number, such as the default 0, is false.
    switch (m_watchover)
    {
    case EWatchover_HealthAtMost:
        return m_character->GetHealth() <= m_value;
    case EWatchover_HealthRose:
        return m_character->GetHealth() > m_healthAtStart;
    case EWatchover_HealthFell:
        return m_character->GetHealth() < m_healthAtStart;
    case EWatchover_FelonyAtLeast:
        return m_character->GetFelony(0) >= m_value;
    case EWatchover_FelonyRose:
        return m_character->GetFelony(0) > m_felonyAtStart;
    case EWatchover_FelonyFell:
        return m_character->GetFelony(0) < m_felonyAtStart;
    case EWatchover_SecondFelonyAtLeast:
        return m_character->GetFelony(1) >= m_value;
    case EWatchover_Offender:
    {
        const PoliceResponse* const police = FindPoliceResponse();
        const CharacterInterface* const linked = LinkedCharacter(*m_character);
        // Being pursued under either index is enough; without a police service or a linked
        // character the answer is false.
        return police != nullptr && linked != nullptr && (police->IsPursued(linked, 0) || police->IsPursued(linked, 1));
    }
    case EWatchover_SpeedAtMost:
        return SpeedInMilesPerHour(*m_character) <= m_value;
    default:
        return false;
    }
}
