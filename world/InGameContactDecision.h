#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct ContactReport;
struct PhysicsBody;

/// The in-game world's contact decision for the physics world: the vehicles' filter first, then
/// the props' test; a prop that gives way is heard as an impact. 9: no contact response for this
/// contact; 10: the engine resolves it as usual.
int32_t InGameContactDecision(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);

/// The impact a prop that gives way makes: the velocity at which the impact rules are matched.
inline constexpr Vector4 kPropImpactVelocity{10000.0f, 0.0f, 0.0f, 0.0f};

/// What a physics body's owner is in the world.
enum EWorldObjectKind : uint32_t
{
    EWorldObjectKind_None = 0,
    EWorldObjectKind_StaticInstance = 1,   ///< an entry of a loaded static instance block
    EWorldObjectKind_InstanceListObject = 2,
    EWorldObjectKind_DynamicProp = 3,
    EWorldObjectKind_Reserved = 4,         ///< the owner values 1 and 2
};

/// A reference to a world object: its kind and two words whose meaning the kind gives (a static
/// instance: the block and the entry's index; an instance list object or a prop: the object).
struct WorldObjectRef
{
    EWorldObjectKind m_kind = EWorldObjectKind_None;
    const void* m_first = nullptr;
    uint32_t m_second = 0;
};

/// Classifies a physics body's owner.
void MakeWorldObjectRef(const void* owner, WorldObjectRef& out);
