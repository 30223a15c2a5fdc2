#pragma once

// A thing a mission places in the city: an instance made by object type id from one record of the
// mission's actor table and configured from its property block. Mission nodes and the AI behaviours
// reach it through this interface: its life cycle, its type id and its interfaces by kind. The
// instance classes live with the missions; the AI behaviours read the point, spawned-unit and
// character sources below.
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class MissionInstance;
class PositionedObject;
class PropertyReader;

/// The type ids of the instance classes.
enum EEntityTypeId : uint32_t
{
    EEntityTypeId_Vehicle = 112,
    EEntityTypeId_Path = 113,
    EEntityTypeId_Character = 114,
    EEntityTypeId_AttachedPrimitive = 116,
    EEntityTypeId_EventMarker = 118,
    EEntityTypeId_Primitive = 119,
    EEntityTypeId_Point = 120,
    EEntityTypeId_Pickup = 121,
    EEntityTypeId_Gadget = 122,
    EEntityTypeId_AnimatedProp = 123,
    EEntityTypeId_MissionLocation = 124,
    EEntityTypeId_LookAtPoint = 125,
    EEntityTypeId_AudioEmitter = 126,
    EEntityTypeId_DepthPrimitive = 127,
    EEntityTypeId_AiSpawnPoint = 128,
    EEntityTypeId_EffectEmitter = 129,
    EEntityTypeId_WalkInTrigger = 130,
    EEntityTypeId_Track = 131,
    EEntityTypeId_CopSpawn = 132,
    EEntityTypeId_CircleArea = 134,
    EEntityTypeId_Volume = 138,
};

/// The interfaces `QueryInterface` answers by number.
enum EInterfaceKind : int32_t
{
    /// The world object itself: a character instance's `ActorCharacterSource`.
    EInterfaceKind_WorldObject = 0,
    EInterfaceKind_Offender = 2,
    EInterfaceKind_VehicleDamage = 3,
    /// The entity's `PhysicsBody`.
    EInterfaceKind_PhysicsBody = 4,
    /// A `LocatableInterface`.
    EInterfaceKind_Locatable = 5,
    EInterfaceKind_VehicleTransform = 7,
    EInterfaceKind_VehicleLamps = 8,
    /// A `PositionedObject`.
    EInterfaceKind_Positioned = 9,
    EInterfaceKind_VehicleSettings = 11,
    /// A `VolumeInterface`.
    EInterfaceKind_Volume = 12,
};

class EntityInstance
{
public:
    /// Releases what the instance holds: its registrations, its world object's link, what it made.
    virtual ~EntityInstance() = default;
    /// Reads the instance's keys from the current property block and does its registrations. The
    /// actor word is ignored; the identity pair comes fourth word first. Answers the instance.
    virtual EntityInstance* Create(const PropertyReader& /*block*/, uint32_t /*actorWord*/, uint32_t /*userWordA*/,
                                   uint32_t /*userWordB*/, MissionInstance* /*mission*/)
    {
        return this;
    }
    /// The identity pair given to `Create`, in the order given.
    virtual void GetUserWords(uint32_t& first, uint32_t& second) const
    {
        first = 0;
        second = 0;
    }
    /// The world object made for the instance, or null while it cannot be made.
    virtual void* CreateWorldObject() { return nullptr; }
    /// Puts the instance into play; false asks the caller to try again later.
    virtual bool Activate() { return true; }
    virtual void Deactivate() {}
    virtual uint32_t GetTypeId() const = 0;
    /// That interface of the instance's world object or of the instance itself (the type each kind
    /// names above), or null.
    virtual void* QueryInterface(int32_t /*kind*/) { return nullptr; }
    /// The same answers in a second slot.
    virtual void* QueryInterfaceAlternate(int32_t kind) { return QueryInterface(kind); }
};

/// Interface kind 5: where an entity is.
class LocatableInterface
{
public:
    virtual ~LocatableInterface() = default;
    /// The position, w = 1.
    virtual Vector4 GetPosition() const = 0;
    /// A named point of the entity; the position by default.
    virtual Vector4 GetPoint(int32_t /*which*/) const { return GetPosition(); }
};

/// Interface kind 12: a shape that points are tested against.
class VolumeInterface
{
public:
    virtual ~VolumeInterface() = default;
    virtual bool Contains(const Vector4& point) const = 0;
    /// The shape's largest horizontal size.
    virtual float GetExtent() const = 0;
    /// How far the point is from the shape; 0 or less counts as reached.
    virtual float Distance(const Vector4& point) const = 0;
};

/// Hears a mission character come into the world and leave it as its streaming area streams it.
class CharacterStreamListener
{
public:
    virtual ~CharacterStreamListener() = default;
    virtual void OnCharacterStreamedIn() = 0;
    virtual void OnCharacterStreamedOut() = 0;
};

/// What the AI reads of a character instance's world object: the character while it is in the world,
/// and the streaming area that brings it in and takes it out.
class ActorCharacterSource
{
public:
    virtual ~ActorCharacterSource() = default;
    /// Makes the character ready to be placed.
    virtual void Prepare() = 0;
    /// The character while it is in the world, else null.
    virtual CharacterInterface* GetCharacter() = 0;
    /// The listener hears the character stream in and out until it leaves; false when it cannot join.
    virtual bool JoinStreamingArea(CharacterStreamListener& listener) = 0;
    virtual void LeaveStreamingArea(CharacterStreamListener& listener) = 0;
};

/// An instance of class 114's kind-0 interface.
inline ActorCharacterSource* QueryCharacterActor(EntityInstance& instance)
{
    return instance.GetTypeId() == EEntityTypeId_Character
               ? static_cast<ActorCharacterSource*>(instance.QueryInterface(EInterfaceKind_WorldObject))
               : nullptr;
}

inline PositionedObject* QueryPositioned(EntityInstance& instance)
{
    return static_cast<PositionedObject*>(instance.QueryInterface(EInterfaceKind_Positioned));
}

/// What the AI reads of a placed point (class 120).
class PlacedPointSource : public EntityInstance
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Point; }
    virtual Vector4 GetPoint() const = 0;
};

/// What the AI reads of a spawn point that makes an object it may drive (class 128).
class SpawnedUnitSource : public EntityInstance
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_AiSpawnPoint; }
    /// The object spawned, or null while there is none.
    virtual PositionedObject* GetSpawnedObject() = 0;
};
