/*
 * Decides whether a contact gets a physics response, and sorts body owners into kinds of world
 * object. The decision asks the vehicle filter and then the props; when the props answer Ignore,
 * an impact sound is played as well. The classification tries static instances, instance list
 * objects, prop slots and the reserved values in that order, and the first match wins.
 */
#include "world/InGameContactDecision.h"

#include "core/registry/ServiceTable.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PortalVisibility.h"
#include "world/seams/VehicleAudioSeams.h"

#include <cmath>

int32_t InGameContactDecision(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact)
{
    if (AskVehicleContactFilter(bodyA, bodyB, contact) == EContactDecision_Ignore)
        return EContactDecision_Ignore;
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    const int32_t propsAnswer = props != nullptr ? props->ContactDecision(bodyA, bodyB, contact)
                                                 : int32_t(EContactDecision_Respond);
    if (propsAnswer != EContactDecision_Ignore)
        return propsAnswer;
    // A prop gave way: it is heard, and the engine applies no response.
    if (contact != nullptr)
    {
        // The same side supplies the position and the contact half, since the point is built from
        // both: A if there is one, otherwise B.
        const bool useA = bodyA != nullptr;
        const Vector4& uvw = contact->m_relativeVelocity;
        ImpactRecord impact;
        impact.m_surfaceA = contact->m_a.m_surface;
        impact.m_surfaceB = contact->m_b.m_surface;
        const PhysicsBody* const body = useA ? bodyA : bodyB;
        const Vector4 position = body != nullptr ? body->m_transform.m_rows[3] : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        impact.m_point = ContactSidePoint(position, useA ? contact->m_a : contact->m_b, *contact);
        impact.m_velocity = kPropImpactVelocity;
        // The 1 keeps the divisor from reaching 0. A velocity of (0, 0, 10) gives 10, while (3, 4,
        // 10) gives 10 / sqrt(26), about 1.96.
        impact.m_intensity = std::fabs(uvw.z) / std::sqrt(uvw.x * uvw.x + uvw.y * uvw.y + 1.0f);
        PlayImpactSound(impact);
    }
    return EContactDecision_Ignore;
}

void MakeWorldObjectRef(const void* owner, WorldObjectRef& out)
{
    // Reset first, so an owner that matches nothing comes back as kind None.
    out = WorldObjectRef{};
    if (owner == nullptr)
        return;
    const auto address = reinterpret_cast<uintptr_t>(owner);
    if (const auto* portals = GetService<PortalVisibility>(EWorldService_PortalVisibility))
    {
        const InstanceBlock* block = nullptr;
        uint32_t index = 0;
        if (portals->FindInstanceBlock(owner, block, index))
        {
            out.m_kind = EWorldObjectKind_StaticInstance;
            out.m_first = block;
            out.m_second = index;
            return;
        }
    }
    if (const auto* instances = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists))
    {
        const auto first = reinterpret_cast<uintptr_t>(instances->GetObjectArray());
        // The range is half-open and compared as addresses, so GetObjectArraySize counts as bytes
        // here.
        if (first != 0 && address >= first && address < first + instances->GetObjectArraySize())
        {
            out.m_kind = EWorldObjectKind_InstanceListObject;
            out.m_first = owner;
            return;
        }
    }
    if (const auto* props = GetService<WorldProps>(EWorldService_WorldProps))
    {
        for (int32_t i = 0; i < WorldProps::kDynamicPropCount; ++i)
        {
            // A null owner has already returned, so a slot holding null cannot match.
            if (props->GetPropSlot(i) == owner)
            {
                out.m_kind = EWorldObjectKind_DynamicProp;
                out.m_first = owner;
                return;
            }
        }
    }
    // These owners are small numbers carried in a pointer; only the kind is set and m_first stays
    // null.
    constexpr uintptr_t kFirstReservedOwner = 1;
    constexpr uintptr_t kLastReservedOwner = 2;
    if (address >= kFirstReservedOwner && address <= kLastReservedOwner)
        out.m_kind = EWorldObjectKind_Reserved;
}
