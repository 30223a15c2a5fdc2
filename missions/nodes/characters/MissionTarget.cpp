/*
 * Resolves what a mission node aims at into a mode plus either one actor or a member of a set,
 * then answers position, velocity and destruction queries by that mode. Read chooses the source
 * and stores it through SetActor or SetSet. In set mode Position is the call that moves m_member
 * on, so Velocity reports the member the last Position call settled on.
 */
#include "missions/nodes/characters/MissionTarget.h"

#include "missions/files/PropertyReader.h"
#include "world/GameRandom.h"

EMissionTargetMode MissionTarget::ModeOf(const EntityInstance* actor)
{
    if (actor == nullptr)
        return EMissionTargetMode_None;
    switch (actor->GetTypeId())
    {
    case EEntityTypeId_Vehicle:
        return EMissionTargetMode_Vehicle;
    case EEntityTypeId_Character:
        return EMissionTargetMode_Character;
    case EEntityTypeId_Gadget:
    case EEntityTypeId_AnimatedProp:
        return EMissionTargetMode_Prop;
    case EEntityTypeId_Point:
        return EMissionTargetMode_Point;
    default:
        return EMissionTargetMode_None;
    }
}

void MissionTarget::Read(const PropertyReader& reader, const MissionActorTable* actors, const char* actorKey,
                         const char* setKey)
{
    EntityInstance* actor = nullptr;
    // An actor whose type has no mode counts as not found, so the set key still gets its turn.
    if (actorKey != nullptr && reader.BindActor(actorKey, actor) && ModeOf(actor) != EMissionTargetMode_None)
    {
        SetActor(actor);
        return;
    }
    ActorSetView view;
    if (setKey != nullptr && reader.BindActorSet(setKey, view))
    {
        const ActorSet set(view, actors);
        GameRandom* const random = GameRandom::Get();
        const uint32_t count = set.GetCount();
        // The count is tested before the modulo, so an empty set starts at 0 instead of dividing
        // by zero. With 3 members, a draw of 7 starts at member 1.
        const uint32_t first = random != nullptr && count > 0 ? random->Next() % count : 0;
        SetSet(set, first);
    }
}

void MissionTarget::SetActor(EntityInstance* actor)
{
    // An earlier set stays in m_set; the mode keeps the queries from reading it.
    m_actor = actor;
    m_mode = ModeOf(actor);
}

void MissionTarget::SetSet(const ActorSet& set, uint32_t firstMember)
{
    m_actor = nullptr;
    m_set = set;
    m_member = firstMember;
    m_mode = EMissionTargetMode_Set;
}

void MissionTarget::AdvancePastDead()
{
    const uint32_t count = m_set.GetCount();
    if (count == 0)
        return;
    if (m_member >= count)
        m_member = 0;
    // Moves one step per call and does not test the new member, so two dead members in a row take
    // two calls. In a set of 4, member 3 wraps to 0.
    if (!m_set.IsMemberAlive(m_member))
        m_member = (m_member + 1) % count;
}

Vector4 MissionTarget::Position(int32_t /*tick*/)
{
    if (m_mode == EMissionTargetMode_Set)
    {
        AdvancePastDead();
        Vector4 at{0.0f, 0.0f, 0.0f, 1.0f};
        m_set.GetMemberPosition(m_member, at);
        return at;
    }
    return m_actor != nullptr ? GetInstancePosition(m_actor) : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

Vector4 MissionTarget::Velocity()
{
    if (m_mode == EMissionTargetMode_Set)
        return GetInstanceVelocity(m_set.GetMember(m_member));
    return GetInstanceVelocity(m_actor);
}

bool MissionTarget::IsDestroyed(int32_t tick)
{
    switch (m_mode)
    {
    case EMissionTargetMode_Vehicle:
    case EMissionTargetMode_Character:
    case EMissionTargetMode_Prop:
        return !IsInstanceAlive(m_actor);
    // Asks the set as a whole, so the death of the current member alone does not end the target.
    case EMissionTargetMode_Set:
        return m_set.GetState(tick) == ActorSet::EState_AllDown;
    default:
        return false;
    }
}
