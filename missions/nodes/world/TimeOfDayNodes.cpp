/*
 * Sets the clock for a mission and tests it against windows of the day. The control node writes
 * its hours and minutes as seconds to the TimeOfDay service; the watch node reads that service
 * through MinuteOfDay and passes the minute to Test, which picks a DayWindow by condition.
 */
#include "missions/nodes/world/TimeOfDayNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

namespace
{
constexpr int32_t kMinutesPerDay = 24 * 60;

// Without the service the result is 0, midnight. 90061 seconds are 1501 whole minutes, which wrap
// to 61, or 01:01. Times below 0 count back from midnight: -30 seconds floor to minute -1 and give
// 1439.
int32_t MinuteOfDay()
{
    const TimeOfDay* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    if (time == nullptr)
        return 0;
    const double minutes = std::floor(time->GetTimeSeconds() / 60.0);
    const double wrapped = std::fmod(minutes, double(kMinutesPerDay));
    return int32_t(wrapped < 0.0 ? wrapped + kMinutesPerDay : wrapped);
}
} // namespace

void TimeOfDayControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_hours = ReadInteger(reader, "Hours", 0);
    m_minutes = ReadInteger(reader, "Minutes", 0);
}

void TimeOfDayControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (TimeOfDay* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        time->SetTimeSeconds(double(m_hours) * 3600.0 + double(m_minutes) * 60.0);
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

// The start belongs to the window and the end does not. 22:00 to 02:00 is 1320 to 120: minutes
// 1380 and 60 lie inside, 120 does not. An equal start and end contain no minute.
bool DayWindow::Contains(int32_t minuteOfDay) const
{
    if (m_start <= m_end)
        return minuteOfDay >= m_start && minuteOfDay < m_end;
    return minuteOfDay >= m_start || minuteOfDay < m_end;
}

bool TimeOfDayWatchNode::Test(int32_t condition, const DayWindow& given, int32_t minuteOfDay)
{
    switch (condition)
    {
    case 0:
        return false;
    // Night is the exact complement of day, so 06:00 counts as day and 18:00 as night.
    case 2:
        return !DayWindow{6 * 60, 18 * 60}.Contains(minuteOfDay);
    case 3:
        return DayWindow{16 * 60, 20 * 60}.Contains(minuteOfDay);
    case 4:
        return given.Contains(minuteOfDay);
    default:
        return DayWindow{6 * 60, 18 * 60}.Contains(minuteOfDay);
    }
}

void TimeOfDayWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    const int32_t condition = ReadEnum(reader, "Condition", 1);
    m_condition = condition >= 0 && condition <= 4 ? condition : 1;
    m_window.m_start = ReadInteger(reader, "Start Hours", 0) * 60 + ReadInteger(reader, "Start Minutes", 0);
    // An end of 24:00 gives 1440, so a window from 00:00 to 24:00 covers the whole day.
    m_window.m_end = ReadInteger(reader, "End Hours", 0) * 60 + ReadInteger(reader, "End Minutes", 0);
    ReadWatchFlags(reader);
}

bool TimeOfDayWatchNode::Evaluate()
{
    return Test(m_condition, m_window, MinuteOfDay());
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<TimeOfDayControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<TimeOfDayWatchNode, EObjectPool_MissionNodesA>();
}};
