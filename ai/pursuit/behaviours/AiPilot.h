#pragma once

#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "world/EntityInstance.h"

#include <cstdint>

/// The AI control of one mission entity (object type 303, pool 43): the entity's control record,
/// and a proxy that carries the character's last position and heading while it is streamed out.
/// Shared by the nodes that use the entity, counted by reference.
class AiPilot final : public CharacterStreamListener
{
public:
    AiPilot() = default;
    ~AiPilot() override;
    AiPilot(const AiPilot&) = delete;
    AiPilot& operator=(const AiPilot&) = delete;

    /// Binds the control record to what the entity is: its character (and the pilot hears the
    /// character's streaming), an AI spawn point's spawned object, or nothing.
    void Initialise(EntityInstance& entity);

    /// The character leaves the world: the proxy takes over its place and the record.
    void DetachCharacter();
    /// The character is back: the record drives it again.
    void AttachCharacter();
    void OnCharacterStreamedIn() override { AttachCharacter(); }
    void OnCharacterStreamedOut() override { DetachCharacter(); }

    /// True when the proxy's second, third and fourth flags are all set.
    bool IsProxyReady() const;
    PoliceWaypoint& GetProxy() { return m_proxy; }

    Vector4 GetPosition() const { return m_record.GetPosition(); }
    /// False for a character instance whose character is dead or sits in a wrecked vehicle.
    bool CanAct() const;

    EntityInstance* GetEntity() const { return m_entity; }
    AiControlRecord& GetRecord() { return m_record; }
    int32_t GetReferences() const { return m_references; }
    void AddReference() { ++m_references; }
    /// Drops one reference; the count left.
    int32_t DropReference() { return --m_references; }

private:
    AiControlRecord m_record;
    PoliceWaypoint m_proxy;
    EntityInstance* m_entity = nullptr;
    ActorCharacterSource* m_actor = nullptr;
    CharacterInterface* m_character = nullptr;
    bool m_joined = false;
    int32_t m_references = 0;
};
