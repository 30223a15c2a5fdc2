/*
 * Ties an entity's control record to whatever can be driven for it, and moves the record between
 * the character and the proxy as the character streams in and out. Initialise makes the first
 * binding and joins the streaming calls, which then run AttachCharacter and DetachCharacter until
 * the destructor leaves.
 */
#include "ai/pursuit/behaviours/AiPilot.h"

#include "core/app/seams/CharacterInterface.h"
#include "vehicles/bodies/VehicleBody.h"

AiPilot::~AiPilot()
{
    if (m_joined && m_actor != nullptr)
        m_actor->LeaveStreamingArea(*this);
}

void AiPilot::Initialise(EntityInstance& entity)
{
    m_entity = &entity;
    if (entity.GetTypeId() == EEntityTypeId_Character)
    {
        m_actor = QueryCharacterActor(entity);
        if (m_actor != nullptr)
        {
            m_actor->Prepare();
            m_character = m_actor->GetCharacter();
            if (m_character != nullptr)
                m_record.BindCharacter(m_character);
            // Joined even when no character exists yet, so that a later stream-in can bind it.
            m_joined = m_actor->JoinStreamingArea(*this);
        }
    }
    else if (entity.GetTypeId() == EEntityTypeId_AiSpawnPoint)
    {
        m_record.BindObject(static_cast<SpawnedUnitSource&>(entity).GetSpawnedObject());
    }
    m_references = 1;
}

void AiPilot::DetachCharacter()
{
    if (m_character == nullptr)
        return;
    // The place is copied while the character pointer is still held; the record then moves to the
    // proxy.
    m_proxy.SetPosition(m_character->GetPositionValue());
    m_proxy.SetHeading(m_character->GetHeading());
    m_record.BindProxy(&m_proxy);
    m_character = nullptr;
}

void AiPilot::AttachCharacter()
{
    // The count is 0 until Initialise ends, so a stream-in call before that does nothing.
    if (m_references <= 0 || m_actor == nullptr)
        return;
    m_character = m_actor->GetCharacter();
    if (m_character != nullptr)
        m_record.BindCharacter(m_character);
}

bool AiPilot::IsProxyReady() const
{
    return m_proxy.GetFlag(1) && m_proxy.GetFlag(2) && m_proxy.GetFlag(3);
}

bool AiPilot::CanAct() const
{
    if (m_entity == nullptr || m_entity->GetTypeId() != EEntityTypeId_Character)
        return true;
    CharacterInterface* const character = m_actor != nullptr ? m_actor->GetCharacter() : nullptr;
    // A character that is streamed out does not stop the pilot from acting.
    if (character == nullptr)
        return true;
    if (character->GetHealth() == 0.0f)
        return false;
    VehicleBody* const vehicle = character->GetCurrentVehicle();
    return vehicle == nullptr || !vehicle->IsWrecked();
}
