#pragma once

// The timed nodes: a timer of a fixed interval and one whose interval is drawn when it starts. Both
// fire their success wires when the interval has passed, once or on every interval.
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// MNTYPE_TIMER: fires every "Interval" seconds while it runs ("Flags" bit 0: once); starting it
/// again while it runs does not reset it. Without a wire collection it stays inactive.
class TimerNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 171;
    static constexpr uint32_t kOnceFlag = 1u << 0;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnTrigger() override;
    void OnStop() override {}
    int32_t Poll() override;

    float GetInterval() const { return m_interval; }
    float GetStartTime() const { return m_start; }

private:
    bool m_active = false;
    float m_interval = 0.0f;
    uint32_t m_flags = 0;
    float m_start = 0.0f;
};

/// MNTYPE_RANDOM_TIMER: an interval between "Minimum Interval" and "Maximum Interval" in hundredths
/// of their span, drawn when the node starts; fires as the timer does.
class RandomTimerNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 180;
    static constexpr uint32_t kOnceFlag = 1u << 0;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    float GetInterval() const { return m_interval; }

private:
    float m_minimum = -1.0f;
    float m_maximum = -1.0f;
    uint32_t m_flags = 0;
    float m_interval = 0.0f;
    float m_start = 0.0f;
};
