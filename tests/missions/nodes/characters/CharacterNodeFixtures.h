#pragma once

// Missions of character nodes for the tests: characters and other actors, then the nodes behind a
// leading node without a class (so that activation starts none of them), stepped one world tick at
// a time with the characters collecting their controllers' values on every tick.
#include "missions/actors/CharacterInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "tests/missions/actors/ActorFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline MissionPropertySpec EnumProperty(const char* name, int32_t value)
{
    return Property(name, EPropertyType_Enum, ValueBytes<int32_t>(value));
}

inline MissionPropertySpec IntegerProperty(const char* name, int32_t value)
{
    return Property(name, EPropertyType_Integer, ValueBytes<int32_t>(value));
}

inline MissionPropertySpec WiresProperty(int32_t collection)
{
    return Property("pWireCollection", EPropertyType_WireCollection, ValueBytes<int32_t>(collection));
}

/// A point actor record at (x, y, z).
inline MissionRecordSpec PointRecord(float x, float y, float z)
{
    return MissionRecordSpec{105, 0, 0, 0, {MatrixProperty(x, y, z)}};
}

/// A character actor record at (x, y, z) with its matrix's heading 0 (facing +z).
inline MissionRecordSpec CharacterAt(float x, float y, float z, std::vector<MissionPropertySpec> more = {})
{
    MissionRecordSpec record{2, 0, 0, 0, {ModelProperty("Character Skin Type", 88), MatrixProperty(x, y, z)}};
    record.m_properties.insert(record.m_properties.end(), more.begin(), more.end());
    return record;
}

/// A straight path actor record from one point to another.
inline MissionRecordSpec StraightPathRecord(const Vector4& from, const Vector4& to)
{
    return MissionRecordSpec{10, 0, 0, 0, {PathProperty(2, {from, to})}};
}

/// The name of a table case that has an `m_name`, for the tests' names.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.m_name;
}

/// A node record of the type named.
inline MissionRecordSpec NodeRecord(const char* typeName, std::vector<MissionPropertySpec> properties)
{
    const int32_t type = FindMissionNodeType(typeName);
    EXPECT_GE(type, 0) << typeName;
    return MissionRecordSpec{uint8_t(type), 0, 0, 0, std::move(properties)};
}

/// The character-node missions over the mission services that `Base` gives: the mission system
/// `m_system`, the world clock `m_clock` and `Activate` (mission spec to active mission).
template <typename Base>
class CharacterNodeTestOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        SetPlaySecondsSource([] { return 2.5; });
    }
    void TearDown() override
    {
        SetPlaySecondsSource(nullptr);
        Base::TearDown();
    }
    /// The mission of the actors and nodes (node n is the mission's node n + 1), activated.
    MissionInstance* Build(std::vector<MissionRecordSpec> actors, std::vector<MissionRecordSpec> nodes,
                           std::vector<std::vector<uint32_t>> sets = {},
                           std::vector<std::vector<std::pair<uint8_t, uint16_t>>> wires = {})
    {
        MissionSpec spec;
        spec.m_id = m_missionId;
        spec.m_actors = std::move(actors);
        spec.m_actorSets = std::move(sets);
        spec.m_wireCollections = std::move(wires);
        spec.m_nodes.push_back(MissionRecordSpec{uint8_t(FindMissionNodeType("MNTYPE_COMMENT")), 0, 0, 0, {}});
        for (MissionRecordSpec& node : nodes)
            spec.m_nodes.push_back(std::move(node));
        m_mission = this->Activate(spec);
        return m_mission;
    }
    template <typename T = MissionNode>
    T* Node(int32_t n) const
    {
        return dynamic_cast<T*>(m_mission->Nodes().GetNodeList()->Get(n + 1));
    }
    /// The id the next Build gives its mission.
    uint16_t m_missionId = 20;
    CharacterInstance* Character(int32_t n) const { return AsCharacterInstance(m_mission->Actors().GetInstance(n)); }
    /// One world tick: the nodes' update, then every character's collection.
    void Step()
    {
        ++this->m_clock.m_worldTickCount;
        this->m_system->UpdateNodes(*m_mission);
        for (uint32_t i = 0; i < m_mission->Actors().InstanceCount(); ++i)
            if (CharacterInstance* const character = AsCharacterInstance(m_mission->Actors().GetInstance(int32_t(i))))
                character->Collect(this->m_clock.m_worldTickCount);
    }
    static CharacterInstance* AsCharacterInstance(EntityInstance* instance)
    {
        return instance != nullptr && instance->GetTypeId() == EEntityTypeId_Character
                   ? static_cast<CharacterInstance*>(instance)
                   : nullptr;
    }
    /// One tick of a character that goes where its controllers tell it: placed at `position` and
    /// `heading`, stepped, and the two moved on to what its controllers answer for the next tick.
    void StepFollowing(CharacterInstance& character, Vector4& position, float& heading)
    {
        character.Place(position, heading);
        Step();
        const int32_t next = this->m_clock.m_worldTickCount + 1;
        if (Newest(character, ECharacterAspect_MoveTarget) != nullptr)
            position = Answer(character, ECharacterAspect_MoveTarget, next).m_vector;
        if (Newest(character, ECharacterAspect_Heading) != nullptr)
            heading = Answer(character, ECharacterAspect_Heading, next).m_value;
    }
    /// The newest controller of the aspect's answer at the tick, or null for none.
    static CharacterAspectController* Newest(CharacterInstance& character, ECharacterAspect aspect)
    {
        return const_cast<CharacterControllerLists&>(character.GetControllers()).Newest(aspect);
    }
    static CharacterAspectValue Answer(CharacterInstance& character, ECharacterAspect aspect, int32_t tick)
    {
        CharacterAspectValue value;
        if (CharacterAspectController* const controller = Newest(character, aspect))
            controller->GetAspectValue(aspect, tick, value);
        return value;
    }

    MissionInstance* m_mission = nullptr;
};

class CharacterNodeTest : public CharacterNodeTestOn<ActorMissionTest>
{
};
