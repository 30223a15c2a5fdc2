/*
 * Answers questions about a target from a kind number and an untyped object pointer. The setters
 * store the two together, and the getters read the kind first to decide how to cast the pointer,
 * so one must not change without the other. Kind 1 holds a CharacterInterface and is cast
 * directly, while kinds 2 to 13 hold a TargetableObject and go through Targetable. The smoothed
 * getters build on the plain ones and alter the reference on each read, so how often they are
 * called sets how fast they catch up.
 */
#include "vehicle_use/weapons/TargetRef.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/VehicleBody.h"

namespace
{
const Vector4 kNoPosition{0.0f, 0.0f, 0.0f, 1.0f};

Vector4 CentreOf(const CharacterInterface* character)
{
    Vector4 out = kNoPosition;
    if (character != nullptr)
        character->GetCentrePoint(out);
    return out;
}

Vector4 SmoothedCentreOf(const CharacterInterface* character)
{
    Vector4 out = kNoPosition;
    if (character != nullptr)
        character->GetCentrePointSmoothed(out);
    return out;
}

/// The thing's character's interpolated centre when it has one, else where the thing is.
Vector4 SmoothedCentreOrOwn(const TargetableObject* object)
{
    if (object == nullptr)
        return kNoPosition;
    if (const CharacterInterface* character = object->GetTargetCharacter())
        return SmoothedCentreOf(character);
    return object->GetTargetPosition();
}
} // namespace

void TargetRef::Reset()
{
    m_spare = 0.0f;
    m_point = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_kind = ETargetKind_None;
    m_object = nullptr;
}

// The smoothed position travels with the copy, which glides on from there, while the smoothed size
// keeps closing in from the copy's own last value.
void TargetRef::Assign(const TargetRef* other)
{
    if (other == nullptr)
    {
        Reset();
        return;
    }
    m_spare = other->m_spare;
    m_point = other->m_point;
    m_kind = other->m_kind;
    m_object = other->m_object;
}

void TargetRef::SetPoint(const Vector4& point)
{
    m_spare = 0.0f;
    m_point = point;
    m_kind = ETargetKind_Point;
    m_object = nullptr;
}

// The pointer goes in as a CharacterInterface and must come out as one, because a void pointer
// keeps no type to adjust the address by.
void TargetRef::SetObject(CharacterInterface* character)
{
    m_spare = 0.0f;
    m_point = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_kind = ETargetKind_Character;
    m_object = character;
}

void TargetRef::SetTarget(int32_t kind, TargetableObject* object)
{
    m_spare = 0.0f;
    // A zero point marks that there is no smoothed position yet, so the next GetSmoothedPosition
    // jumps to the new target instead of gliding over from the old one.
    m_point = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_kind = kind;
    m_object = object;
}

// Compares bare addresses, so the caller must pass the pointer as the type the setter stored;
// another base of the same object can have a different address. The range test keeps fixed points
// and empty references out.
void TargetRef::ClearIfRefersTo(const void* object, int32_t kind)
{
    if (kind >= ETargetKind_Character && kind <= ETargetKind_PoliceLargeUnit && m_kind == kind && m_object == object)
        Reset();
}

const TargetableObject* TargetRef::Targetable() const
{
    // Kind 1 has to be turned away here: its pointer is a CharacterInterface, and the cast below
    // would misread it. A null object passes through as null, so callers test the result.
    if (m_kind < ETargetKind_TrafficAgent || m_kind > ETargetKind_PoliceLargeUnit)
        return nullptr;
    return static_cast<const TargetableObject*>(m_object);
}

Vector4 TargetRef::GetPosition() const
{
    const TargetableObject* const object = Targetable();
    switch (m_kind)
    {
    case ETargetKind_Point:
        return m_point;
    case ETargetKind_Character:
        return SmoothedCentreOf(static_cast<const CharacterInterface*>(m_object));
    case ETargetKind_TrafficOccupant:
        return object != nullptr ? CentreOf(object->GetTargetCharacter()) : kNoPosition;
    case ETargetKind_Reserved5:
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // A pedestrian without a character still has a place of its own, so the object is asked before
    // falling back to the origin.
    case ETargetKind_Pedestrian:
        if (object != nullptr && object->GetTargetCharacter() != nullptr)
            return CentreOf(object->GetTargetCharacter());
        return object != nullptr ? object->GetTargetPosition() : kNoPosition;
    case ETargetKind_TrafficAgent:
    case ETargetKind_PoliceOfficer:
    case ETargetKind_PoliceUnit:
    case ETargetKind_BlipTarget1:
    case ETargetKind_BlipTarget2:
        return SmoothedCentreOrOwn(object);
    case ETargetKind_BlipTarget3:
    case ETargetKind_BlipTarget4:
    case ETargetKind_PoliceLargeUnit:
        return object != nullptr ? object->GetTargetPosition() : kNoPosition;
    default:
        return kNoPosition;
    }
}

