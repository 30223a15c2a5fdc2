#pragma once

// The watches of a mission's objects: a prop's state (every 120 ticks), a collectable taken and a
// switch thrown (every tick).
#include "missions/graph/WatchNode.h"

#include <cstdint>

class EntityInstance;

/// A watch of one actor ("Prop", "Collectable" or "Switch") under a "Condition".
class ObjectWatchNode : public WatchNode
{
public:
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    virtual const char* GetActorKey() const = 0;

    EntityInstance* m_actor = nullptr;
    int32_t m_condition = 0;
};

/// "Condition" 1: the prop is in neither of its states 1 and 2; 2: in state 1; 3: in state 2.
class PropWatchNode final : public ObjectWatchNode
{
public:
    static constexpr int32_t kObjectType = 245;
    static constexpr int32_t kInterval = 120;

    /// Whether a prop in the state (its last prop event) meets the condition.
    static bool StateMeets(int32_t condition, int32_t state);

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return kInterval; }
    const char* GetActorKey() const override { return "Prop"; }
};

/// "Condition" 1: the collectable has been taken (its state 2).
class CollectableWatchNode final : public ObjectWatchNode
{
public:
    static constexpr int32_t kObjectType = 246;

protected:
    bool Evaluate() override;
    const char* GetActorKey() const override { return "Collectable"; }
};

/// The switch (a gadget or animated prop) is in any state but its first ("Condition" is not used).
class SwitchWatchNode final : public ObjectWatchNode
{
public:
    static constexpr int32_t kObjectType = 247;

protected:
    bool Evaluate() override;
    const char* GetActorKey() const override { return "Switch"; }
};
