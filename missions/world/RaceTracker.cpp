/*
 * Tracks one racer and its opponents through an ordered ring of checkpoint volumes, for lap times
 * and race position. Setup stores pointers to the entities and must come before Start, which takes
 * over the mission timer. Each Update reads the lap time from that timer, lets Advance move the
 * runners on to their next checkpoint, and compares their Progress values to get the position.
 * Stop leaves the runners' results as they are, while Abort clears them.
 */
#include "missions/world/RaceTracker.h"

#include "core/maths/Vector4.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/VolumeEntity.h"
#include "world/EntityInstance.h"
#include "world/MissionTimer.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
MissionTimer* Timer()
{
    return GetService<MissionTimer>(EWorldService_MissionTimer);
}

bool PositionOf(EntityInstance* entity, Vector4& out)
{
    if (entity == nullptr)
        return false;
    const auto* const locatable = static_cast<LocatableInterface*>(entity->QueryInterface(EInterfaceKind_Locatable));
    if (locatable == nullptr)
        return false;
    out = locatable->GetPosition();
    return true;
}

float DistanceBetween(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

void RaceTracker::Setup(EntityInstance* racer, std::span<EntityInstance* const> opponents,
                        std::span<const MissionArea* const> checkpoints, int32_t lapCount, int32_t lastCheckpointIndex)
{
    m_racer.m_entity = racer;
    // Opponents beyond the fixed array are dropped, as are surplus checkpoints below.
    m_opponentCount = int32_t(std::min<size_t>(opponents.size(), kMostOpponents));
    for (int32_t i = 0; i < m_opponentCount; ++i)
        m_opponents[i].m_entity = opponents[size_t(i)];
    m_checkpointCount = int32_t(std::min<size_t>(checkpoints.size(), kMostCheckpoints));
    for (int32_t i = 0; i < m_checkpointCount; ++i)
        m_checkpoints[i] = checkpoints[size_t(i)];
    m_lapCount = lapCount;
    // An index past the checkpoints held would read volumes that are not there.
    m_lastCheckpoint = std::clamp(lastCheckpointIndex, 0, std::max(m_checkpointCount - 1, 0));
    ResetRunners();
    m_running = false;
}

void RaceTracker::ResetRunners()
{
    m_racer.m_progress = 0.0f;
    m_racer.m_lap = 1;
    m_racer.m_next = 0;
    for (int32_t i = 0; i < m_opponentCount; ++i)
    {
        m_opponents[i].m_progress = 0.0f;
        m_opponents[i].m_lap = 1;
        m_opponents[i].m_next = 0;
    }
    m_currentLapTime = 0.0f;
    m_bestLapTime = 0.0f;
    m_lastLapTime = 0.0f;
    m_position = 1;
    m_finished = false;
}

// Refuses when there is no racer or timer, or when the timer is already shown, so a timer in other
// use is not taken over.
bool RaceTracker::Start()
{
    MissionTimer* const timer = Timer();
    if (timer == nullptr || timer->IsShown() || m_racer.m_entity == nullptr)
    {
        m_running = false;
        return false;
    }
    timer->Show(true);
    timer->SetValue(0.0f);
    timer->SetCountUp(true);
    timer->SetStopped(false);
    m_running = true;
    Update();
    return true;
}

bool RaceTracker::Advance(Runner& runner) const
{
    if (m_checkpointCount == 0)
        return false;
    Vector4 position;
    if (!PositionOf(runner.m_entity, position))
        return false;
    const MissionArea* const checkpoint = m_checkpoints[runner.m_next];
    // A distance above zero means outside the volume. Only the checkpoint at m_next is tested, so
    // they must be passed in order.
    if (checkpoint == nullptr || checkpoint->Distance(position) > 0.0f)
        return false;
    if (runner.m_next < m_lastCheckpoint)
    {
        ++runner.m_next;
        return false;
    }
    runner.m_next = 0;
    ++runner.m_lap;
    return true;
}

// Combines the checkpoints passed with the nearness to the next. On lap 2 with m_lastCheckpoint 3
// and m_next 1, the whole part is 1 * 4 + 1 = 5, and at distance 20 the result is 5.05.
float RaceTracker::Progress(const Runner& runner) const
{
    float index = float((runner.m_lap - 1) * (m_lastCheckpoint + 1) + runner.m_next);
    Vector4 position;
    if (m_checkpointCount == 0 || !PositionOf(runner.m_entity, position))
        return index;
    const auto distanceTo = [&](int32_t checkpoint) {
        const MissionArea* const area = m_checkpoints[checkpoint];
        return area != nullptr ? DistanceBetween(position, static_cast<const LocatableInterface*>(area)->GetPosition())
                               : 0.0f;
    };
    float d = distanceTo(runner.m_next);
    // Within a distance of 1 the checkpoint counts as reached, and the fraction comes from the one
    // after it.
    if (d <= 1.0f)
    {
        index += 1.0f;
        d = distanceTo(Following(runner.m_next));
    }
    return index + (d > 1.0f ? 1.0f / d : 1.0f);
}

void RaceTracker::Update()
{
    if (!m_running)
        return;
    MissionTimer* const timer = Timer();
    if (timer != nullptr)
        m_currentLapTime = timer->GetValue();
    if (Advance(m_racer))
    {
        // A best time of 0 means no lap is complete yet.
        if (m_bestLapTime == 0.0f || m_currentLapTime < m_bestLapTime)
            m_bestLapTime = m_currentLapTime;
        m_lastLapTime = m_currentLapTime;
        m_currentLapTime = 0.0f;
        if (timer != nullptr)
            timer->SetValue(0.0f);
        // Laps count from 1 and Advance has just raised the number, so a race of 3 laps finishes
        // when it reaches 4.
        if (m_racer.m_lap > m_lapCount)
            m_finished = true;
    }
    m_racer.m_progress = Progress(m_racer);

    // Needs the racer's new progress first. Only opponents strictly ahead push the position down,
    // so a tie leaves the racer in front.
    m_position = 1;
    for (int32_t i = 0; i < m_opponentCount; ++i)
    {
        Runner& opponent = m_opponents[i];
        Advance(opponent);
        opponent.m_progress = Progress(opponent);
        if (opponent.m_progress > m_racer.m_progress)
            ++m_position;
    }
}

void RaceTracker::Stop()
{
    if (!m_running)
        return;
    if (MissionTimer* const timer = Timer())
    {
        timer->SetCountUp(false);
        timer->SetValue(0.0f);
        timer->Show(false);
    }
}

void RaceTracker::Abort()
{
    if (!m_running)
        return;
    if (MissionTimer* const timer = Timer())
    {
        timer->SetStopped(true);
        timer->SetCountUp(false);
        timer->SetValue(0.0f);
        timer->Show(false);
    }
    m_running = false;
    // Clears the lap times, the position and the finished flag as well.
    ResetRunners();
}
