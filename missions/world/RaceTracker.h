#pragma once

// The lap-and-checkpoint bookkeeping of a race: one racer and up to five opponents go round a ring
// of checkpoint volumes; the tracker counts laps, keeps lap times on the mission timer and works
// out the racer's position. Owned by the lap-counter nodes.
#include <cstdint>
#include <span>

class EntityInstance;
class MissionArea;

class RaceTracker
{
public:
    static constexpr int32_t kMostOpponents = 5;
    static constexpr int32_t kMostCheckpoints = 31;

    /// Takes the racer, the first five opponents and the first 31 checkpoints in race order. The last
    /// checkpoint index is kept below the number of checkpoints held; without checkpoints nobody
    /// advances. Everyone starts on lap 1 heading for checkpoint 0; not running, not finished.
    void Setup(EntityInstance* racer, std::span<EntityInstance* const> opponents,
               std::span<const MissionArea* const> checkpoints, int32_t lapCount, int32_t lastCheckpointIndex);
    /// Shows the mission timer counting up from 0 and runs; false (not running) when the timer is
    /// already shown, or missing, or there is no racer.
    bool Start();
    /// One step of the owning node while running.
    void Update();
    /// Counting down at 0 and hidden; the race keeps its state.
    void Stop();
    /// The timer stopped at 0 and hidden, and the race back at its start.
    void Abort();

    bool IsRunning() const { return m_running; }
    bool IsFinished() const { return m_finished; }
    int32_t GetPosition() const { return m_position; }
    int32_t GetLap() const { return m_racer.m_lap; }
    int32_t GetLapCount() const { return m_lapCount; }
    int32_t GetNextCheckpoint() const { return m_racer.m_next; }
    int32_t GetLastCheckpointIndex() const { return m_lastCheckpoint; }
    int32_t GetCheckpointCount() const { return m_checkpointCount; }
    float GetRacerProgress() const { return m_racer.m_progress; }
    float GetCurrentLapTime() const { return m_currentLapTime; }
    float GetBestLapTime() const { return m_bestLapTime; }
    float GetLastLapTime() const { return m_lastLapTime; }
    void SetBestLapTime(float seconds) { m_bestLapTime = seconds; }

private:
    struct Runner
    {
        EntityInstance* m_entity = nullptr;
        float m_progress = 0.0f;
        int32_t m_lap = 1;
        int32_t m_next = 0;
    };

    /// Moves the runner past its next checkpoint when it has reached it; true when that ended a lap.
    bool Advance(Runner& runner) const;
    float Progress(const Runner& runner) const;
    int32_t Following(int32_t checkpoint) const { return checkpoint >= m_lastCheckpoint ? 0 : checkpoint + 1; }
    void ResetRunners();

    Runner m_racer;
    Runner m_opponents[kMostOpponents];
    int32_t m_opponentCount = 0;
    const MissionArea* m_checkpoints[kMostCheckpoints] = {};
    int32_t m_checkpointCount = 0;
    int32_t m_lapCount = 0;
    int32_t m_lastCheckpoint = 0;
    float m_currentLapTime = 0.0f;
    float m_bestLapTime = 0.0f;
    float m_lastLapTime = 0.0f;
    int32_t m_position = 1;
    bool m_finished = false;
    bool m_running = false;
};
