#pragma once

#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "core/app/seams/CharacterInterface.h"
#include "world/EntityInstance.h"

#include <cstdint>

/// What a pilot chases (object type 304, pool 44, an `AiPursuitTargetRef`) or keeps away from
/// (object type 305, pool 45, an `AiTargetRef`): one mission entity, counted by reference. A
/// character's target names the character while it is in the world and, while it is streamed
/// out, a stand-in keeping where the character was last.
template <class Ref>
class AiBehaviourTarget final : public CharacterStreamListener
{
public:
    AiBehaviourTarget() = default;
    ~AiBehaviourTarget() override
    {
        if (m_linked && m_actor != nullptr)
            m_actor->LeaveStreamingArea(*this);
    }
    AiBehaviourTarget(const AiBehaviourTarget&) = delete;
    AiBehaviourTarget& operator=(const AiBehaviourTarget&) = delete;

    /// Points the reference at the entity: its character (or the stand-in while it is not in the
    /// world), a point's position, or the entity's positioned object.
    void Initialise(EntityInstance& entity)
    {
        m_entity = &entity;
        if (entity.GetTypeId() == EEntityTypeId_Character)
        {
            m_actor = QueryCharacterActor(entity);
            if (m_actor != nullptr)
            {
                m_linked = m_actor->JoinStreamingArea(*this);
                m_character = m_actor->GetCharacter();
            }
            if (m_character != nullptr)
                m_ref.SetEntity(m_character);
            else
                m_ref.SetObject(&m_standIn);
        }
        else if (entity.GetTypeId() == EEntityTypeId_Point)
        {
            m_ref.SetPoint(static_cast<PlacedPointSource&>(entity).GetPoint());
        }
        else
        {
            m_ref.SetObject(QueryPositioned(entity));
        }
        m_references = 1;
    }

    void OnCharacterStreamedIn() override
    {
        m_character = m_actor != nullptr ? m_actor->GetCharacter() : nullptr;
        if (m_character != nullptr)
            m_ref.SetEntity(m_character);
    }
    void OnCharacterStreamedOut() override
    {
        if (m_character != nullptr)
        {
            m_standIn.SetPosition(m_character->GetPositionValue());
            m_standIn.SetHeading(m_character->GetHeading());
        }
        m_character = nullptr;
        m_ref.SetObject(&m_standIn);
    }

    Ref& GetTargetRef() { return m_ref; }
    EntityInstance* GetEntity() const { return m_entity; }
    Vector4 GetPosition() const { return m_ref.GetPosition(); }

    int16_t GetReferences() const { return m_references; }
    void AddReference() { ++m_references; }
    /// Drops one reference; the count left.
    int16_t DropReference() { return --m_references; }

private:
    Ref m_ref;
    EntityInstance* m_entity = nullptr;
    ActorCharacterSource* m_actor = nullptr;
    PositionedObject* m_character = nullptr;
    int16_t m_references = 0;
    PoliceWaypoint m_standIn;
    bool m_linked = false;
};

using AiChaseTarget = AiBehaviourTarget<AiPursuitTargetRef>;
using AiAvoidTarget = AiBehaviourTarget<AiTargetRef>;
