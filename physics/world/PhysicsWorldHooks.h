#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct ContactReport;
struct PhysicsBody;

/// The ground under a point, as the level's ground provider reports it.
struct GroundSample
{
    /// w 0.
    Vector4 m_normal;
    float m_height;
    int32_t m_surface;
};

/// Friction coefficient, restitution and tangential factor of one surface, in that order.
inline constexpr int kSurfaceMaterialValueCount = 3;

/// Fills the three material values of a surface id.
using SurfaceMaterialHook = void (*)(int32_t surface, float* outValues);

/// Fills the ground sample under a world point.
using GroundHook = void (*)(const Vector4& point, GroundSample& outSample);

/// Asked whether the engine responds to a contact (report null for pairs whose group-pair value is
/// neither 0 nor 2); EContactDecision_Respond lets it respond.
using ContactDecisionHook = int32_t (*)(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* report);

/// Told of a responded contact (B null for a blast), with the world impulse on A.
using ContactNotificationHook = void (*)(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport& report,
                                         const Vector4& impulseOnA);

/// The object that hears about one owner's contacts.
class ContactListener
{
public:
    /// `self` is the listener owner's body; the report's A half is that body's half.
    virtual void OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4& impulse) = 0;

protected:
    ~ContactListener() = default;
};

/// What a body's owner must offer the engine: its contact listener.
class PhysicsBodyOwner
{
public:
    /// Null when the owner does not listen to contacts.
    virtual ContactListener* GetContactListener() = 0;

protected:
    ~PhysicsBodyOwner() = default;
};

/// Forwards a contact to the owners of both bodies: A's listener with (A, B), then B's listener with
/// (B, A) while the report's halves are exchanged, so that each owner sees its own half first. The
/// report leaves unchanged.
void NotifyContactOwners(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport& report, const Vector4& impulse);

/// The game's surface table as a surface material hook: ids 0-71 from the table, any other id
/// (0.77, 0.5, 1.0).
void SurfaceMaterialCallback(int32_t surface, float* outValues);
