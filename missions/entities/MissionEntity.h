#pragma once

// What every mission entity class shares: its type id, the identity pair `Create` was given, its
// registration under its type id in its pool, and the reading of a placement matrix.
#include "core/maths/Matrix44.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "world/EntityInstance.h"

#include <cstdint>

class CharacterInterface;
class EntityUpdateLists;
class PropertyReader;

/// The pools the entity classes come from.
enum EEntityPool : int
{
    /// The small instance classes.
    EEntityPool_Small = 30,
    /// Vehicle, path and animated prop instances.
    EEntityPool_Large = 31,
    /// Circle areas and volumes.
    EEntityPool_Areas = 35,
};

/// An entity class of type id TypeId over the interface Base (EntityInstance or one of its sources).
template <typename Base, uint32_t TypeId>
class MissionEntity : public Base
{
public:
    static constexpr uint32_t kTypeId = TypeId;

    uint32_t GetTypeId() const override { return TypeId; }
    void GetUserWords(uint32_t& first, uint32_t& second) const override
    {
        first = m_userWords[0];
        second = m_userWords[1];
    }

protected:
    void KeepUserWords(uint32_t first, uint32_t second)
    {
        m_userWords[0] = first;
        m_userWords[1] = second;
    }

private:
    uint32_t m_userWords[2] = {};
};

/// Registers Class's creator under its type id in pool Pool and declares its size there: part of
/// the static registration of the class's file.
template <typename Class, int Pool>
void RegisterEntityClass()
{
    RegisterObjectType(&CreateInPool<Class, Pool, EntityInstance>, int(Class::kTypeId));
    DeclarePooledType<Class>(Pool);
}

/// "Matrix" of the current block; the identity when missing.
Matrix44 ReadPlacement(const PropertyReader& block);
/// The shape record "Primitive": shape, a, b, c (zeros when missing).
struct ShapeRecord
{
    float m_shape = 0.0f;
    float m_a = 0.0f;
    float m_b = 0.0f;
    float m_c = 0.0f;

    int32_t Shape() const { return int32_t(m_shape); }
};
ShapeRecord ReadShape(const PropertyReader& block);

/// The player's character in the world, or null.
CharacterInterface* FindPlayerCharacter();
/// Whether the player character's held-target value is 0: there is no player character in play
/// (none in the world, or dead).
bool IsPlayerHeldTargetZero();
/// The mission entities' update and draw lists, or null while there is no mission system.
EntityUpdateLists* FindEntityUpdateLists();
