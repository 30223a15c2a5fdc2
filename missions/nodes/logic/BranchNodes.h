#pragma once

// The nodes that pass a start on: to one wire drawn at random (or to none, a dead output), to each
// wire in turn, or to every wire (and every failure wire when stopped).
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// MNTYPE_RANDOM: each start fires one wire, or nothing for a dead output, drawn among the wires
/// and "Dead Outputs"; "Flags" bit 5 keeps the first choice for every later start.
class RandomNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 178;
    static constexpr uint32_t kChooseOnceFlag = 1u << 5;
    /// What Choose answers when there is nothing to choose among.
    static constexpr int32_t kNoChoice = -1;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override {}

    /// The outcome of a random number r: (r >> 4) modulo the wires and dead outputs, or kNoChoice
    /// when there are none of either.
    int32_t Choose(uint32_t r) const;
    uint32_t GetOutputCount() const { return m_outputs; }
    int32_t GetDeadOutputs() const { return m_deadOutputs; }

private:
    uint32_t m_outputs = 0;
    int32_t m_deadOutputs = 0;
    uint32_t m_flags = 0;
    int32_t m_choice = kNoChoice;
    bool m_held = false;
};

/// MNTYPE_ITERATOR: each start fires the next wire, round to the first after the last.
class IteratorNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 177;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override {}

    uint32_t GetIndex() const { return m_index; }

private:
    uint32_t m_outputs = 0;
    uint32_t m_index = 0;
};

/// Fires the success wires when started and the failure wires when stopped.
class BroadcastNode : public MissionNode
{
public:
    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    void OnTrigger() override;
    void OnStop() override;
};

/// MNTYPE_GROUP_BROADCAST.
class GroupBroadcastNode final : public BroadcastNode
{
public:
    static constexpr int32_t kObjectType = 173;
};

/// MNTYPE_CONVERTER: the same behaviour as the group broadcast.
class ConverterNode final : public BroadcastNode
{
public:
    static constexpr int32_t kObjectType = 174;
};
