#pragma once

// The listeners that hear the collisions and weapon hits of one physics object each: the level's
// contact notification and the weapon hit resolution report every contact and hit here, and the
// list hands each report to the listeners whose object is involved.
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

struct PhysicsBody;

/// What a listener implements.
class ImpactListener
{
public:
    virtual ~ImpactListener() = default;
    /// The physics object it hears about.
    virtual PhysicsBody* GetWatchedObject() const = 0;
    /// The other object of the report (none for a weapon hit or a contact with nothing), the
    /// impulse, its length over x, y and z, and whether a weapon hit it.
    virtual void OnImpact(PhysicsBody* other, const Vector4& impulse, float magnitude, bool weaponHit) = 0;
};

/// Service 183.
class ImpactListenerList
{
public:
    static constexpr int32_t kCapacity = 5;

    virtual ~ImpactListenerList() = default;
    /// Appended while fewer than five are held; ignored otherwise.
    void Add(ImpactListener* listener);
    /// Removes every entry that holds the listener.
    void Remove(ImpactListener* listener);
    int32_t GetCount() const { return m_count; }
    /// A contact between A and B (`kind` 0; either may be none), or a weapon hit on A (`kind` 1, B
    /// none). The listeners held when the report arrives hear it, in the order added; a listener
    /// added or removed while they hear it is heard or dropped from the next report on.
    virtual void Notify(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vector4& impulse, int32_t kind);

private:
    ImpactListener* m_listeners[kCapacity] = {};
    int32_t m_count = 0;
};

TAMSOL_SERVICE_TYPE(EWorldService_ImpactListenerList, ImpactListenerList);
