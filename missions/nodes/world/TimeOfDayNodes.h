#pragma once

// The nodes of the hour: setting the city's clock, and watching whether the hour lies in a window.
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"

#include <cstdint>

/// MNTYPE_TIME_OF_DAY_CONTROL: sets the clock to "Hours":"Minutes".
class TimeOfDayControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 277;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_hours = 0;
    int32_t m_minutes = 0;
};

/// A window of the day in minutes since midnight; an end before the start wraps past midnight.
struct DayWindow
{
    int32_t m_start = 0;
    int32_t m_end = 0;

    bool Contains(int32_t minuteOfDay) const;
};

/// MNTYPE_TIME_OF_DAY_WATCH: "Condition" 1 day (06:00-18:00), 2 night (outside it), 3 dusk
/// (16:00-20:00), 4 the given window, 0 never; other conditions read as 1.
class TimeOfDayWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 278;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

    /// Whether the condition holds at the minute of the day.
    static bool Test(int32_t condition, const DayWindow& given, int32_t minuteOfDay);
    int32_t GetCondition() const { return m_condition; }

protected:
    bool Evaluate() override;

private:
    int32_t m_condition = 1;
    DayWindow m_window;
};
