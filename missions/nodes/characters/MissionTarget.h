#pragma once

// What a character node aims at or faces: a vehicle, a character, a gadget or animated prop, a point,
// or the current member of an actor set, with the position used and the test that ends the node.
#include "core/maths/Vector4.h"
#include "missions/entities/ActorQueries.h"

#include <cstdint>

class PropertyReader;
class RandomGenerator;

enum EMissionTargetMode : int32_t
{
    EMissionTargetMode_None = -1,
    EMissionTargetMode_Vehicle = 0,
    EMissionTargetMode_Character = 1,
    EMissionTargetMode_Prop = 2,
    EMissionTargetMode_Point = 3,
    EMissionTargetMode_Set = 4,
};

class MissionTarget
{
public:
    /// The mode an actor's type selects; none for other types.
    static EMissionTargetMode ModeOf(const EntityInstance* actor);

    /// The actor key `actorKey`, else the set of `setKey` (null: no set) whose current member is drawn
    /// from the game's shared generator; nothing without either.
    void Read(const PropertyReader& reader, const MissionActorTable* actors, const char* actorKey, const char* setKey);
    void SetActor(EntityInstance* actor);
    void SetSet(const ActorSet& set, uint32_t firstMember);

    EMissionTargetMode GetMode() const { return m_mode; }
    bool HasTarget() const { return m_mode != EMissionTargetMode_None; }
    EntityInstance* GetActor() const { return m_actor; }
    uint32_t GetMember() const { return m_member; }
    /// The position used (a set's current member moves on past members that are not alive).
    Vector4 Position(int32_t tick);
    /// The velocity of the actor or the current member (zero for sets whose members have none).
    Vector4 Velocity();
    /// Wrecked, dead, destroyed, or the whole set down; a point never is.
    bool IsDestroyed(int32_t tick);

private:
    void AdvancePastDead();

    EMissionTargetMode m_mode = EMissionTargetMode_None;
    EntityInstance* m_actor = nullptr;
    ActorSet m_set;
    uint32_t m_member = 0;
};
