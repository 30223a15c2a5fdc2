#pragma once

// A thing a mission places in the city, as mission nodes and the AI behaviours reach it: the type
// id of its class and its interfaces by kind. The instance classes come with the missions; the
// AI behaviours use the character, point and AI spawn point instances below.
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class PositionedObject;

/// The type ids of the instance classes the AI behaviours tell apart.
enum EEntityTypeId : uint32_t
{
    EEntityTypeId_Vehicle = 112,
    EEntityTypeId_Character = 114,
    EEntityTypeId_Point = 120,
    EEntityTypeId_AiSpawnPoint = 128,
};

/// The interfaces `QueryInterface` answers by number.
enum EInterfaceKind : int32_t
{
    /// The world object itself: a character instance's `CharacterActor`.
    EInterfaceKind_WorldObject = 0,
    /// A `PositionedObject`.
    EInterfaceKind_Positioned = 9,
};

class EntityInstance
{
public:
    virtual ~EntityInstance() = default;
    virtual uint32_t GetTypeId() const = 0;
    /// That interface of the instance's world object or of the instance itself (the type each kind
    /// names above), or null.
    virtual void* QueryInterface(int32_t /*kind*/) { return nullptr; }
};

/// Hears a mission character come into the world and leave it as its streaming area streams it.
class CharacterStreamListener
{
public:
    virtual ~CharacterStreamListener() = default;
    virtual void OnCharacterStreamedIn() = 0;
    virtual void OnCharacterStreamedOut() = 0;
};

/// The world object of a character instance: the character while it is in the world, and the
/// streaming area that brings it in and takes it out.
class CharacterActor
{
public:
    virtual ~CharacterActor() = default;
    /// Makes the character ready to be placed.
    virtual void Prepare() = 0;
    /// The character while it is in the world, else null.
    virtual CharacterInterface* GetCharacter() = 0;
    /// The listener hears the character stream in and out until it leaves; false when it cannot join.
    virtual bool JoinStreamingArea(CharacterStreamListener& listener) = 0;
    virtual void LeaveStreamingArea(CharacterStreamListener& listener) = 0;
};

/// An instance of class 114's kind-0 interface.
inline CharacterActor* QueryCharacterActor(EntityInstance& instance)
{
    return instance.GetTypeId() == EEntityTypeId_Character
               ? static_cast<CharacterActor*>(instance.QueryInterface(EInterfaceKind_WorldObject))
               : nullptr;
}

inline PositionedObject* QueryPositioned(EntityInstance& instance)
{
    return static_cast<PositionedObject*>(instance.QueryInterface(EInterfaceKind_Positioned));
}

/// A placed point (class 120).
class PointInstance : public EntityInstance
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Point; }
    virtual Vector4 GetPoint() const = 0;
};

/// A spawn point that makes an object the AI may drive (class 128).
class AiSpawnPointInstance : public EntityInstance
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_AiSpawnPoint; }
    /// The object spawned, or null while there is none.
    virtual PositionedObject* GetSpawnedObject() = 0;
};
