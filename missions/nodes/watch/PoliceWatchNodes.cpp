/*
 * Stores what two police watches are set to look for and answers, at each comparison, whether it
 * holds now. ReadProperties keeps the bound actor and selector, with a default where a bind fails.
 * Evaluate then looks up the unit, volume or police service afresh, and anything missing, or a
 * selector other than 1, gives false.
 */
#include "missions/nodes/watch/PoliceWatchNodes.h"

#include "missions/entities/ActorQueries.h"
#include "missions/entities/SpawnPointInstances.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/watch/WatchNodeSupport.h"
#include "world/EntityInstance.h"
#include "world/seams/SimulationSeams.h"

void HelicopterWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindActor("Helicopter", m_spawnPoint))
        m_spawnPoint = nullptr;
    if (!reader.BindEnum("Condition", m_condition))
        m_condition = 0;
    if (!reader.BindScalar("Value", m_value))
        m_value = 0.0f;
    ReadWatchFlags(reader);
}

bool HelicopterWatchNode::Evaluate()
{
    // The type test has to pass before the cast to AiSpawnPointInstance below.
    if (m_condition != 1 || m_spawnPoint == nullptr || m_spawnPoint->GetTypeId() != EEntityTypeId_AiSpawnPoint)
        return false;
    const PoliceUnit* const unit = static_cast<const AiSpawnPointInstance*>(m_spawnPoint)->GetUnit();
    if (unit == nullptr)
        return false;
    const float downed = unit->IsCrashing() ? 1.0f : 0.0f;
    // With "Value" 1 this holds only while the unit is crashing (1 >= 1, but 0 < 1); with 0 it
    // holds as soon as a unit exists.
    return downed >= m_value;
}

void ChaserWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindEnum("Chaser Type", m_chaserType))
        m_chaserType = 0;
    if (!reader.BindActor("Volume", m_volume))
        m_volume = nullptr;
    ReadWatchFlags(reader);
}

bool ChaserWatchNode::Evaluate()
{
    const VolumeInterface* const volume = VolumeOf(m_volume);
    const PoliceResponse* const police = FindPoliceResponse();
    // VolumeOf gives null for a null actor, so past this test m_volume can be used for its
    // position.
    if (m_chaserType != 1 || volume == nullptr || police == nullptr)
        return false;
    return police->CountMembersNear(0, GetInstancePosition(m_volume), volume->GetExtent()) > 0;
}
