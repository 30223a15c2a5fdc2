/*
 * Switches a control record between a character, a proxy and a placed object, and answers for
 * position, heading and vehicle from whichever is current. m_kind decides which pointer counts, so
 * the getters go through Named() or test the kind themselves. Moves between character and proxy
 * are reported to the vehicle AI manager, each at a moment when the record still, or again,
 * describes the character.
 */
#include "ai/common/AiControlRecord.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
VehicleAiManager* Manager()
{
    return GetService<VehicleAiManager>(EWorldService_VehicleAiManager);
}
} // namespace

void AiControlRecord::BindCharacter(CharacterInterface* character)
{
    m_character = character;
    const bool fromProxy = m_kind == EAiControlKind_Proxy;
    // The manager is told once the record describes the character again, so it reads its vehicle.
    m_kind = EAiControlKind_Character;
    m_countdown = kBindCountdown;
    if (fromProxy)
    {
        m_proxy = nullptr;
        if (VehicleAiManager* const manager = Manager())
            manager->OnControlReturnedToCharacter(this, m_channel);
    }
}

void AiControlRecord::BindProxy(PositionedObject* proxy)
{
    m_proxy = proxy;
    // The manager is told while the kind and m_character still name the character, so
    // GetCharacterVehicle() can find its vehicle; clearing either first would make it return null.
    // Going from one proxy to another tells it nothing.
    if (m_kind == EAiControlKind_Character)
    {
        if (VehicleAiManager* const manager = Manager())
            manager->OnControlLeftCharacter(this, m_channel);
        m_character = nullptr;
    }
    m_kind = EAiControlKind_Proxy;
}

void AiControlRecord::BindObject(PositionedObject* object)
{
    m_object = object;
    m_kind = EAiControlKind_Object;
}

const PositionedObject* AiControlRecord::Named() const
{
    // A character on foot answers for itself; the character kind with a null pointer falls through
    // to null.
    if (m_kind == EAiControlKind_Character && m_character != nullptr)
    {
        VehicleBody* const vehicle = m_character->GetCurrentVehicle();
        return vehicle != nullptr ? static_cast<const PositionedObject*>(vehicle) : m_character;
    }
    if (m_kind == EAiControlKind_Proxy)
        return m_proxy;
    if (m_kind == EAiControlKind_Object)
        return m_object;
    return nullptr;
}

Vector4 AiControlRecord::GetPosition() const
{
    const PositionedObject* const named = Named();
    // With nothing bound the origin comes back with w 1, which a caller can't tell from a thing
    // really standing there.
    return named != nullptr ? named->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

float AiControlRecord::GetHeading() const
{
    const PositionedObject* const named = Named();
    return named != nullptr ? named->GetHeading() : 0.0f;
}

VehicleBody* AiControlRecord::GetCharacterVehicle() const
{
    if (m_kind != EAiControlKind_Character || m_character == nullptr)
        return nullptr;
    return m_character->GetCurrentVehicle();
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<AiControlRecord>(EWorldPool_AiControlRecord);
    RegisterObjectType(&CreateInPool<AiControlRecord, EWorldPool_AiControlRecord>, EObjectType_AiControlRecord);
}};
