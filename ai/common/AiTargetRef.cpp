/*
 * Stores a target as an entity, an object or a fixed point and answers position, heading, forward,
 * speed and velocity for it. The last setter called decides through m_kind which field is read;
 * the other fields keep their old values and are ignored. Entity and object share one path through
 * Named(), while a point answers only for its position and otherwise gets the same fallbacks as no
 * target.
 */
#include "ai/common/AiTargetRef.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

namespace
{
const Vector4 kUnitW{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

void AiTargetBase::SetEntity(PositionedObject* entity)
{
    m_entity = entity;
    m_kind = EAiTargetKind_Entity;
}

void AiTargetBase::SetObject(PositionedObject* object)
{
    m_object = object;
    m_kind = EAiTargetKind_Object;
}

void AiTargetBase::SetPoint(const Vector4& point)
{
    m_point = point;
    m_kind = EAiTargetKind_Point;
}

void AiTargetBase::Clear()
{
    // The pointers stay behind, yet no getter reaches them while the kind is None.
    m_kind = EAiTargetKind_None;
}

const PositionedObject* AiTargetBase::Named() const
{
    if (m_kind == EAiTargetKind_Entity)
        return m_entity;
    if (m_kind == EAiTargetKind_Object)
        return m_object;
    // Points end here too, so null from this method doesn't by itself mean that no target is set.
    return nullptr;
}

Vector4 AiTargetBase::GetPosition() const
{
    if (m_kind == EAiTargetKind_Point)
        return m_point;
    const PositionedObject* const named = Named();
    return named != nullptr ? named->GetPositionValue() : kUnitW;
}

float AiTargetBase::GetHeading() const
{
    const PositionedObject* const named = Named();
    return named != nullptr ? named->GetHeading() : kNoHeading;
}

Vector4 AiTargetBase::GetForward() const
{
    const PositionedObject* const named = Named();
    return named != nullptr ? named->GetForward() : kUnitW;
}

float AiTargetBase::GetSpeed() const
{
    const PositionedObject* const named = Named();
    return named != nullptr ? named->GetSpeed() : 0.0f;
}

Vector4 AiTargetBase::GetVelocity() const
{
    const PositionedObject* const named = Named();
    // The fallback has x, y and z at 0 and only w at 1, so its first three parts read as no
    // movement.
    if (named == nullptr)
        return kUnitW;
    Vector4 velocity;
    named->GetVelocity(velocity);
    return velocity;
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<AiTargetRef>(EWorldPool_AiTargetRef);
    DeclarePooledType<AiPursuitTargetRef>(EWorldPool_AiPursuitTargetRef);
    RegisterObjectType(&CreateInPool<AiTargetRef, EWorldPool_AiTargetRef>, EObjectType_AiTargetRef);
    RegisterObjectType(&CreateInPool<AiPursuitTargetRef, EWorldPool_AiPursuitTargetRef>, EObjectType_AiPursuitTargetRef);
}};
