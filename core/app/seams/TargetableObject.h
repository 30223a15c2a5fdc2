#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct PhysicsBody;

/// An outside thing a target reference can name and the proximity list can gather: a traffic agent
/// or occupant, a pedestrian, a police entry or unit, a radar-marked mission entity. Each owner
/// answers from its own object; the defaults are the answers of a thing that has no such part.
class TargetableObject
{
public:
    virtual ~TargetableObject() = default;
    /// Where the thing itself is (its positioned part, or its AI control record's position).
    virtual Vector4 GetTargetPosition() const = 0;
    /// Its character: an occupant's, a pedestrian's or an officer's own, or for a vehicle of it
    /// the occupant at the wheel. None when it has none.
    virtual CharacterInterface* GetTargetCharacter() const { return nullptr; }
    /// Its vehicle (a traffic agent's live vehicle, a unit's vehicle); none when it has none.
    virtual VehicleBody* GetTargetVehicle() const { return nullptr; }
    /// Its size value, metres.
    virtual float GetTargetSize() const { return 1.0f; }
    /// False for a finished radar entity and a pedestrian flagged inactive: they are not gathered.
    virtual bool IsTargetActive() const { return true; }
    /// A police entry's AI control kind (0 on foot, 2 a large unit); -1 for anything else.
    virtual int32_t GetControlKind() const { return -1; }
    /// A police unit entry holds a positioned object of its own.
    virtual bool HoldsPositionedObject() const { return true; }
    /// Its damage, 0 whole to 1 destroyed (a radar entity's or a spawned object's).
    virtual float GetTargetDamage() const { return 0.0f; }
    /// Either of a radar entity's destroyed tests answers true.
    virtual bool IsTargetDestroyed() const { return false; }
    /// The static item it stands for, which a line of sight may meet; none for most.
    virtual const void* GetTargetStaticItem() const { return nullptr; }
    /// Its own physics body, which a line of sight to it ignores; none for most.
    virtual PhysicsBody* GetTargetBody() const { return nullptr; }
};
