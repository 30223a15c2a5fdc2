#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class TargetableObject;
class VehicleBody;
struct PhysicsBody;

/// What a target reference names, and so where its position comes from.
enum ETargetKind : int32_t
{
    ETargetKind_None = -1,
    ETargetKind_Point = 0,           ///< a fixed point
    ETargetKind_Character = 1,       ///< a character: its interpolated centre point
    ETargetKind_TrafficAgent = 2,    ///< the driver of its live vehicle, else the agent
    ETargetKind_TrafficOccupant = 3, ///< an occupant out of its vehicle: its character's centre
    ETargetKind_Reserved4 = 4,
    ETargetKind_Reserved5 = 5,
    ETargetKind_Pedestrian = 6,       ///< its character's centre, else the pedestrian
    ETargetKind_PoliceOfficer = 7,    ///< an officer on foot: its character
    ETargetKind_PoliceUnit = 8,       ///< the driver of the unit's vehicle, else the unit
    ETargetKind_BlipTarget1 = 9,      ///< its character, else the entity
    ETargetKind_BlipTarget2 = 10,     ///< the driver of its vehicle, else the entity
    ETargetKind_BlipTarget3 = 11,     ///< the entity
    ETargetKind_BlipTarget4 = 12,     ///< the object spawned at the entry
    ETargetKind_PoliceLargeUnit = 13, ///< the object of a response entry
};

/// Something a character can aim at or look at, whatever it is, and a smoothed version of where it
/// is for aiming and markers. The registered ones (made by the proximity list) are linked into its
/// chain so that they are cleared when their object goes and re-pointed when a character leaves a
/// vehicle.
struct TargetRef
{
    /// The share of the gap the smoothed point and size close each time they are read.
    static constexpr float kSmoothing = 0.1f;

    /// Kind none, point and spare zero, no object; the smoothed size stays.
    void Reset();
    void Clear() { Reset(); }
    /// Copies kind, point and object (not the smoothed size, nor the chain links); null clears.
    void Assign(const TargetRef* other);
    bool IsSet() const { return m_kind != ETargetKind_None; }
    int32_t GetKind() const { return m_kind; }
    const void* GetObject() const { return m_object; }

    void SetPoint(const Vector4& point);
    void SetObject(CharacterInterface* character);
    void SetTrafficAgent(TargetableObject* agent) { SetTarget(ETargetKind_TrafficAgent, agent); }
    void SetTrafficOccupant(TargetableObject* occupant) { SetTarget(ETargetKind_TrafficOccupant, occupant); }
    void SetKind4(TargetableObject* object) { SetTarget(ETargetKind_Reserved4, object); }
    void SetKind5(TargetableObject* object) { SetTarget(ETargetKind_Reserved5, object); }
    void SetPedestrian(TargetableObject* pedestrian) { SetTarget(ETargetKind_Pedestrian, pedestrian); }
    void SetPoliceOfficer(TargetableObject* entry) { SetTarget(ETargetKind_PoliceOfficer, entry); }
    void SetPoliceUnit(TargetableObject* entry) { SetTarget(ETargetKind_PoliceUnit, entry); }
    void SetBlipTarget1(TargetableObject* entity) { SetTarget(ETargetKind_BlipTarget1, entity); }
    void SetBlipTarget2(TargetableObject* entity) { SetTarget(ETargetKind_BlipTarget2, entity); }
    void SetBlipTarget3(TargetableObject* entity) { SetTarget(ETargetKind_BlipTarget3, entity); }
    void SetBlipTarget4(TargetableObject* entry) { SetTarget(ETargetKind_BlipTarget4, entry); }
    void SetPoliceLargeUnit(TargetableObject* object) { SetTarget(ETargetKind_PoliceLargeUnit, object); }

    /// Same kind (1-13) and the same object; a point or nothing is never equal, not even to itself.
    bool Equals(const TargetRef& other) const
    {
        return m_kind >= ETargetKind_Character && m_kind <= ETargetKind_PoliceLargeUnit && m_kind == other.m_kind &&
               m_object == other.m_object;
    }

    /// Clears the reference when it has the kind (1-13) and names the object.
    void ClearIfRefersTo(const void* object, int32_t kind);

    /// Where the target is now, by kind; (0, 0, 0, 1) for none and for a missing part.
    Vector4 GetPosition() const;
    /// The first call after a target is set answers its exact place; each later call closes a tenth
    /// of the gap. A target at the very origin is taken afresh every time.
    Vector4 GetSmoothedPosition();
    /// 12 for the large objects (kinds 12, 13), the owner's size value for traffic agents and radar
    /// entities, the unit's vehicle's for police units, 1 for the rest.
    float GetSize() const;
    /// Closes a tenth of the gap to GetSize and answers the new value.
    float GetSmoothedSize();
    /// The vehicle of a traffic agent, police unit or second-list radar entity; else none.
    VehicleBody* GetVehicle() const;
    /// The character it names, or the driver of the vehicle it names; else none.
    CharacterInterface* GetCharacter() const;
    /// How whole the target is, 1 whole to 0 dead or destroyed; 1 where there is nothing to ask.
    float GetHealth() const;
    /// Kinds 4, 5, 7, 9, 11-13, and a police unit's or second-list entity's vehicle with a driver.
    bool IsPriorityTarget() const;
    /// A third-list radar entity's static item; else none.
    const void* GetStaticItem() const;
    /// The body of a spawned object or a large police unit (kinds 12, 13); else none.
    PhysicsBody* GetIgnoredBody() const;

    float m_spare = 0.0f;
    /// The fixed point of kind 0; for the other kinds the smoothed position.
    Vector4 m_point{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_kind = ETargetKind_None;
    /// The smoothed size.
    float m_size = 0.0f;
    void* m_object = nullptr;
    /// The proximity list's chain of registered references (null for the others).
    TargetRef* m_next = nullptr;
    TargetRef* m_previous = nullptr;

private:
    void SetTarget(int32_t kind, TargetableObject* object);
    const TargetableObject* Targetable() const;
};
