#pragma once

// Mission characters and vehicles as things the player may aim at: while linked, each stands on the
// blip manager's target list of its kind (characters 9, actor bodies 10) with a targetable form that
// answers from its character or body.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

/// A linked mission character as an aim target.
class MissionCharacterTarget final : public TargetableObject
{
public:
    void Set(CharacterInterface* character) { m_character = character; }
    Vector4 GetTargetPosition() const override
    {
        Vector4 at{0.0f, 0.0f, 0.0f, 1.0f};
        if (m_character != nullptr)
            m_character->GetPosition(at);
        return at;
    }
    CharacterInterface* GetTargetCharacter() const override { return m_character; }
    bool IsTargetActive() const override { return m_character != nullptr && m_character->GetHealth() > 0.0f; }
    float GetTargetDamage() const override { return m_character != nullptr ? 1.0f - m_character->GetHealth() : 1.0f; }

private:
    CharacterInterface* m_character = nullptr;
};

/// A linked mission vehicle's body as an aim target.
class MissionVehicleTarget final : public TargetableObject
{
public:
    void Set(VehicleBody* body) { m_body = body; }
    Vector4 GetTargetPosition() const override
    {
        Vector4 at{0.0f, 0.0f, 0.0f, 1.0f};
        if (m_body != nullptr)
            m_body->GetPosition(at);
        return at;
    }
    CharacterInterface* GetTargetCharacter() const override
    {
        return m_body != nullptr ? m_body->GetOccupantAtWheel() : nullptr;
    }
    VehicleBody* GetTargetVehicle() const override { return m_body; }
    float GetTargetDamage() const override { return m_body != nullptr ? m_body->GetDamage() : 0.0f; }

private:
    VehicleBody* m_body = nullptr;
};

/// Puts the object on the target list of its kind, or takes it off.
inline void AddAimTarget(int32_t kind, const void* object, TargetableObject& targetable)
{
    if (auto* const blips = GetService<BlipManagerService>(EWorldService_BlipManager))
        blips->AddTarget(kind, object, &targetable);
}
inline void RemoveAimTarget(int32_t kind, const void* object)
{
    if (auto* const blips = GetService<BlipManagerService>(EWorldService_BlipManager))
        blips->RemoveTarget(kind, object);
}