// Each read moves the point: with it at x 10 and the target now at 20, two reads give 11 and then
// 11.9. For a fixed point the gap is zero, so it stays where it was set.
Vector4 TargetRef::GetSmoothedPosition()
{
    const Vector4 current = GetPosition();
    if (m_point.x * m_point.x + m_point.y * m_point.y + m_point.z * m_point.z == 0.0f)
        m_point = current;
    else
        m_point = m_point.Add(current.Subtract(m_point).Scale(kSmoothing));
    return m_point;
}

float TargetRef::GetSize() const
{
    const TargetableObject* const object = Targetable();
    switch (m_kind)
    {
    case ETargetKind_TrafficAgent:
    case ETargetKind_PoliceUnit:
    case ETargetKind_BlipTarget2:
        return object != nullptr ? object->GetTargetSize() : 1.0f;
    // Goes by the kind alone, so the size is 12 even when the object is null.
    case ETargetKind_BlipTarget4:
    case ETargetKind_PoliceLargeUnit:
        return 12.0f;
    default:
        return 1.0f;
    }
}

// Unlike the position, the size does not jump on the first read: from 0 towards 12 it gives 1.2,
// then 2.28. After a change of target it moves on from the old value.
float TargetRef::GetSmoothedSize()
{
    m_size += (GetSize() - m_size) * kSmoothing;
    return m_size;
}

VehicleBody* TargetRef::GetVehicle() const
{
    if (m_kind != ETargetKind_TrafficAgent && m_kind != ETargetKind_PoliceUnit && m_kind != ETargetKind_BlipTarget2)
        return nullptr;
    const TargetableObject* const object = Targetable();
    return object != nullptr ? object->GetTargetVehicle() : nullptr;
}

CharacterInterface* TargetRef::GetCharacter() const
{
    switch (m_kind)
    {
    case ETargetKind_Character:
        return static_cast<CharacterInterface*>(m_object);
    case ETargetKind_TrafficAgent:
    case ETargetKind_TrafficOccupant:
    case ETargetKind_Pedestrian:
    case ETargetKind_PoliceOfficer:
    case ETargetKind_PoliceUnit:
    case ETargetKind_BlipTarget1:
    case ETargetKind_BlipTarget2:
        return Targetable() != nullptr ? Targetable()->GetTargetCharacter() : nullptr;
    default:
        return nullptr;
    }
}

// A null object, character or vehicle counts as whole, so a missing part does not read as a dead
// target.
float TargetRef::GetHealth() const
{
    const TargetableObject* const object = Targetable();
    switch (m_kind)
    {
    case ETargetKind_Character:
        return m_object != nullptr ? static_cast<const CharacterInterface*>(m_object)->GetHealth() : 1.0f;
    case ETargetKind_TrafficOccupant:
    case ETargetKind_Pedestrian:
    case ETargetKind_PoliceOfficer:
    {
        const CharacterInterface* const character = GetCharacter();
        return character != nullptr ? character->GetHealth() : 1.0f;
    }
    case ETargetKind_TrafficAgent:
    case ETargetKind_PoliceUnit:
    {
        VehicleBody* const vehicle = GetVehicle();
        // Damage runs opposite to health: a level of 0.3 gives 0.7.
        return vehicle != nullptr ? 1.0f - vehicle->GetDamageLevel(true) : 1.0f;
    }
    case ETargetKind_BlipTarget1:
    case ETargetKind_BlipTarget2:
    case ETargetKind_BlipTarget4:
    case ETargetKind_PoliceLargeUnit:
        return object != nullptr ? 1.0f - object->GetTargetDamage() : 1.0f;
    // All or nothing: there is no partial health for this kind.
    case ETargetKind_BlipTarget3:
        return object != nullptr && object->IsTargetDestroyed() ? 0.0f : 1.0f;
    default:
        return 1.0f;
    }
}

bool TargetRef::IsPriorityTarget() const
{
    switch (m_kind)
    {
    case ETargetKind_Reserved4:
    case ETargetKind_Reserved5:
    case ETargetKind_PoliceOfficer:
    case ETargetKind_BlipTarget1:
    case ETargetKind_BlipTarget3:
    case ETargetKind_BlipTarget4:
    case ETargetKind_PoliceLargeUnit:
        return true;
    case ETargetKind_PoliceUnit:
    case ETargetKind_BlipTarget2:
        // Both lookups answer null for a null object, so an empty reference of these kinds has no
        // priority.
        return GetVehicle() != nullptr && GetCharacter() != nullptr;
    default:
        return false;
    }
}

const void* TargetRef::GetStaticItem() const
{
    const TargetableObject* const object = Targetable();
    return m_kind == ETargetKind_BlipTarget3 && object != nullptr ? object->GetTargetStaticItem() : nullptr;
}

PhysicsBody* TargetRef::GetIgnoredBody() const
{
    const TargetableObject* const object = Targetable();
    if ((m_kind != ETargetKind_BlipTarget4 && m_kind != ETargetKind_PoliceLargeUnit) || object == nullptr)
        return nullptr;
    return object->GetTargetBody();
}

// Registered references live in their own pool, which the proximity list reserves.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<TargetRef>(EObjectPool_TargetRefs);
    RegisterObjectType(&CreateInPool<TargetRef, EObjectPool_TargetRefs>, EObjectType_TargetRef);
}};
