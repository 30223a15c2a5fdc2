#pragma once

// The nodes that count: starts towards a threshold (the accumulator), starts less stops towards a
// threshold (the tally), and the mission's counters, changed and watched.
#include "missions/files/MissionTables.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"

#include <cstdint>

/// MNTYPE_ACCUMULATOR: the "Threshold"-th start stops the node and fires its success wires. A
/// re-startable node counts from 0 again after its stop; a one-shot ignores later starts. Without a
/// wire collection or a threshold it stays inactive.
class AccumulatorNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 172;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    int32_t GetCount() const { return m_count; }

private:
    bool m_active = false;
    int32_t m_threshold = 0;
    int32_t m_count = 0;
};

/// MNTYPE_TALLY: starts add a vote and stops take one away until "Threshold" votes are first
/// reached, which fires the success wires once.
class TallyNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 179;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override;

    int32_t GetCount() const { return m_count; }
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
    int32_t m_threshold = 0;
    int32_t m_count = 0;
};

/// MNTYPE_COUNTER_CONTROL: "Action" 1 sets the counter to "Value", 2 adds it, 3 subtracts it, in
/// 16 bits; then the success wires fire.
class CounterControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 175;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    CounterRef m_counter;
    int32_t m_action = 0;
    int32_t m_value = 0;
};

/// MNTYPE_COUNTER_WATCH: compares the counter with "Value" ("Condition" 4 greater, 5 less, 6 equal)
/// every 10 steps.
class CounterWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 176;
    static constexpr int32_t kInterval = 10;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

    /// The condition of a counter value v against the value.
    static bool Test(int32_t condition, int32_t v, int32_t value);

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return kInterval; }

private:
    CounterRef m_counter;
    int32_t m_condition = 0;
    int32_t m_value = 0;
};
